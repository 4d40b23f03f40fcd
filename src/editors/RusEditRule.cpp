#include "editors/RusEditRule.h"

#include <algorithm>

bool TRusEditRule::IsAdmitted(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  // 0xA8 and 0xB8 are "Ё" and "ё", outside the run of the other letters.
  return b == ' ' || b == '-' || b == '/' || textrule::IsDigit(ch) || b >= 192 || b == 0xA8 || b == 0xB8;
}

TTextRule::TTyped1251 TRusEditRule::TypedCharacter(const std::string&, std::size_t, char ch) const {
  if (!IsAdmitted(ch)) return {};
  return {{}, ch};
}

TJudgedText TRusEditRule::JudgeChange(const std::optional<std::string>& t, std::size_t, std::size_t) const {
  if (!t || !std::all_of(t->begin(), t->end(), IsAdmitted)) return Show("", 0);
  return Keep();
}
