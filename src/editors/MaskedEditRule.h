#pragma once
#include "editors/TextRule.h"

#include <cstdint>

// What a TMaskedEdit field holds.
enum TEditTypeControlEnum {
  edtCurrency,  // an amount with "." as the decimal separator
  edtDigital,   // digits only
  edtChar,      // anything but digits
  edtNone,      // anything
};

// The rules of TMaskedEdit: typed characters are filtered by kind and
// length; a changed text that breaks the rule is replaced by the last
// accepted one, and a currency text of blanks only by the empty text.
class TMaskedEditRule : public TTextRule {
public:
  // Changing the kind or the limits does not re-examine the current text;
  // the next change does.
  TEditTypeControlEnum EditType = edtCurrency;
  // edtCurrency: most digits before the decimal point; other kinds: most
  // characters. 0 means no limit.
  std::uint16_t WholeLength = 0;
  // edtCurrency: most digits after the decimal point; 0 means no limit.
  std::uint16_t FractionalLength = 0;

  // Whether a 1251 text breaks the rule of the kind and limits.
  bool IsRefused(const std::string& text) const;

protected:
  TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const override;
  TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                          std::size_t caretBefore) const override;

private:
  bool FitsLength(std::size_t length) const { return WholeLength == 0 || length <= WholeLength; }
  // A text that converts as an amount and meets both limits.
  bool IsAmountWithinLimits(const std::string& text) const;
};
