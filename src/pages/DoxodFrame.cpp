#include "pages/DoxodFrame.h"

// Placeholder until the page's controls land.
TFrDoxod::TFrDoxod(QWidget* owner, TDeclClass** declRef, bool langEnglish) : TFrBase(owner, declRef, langEnglish) {}

void TFrDoxod::StoreToDecl() {}

void TFrDoxod::SwitchLanguage() { LangEnglish = !LangEnglish; }
