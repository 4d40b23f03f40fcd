#include "editors/RusEditRule.h"

#include <algorithm>

bool TRusEditRule::IsAdmitted(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return b == ' ' || b == '-' || b == '/' || textrule::IsDigit(ch) || b >= 192;
}

TTextRule::TTyped1251 TRusEditRule::TypedCharacter(const std::string&, std::size_t, char ch) const {
  if (!IsAdmitted(ch)) return {};
  return {{}, ch};
}

TJudgedText TRusEditRule::JudgeChange(const std::optional<std::string>& t, std::size_t, std::size_t) const {
  if (!t || !std::all_of(t->begin(), t->end(), IsAdmitted)) return Show("", 0);
  return Keep();
}
