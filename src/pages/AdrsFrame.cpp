#include "pages/AdrsFrame.h"

// Placeholder until the page's controls land.
TFrAdrs::TFrAdrs(QWidget* owner, TDeclClass** declRef, bool langEnglish) : TFrBase(owner, declRef, langEnglish) {}

void TFrAdrs::StoreToDecl() {}

void TFrAdrs::SwitchLanguage() { LangEnglish = !LangEnglish; }
