#pragma once
#include "editors/FilteredEdit.h"

// Edit box for the parts of a Russian address: Cyrillic letters "А" to "я"
// of code page 1251, digits, blank, "-" and "/". A text with anything else in
// it is cleared. The length limit is the edit's own maxLength.
class TRusEdit : public TFilteredEdit {
  Q_OBJECT
public:
  explicit TRusEdit(QWidget* parent = nullptr);

protected:
  std::optional<char> TypedCharacter(char ch) override;
  void TextChanged() override;
};
