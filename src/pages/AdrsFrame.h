#pragma once
#include "pages/FrameBase.h"

// The address page: the address abroad, the address in Russia, the telephones.
class TFrAdrs : public TFrBase {
  Q_OBJECT
public:
  TFrAdrs(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  void StoreToDecl() override;
  void SwitchLanguage() override;
};
