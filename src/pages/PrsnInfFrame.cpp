#include "pages/PrsnInfFrame.h"

// Placeholder until the page's controls land.
TFrPrsnInf::TFrPrsnInf(QWidget* owner, TDeclClass** declRef, bool langEnglish) : TFrBase(owner, declRef, langEnglish) {}

void TFrPrsnInf::StoreToDecl() {}

void TFrPrsnInf::SwitchLanguage() { LangEnglish = !LangEnglish; }
