// The INN rule alone: its length for the kind and its check digits. The
// declaration's own tests, which use it, are in DeclCheck.cpp.

#include "calc/Check.h"

#include <string>

#include "model/Codepage.h"

namespace {

// One table of prime weights; each check digit uses its tail.
constexpr int kWeights[] = {41, 37, 31, 29, 23, 19, 17, 13, 7, 5, 3};
constexpr int kWeightCount = sizeof kWeights / sizeof kWeights[0];

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Check digit of the given digits (at most eleven). The caller has made sure
// that every one of them is a decimal digit.
char CheckDigit(std::string_view digits) {
  const int* w = kWeights + (kWeightCount - static_cast<int>(digits.size()));
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * w[i];
  int c = 11 - sum % 11;
  return static_cast<char>('0' + (c >= 10 ? 0 : c));
}

// Builds the number from its first `lead` digits and compares it with the
// whole text. A character that is not a digit can never match.
bool Matches(const std::string& inn, std::size_t lead) {
  for (char c : inn)
    if (!IsDigit(c)) return false;
  std::string built = inn.substr(0, lead);
  while (built.size() < inn.size()) built += CheckDigit(built);  // each digit from the ones built before
  return built == inn;
}

}  // namespace

std::uint16_t CheckINN(std::string_view text, std::uint8_t kind) {
  std::string inn = codepage::Trim(text);
  if (inn.empty()) return 1;
  if (kind == 1) {
    if (inn.size() != 10) return 3;
    return Matches(inn, 9) ? 0 : 5;
  }
  if (kind == 2) {
    if (inn.size() != 12) return 4;
    return Matches(inn, 10) ? 0 : 5;
  }
  return 0;
}
