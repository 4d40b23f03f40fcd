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
  // edtDigital: the digits are a whole number (roubles, per cent). A point
  // is never typed; a fraction that came with the text (from a file) may only
  // shrink from its end, and the point goes only together with it, so no
  // edit turns 1000.5 into 10005.
  bool WholeNumber = false;

  // Whether a 1251 text breaks the rule of the kind and limits.
  bool IsRefused(const std::string& text) const;
  // Whether a 1251 text that breaks the rule is still taken after `last`:
  // a fraction longer than the box takes (a point in a whole-number box)
  // that only lost digits from its end.
  bool IsShrunkFraction(const std::string& text, const std::string& last) const;

protected:
  TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const override;
  TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                          std::size_t caretBefore) const override;

private:
  bool FitsLength(std::size_t length) const { return WholeLength == 0 || length <= WholeLength; }
  // A text that converts as an amount and meets both limits.
  bool IsAmountWithinLimits(const std::string& text) const;
  // A whole-number text whose point went without the digits after it.
  bool LosesPointOnly(const std::string& text, const std::string& last) const;
};
