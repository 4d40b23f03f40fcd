#pragma once
#include "pages/FrameBase.h"

// The incomes page: the two income lists and the two single amounts.
class TFrDoxod : public TFrBase {
  Q_OBJECT
public:
  TFrDoxod(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  void StoreToDecl() override;
  void SwitchLanguage() override;
};
