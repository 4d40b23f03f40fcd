#pragma once
#include "editors/TextRule.h"

// The rules of TRusEdit: the Russian letters of code page 1251 ("А" to "я",
// "Ё" and "ё"), digits, blank, "-" and "/". A changed text with anything else in it is
// cleared. The length limit is the box's own.
class TRusEditRule : public TTextRule {
public:
  static bool IsAdmitted(char ch);

protected:
  TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const override;
  TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                          std::size_t caretBefore) const override;
};
