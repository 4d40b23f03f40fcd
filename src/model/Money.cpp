#include "model/Money.h"

#include <limits>
#include <stdexcept>

#include "model/ConvertError.h"

namespace {

constexpr Int128 kMin = std::numeric_limits<std::int64_t>::min();
constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();

Money Checked(Int128 v) {
  if (v < kMin || v > kMax) throw std::overflow_error("Сумма вне допустимого диапазона");
  return Money::FromUnits(static_cast<std::int64_t>(v));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Int128 RoundHalfEvenDiv(Int128 num, Int128 den) {
  Int128 q = num / den;  // truncates toward zero
  Int128 r = num % den;
  if (r == 0) return q;
  Int128 twice = r < 0 ? -2 * r : 2 * r;
  bool negative = (num < 0) != (den < 0);
  if (twice > den || (twice == den && (q % 2 != 0))) q += negative ? -1 : 1;
  return q;
}

Money Money::FromRoubles(std::int64_t roubles) { return Checked(static_cast<Int128>(roubles) * kScale); }

std::optional<Money> Money::Parse(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Digits are gathered exactly; a long run of digits cannot fit anyway.
  Int128 whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > kMax) return std::nullopt;
  }
  Int128 frac = 0;    // first five fraction digits as a count of 1/100000
  bool sticky = false;  // any non-zero digit after the fifth
  int fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
      if (fracDigits < 5) frac = frac * 10 + (text[i] - '0');
      else if (text[i] != '0') sticky = true;
    }
  }
  if (i != text.size() || digits + fracDigits == 0) return std::nullopt;
  for (int k = fracDigits; k < 5; ++k) frac *= 10;
  // frac is in 1/100000: round to 1/10000, ties to even (sticky breaks ties upward).
  Int128 units = whole * kScale + frac / 10;
  int last = static_cast<int>(frac % 10);
  if (last > 5 || (last == 5 && (sticky || units % 2 != 0))) ++units;
  if (negative) units = -units;
  if (units < kMin || units > kMax) return std::nullopt;
  return Money::FromUnits(static_cast<std::int64_t>(units));
}

Money Money::FromText(std::string_view text) {
  if (auto m = Parse(text)) return *m;
  throw EConvertError("'" + std::string(text) + "' не является числом");
}

std::string Money::ToString() const {
  bool negative = units_ < 0;
  // unsigned magnitude copes with the most negative value
  std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  std::string out = std::to_string(mag / kScale);
  std::uint64_t frac = mag % kScale;
  if (frac != 0) {
    std::string f = std::to_string(frac + kScale).substr(1);  // four digits, zero-filled
    while (f.back() == '0') f.pop_back();
    out += '.';
    out += f;
  }
  return negative ? "-" + out : out;
}

Money Money::operator+(Money other) const { return Checked(static_cast<Int128>(units_) + other.units_); }
Money Money::operator-(Money other) const { return Checked(static_cast<Int128>(units_) - other.units_); }
Money Money::operator-() const { return Checked(-static_cast<Int128>(units_)); }

Money Money::MulDiv(std::int64_t num, std::int64_t den) const {
  if (den == 0) throw std::domain_error("Деление на ноль");
  Int128 n = static_cast<Int128>(units_) * num;
  Int128 d = den;
  if (d < 0) { n = -n; d = -d; }
  return Checked(RoundHalfEvenDiv(n, d));
}
