#pragma once
#include "pages/Dox30ProcForm.h"

// One income taxed at a special rate: the 30 % dialog with the rate.
class TIncome_MS : public TIncome_30 {
  Q_OBJECT
public:
  TIncome_MS(QWidget* owner, bool langEnglish);

  QLabel* Label6;
  TMaskedEdit* EdTaxRate;

protected:
  void FormCreate();
};
