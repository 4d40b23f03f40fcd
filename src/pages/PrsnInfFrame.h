#pragma once
#include "pages/FrameBase.h"

// The taxpayer page: tax office, INN, name, birth date, sex, way of handing in, identity document.
class TFrPrsnInf : public TFrBase {
  Q_OBJECT
public:
  TFrPrsnInf(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  void StoreToDecl() override;
  void SwitchLanguage() override;
};
