#pragma once
#include "editors/FilteredEdit.h"
#include "editors/MaskedEditRule.h"

#include <cstdint>
#include <optional>

class QFocusEvent;

// Edit box for amounts, codes, numbers, names and free texts. Typed
// characters are filtered by kind and length; after every change the whole
// text is judged again and a refused text is replaced by the last accepted one
// (TMaskedEditRule).
class TMaskedEdit : public TFilteredEdit {
  Q_OBJECT
public:
  explicit TMaskedEdit(QWidget* parent = nullptr);

  // Changing the kind or the limits does not re-examine the current text;
  // the next change does.
  TEditTypeControlEnum EditType() const { return FRule.EditType; }
  void SetEditType(TEditTypeControlEnum type) { FRule.EditType = type; }
  // edtCurrency: most digits before the decimal point; other kinds: most
  // characters. 0 means no limit.
  std::uint16_t WholeLength() const { return FRule.WholeLength; }
  void SetWholeLength(std::uint16_t length) { FRule.WholeLength = length; }
  // edtCurrency: most digits after the decimal point; 0 means no limit.
  std::uint16_t FractionalLength() const { return FRule.FractionalLength; }
  void SetFractionalLength(std::uint16_t length) { FRule.FractionalLength = length; }

  // edtDigital: a whole number of roubles or per cent. A typed point or
  // comma is refused, and so are the digits typed after it at that place
  // until the caret moves or the box loses the focus: the fraction the user
  // meant is not glued onto the whole part. Each refusal shows the box's
  // tool tip, which says why.
  bool WholeNumber() const { return FRule.WholeNumber; }
  void SetWholeNumber(bool whole) { FRule.WholeNumber = whole; }

signals:
  // A point, comma or a digit after it was refused in a whole-number box.
  void FractionRefused();

protected:
  TTextRule& Rule() override { return FRule; }
  bool RefusesTyped(char32_t codePoint) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void ExplainRefusal();

  TMaskedEditRule FRule;
  // Where a refused separator was typed: digits typed there are its fraction.
  std::optional<int> FFractionAt;
};
