#pragma once
#include "editors/TextRule.h"

// The rules of TRusEdit: Cyrillic letters "А" to "я" of code page 1251,
// digits, blank, "-" and "/". A changed text with anything else in it is
// cleared. The length limit is the box's own.
class TRusEditRule : public TTextRule {
public:
  // "Ё" and "ё" lie outside the bytes 192..255 and are not admitted.
  static bool IsAdmitted(char ch);

protected:
  TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const override;
  TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                          std::size_t caretBefore) const override;
};
