#pragma once
#include "editors/FilteredEdit.h"
#include "editors/RusEditRule.h"

// Edit box for the parts of a Russian address: the Russian letters of code
// page 1251 ("А" to "я", "Ё", "ё"), digits, blank, "-" and "/". A text with anything else in
// it is cleared (TRusEditRule). The length limit is the edit's own maxLength.
class TRusEdit : public TFilteredEdit {
  Q_OBJECT
public:
  explicit TRusEdit(QWidget* parent = nullptr);

protected:
  TTextRule& Rule() override { return FRule; }

private:
  TRusEditRule FRule;
};
