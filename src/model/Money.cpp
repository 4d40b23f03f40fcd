#include "model/Money.h"

#include <charconv>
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

namespace {

// The form every stored amount has: an optional "-", one to fourteen digits,
// and optionally "." with one to four digits. Such a text is exact in 64 bits;
// anything else goes the general way.
bool ParsePlain(std::string_view text, std::int64_t& units) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t whole = 0;
  const char* digits = p;
  while (p != end && static_cast<unsigned>(*p - '0') < 10) whole = whole * 10 + static_cast<unsigned>(*p++ - '0');
  const std::ptrdiff_t n = p - digits;
  if (n == 0 || n > 14) return false;
  std::uint64_t frac = 0;
  int fracDigits = 0;
  if (p != end) {
    if (*p++ != '.') return false;
    while (p != end && static_cast<unsigned>(*p - '0') < 10 && fracDigits < 4) {
      frac = frac * 10 + static_cast<unsigned>(*p++ - '0');
      ++fracDigits;
    }
    if (p != end || fracDigits == 0) return false;
    for (int k = fracDigits; k < 4; ++k) frac *= 10;
  }
  const auto v = static_cast<std::int64_t>(whole * 10000 + frac);
  units = negative ? -v : v;
  return true;
}

}  // namespace

std::optional<Money> Money::Parse(std::string_view text) {
  Money m;
  if (Parse(text, m)) return m;
  return std::nullopt;
}

bool Money::Parse(std::string_view text, Money& out) {
  if (std::int64_t units; ParsePlain(text, units)) {
    out.units_ = units;
    return true;
  }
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
    if (whole > kMax) return false;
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
  if (i != text.size() || digits + fracDigits == 0) return false;
  for (int k = fracDigits; k < 5; ++k) frac *= 10;
  // frac is in 1/100000: round to 1/10000, ties to even (sticky breaks ties upward).
  Int128 units = whole * kScale + frac / 10;
  int last = static_cast<int>(frac % 10);
  if (last > 5 || (last == 5 && (sticky || units % 2 != 0))) ++units;
  if (negative) units = -units;
  if (units < kMin || units > kMax) return false;
  out.units_ = static_cast<std::int64_t>(units);
  return true;
}

Money Money::FromText(std::string_view text) {
  if (auto m = Parse(text)) return *m;
  throw EConvertError("'" + std::string(text) + "' не является числом");
}

namespace {

std::size_t DecimalDigits(std::uint64_t v) {
  std::size_t n = 1;
  for (; v >= 10000; v /= 10000) n += 4;
  return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

}  // namespace

std::size_t Money::ToChars(char* out) const {
  const bool negative = units_ < 0;
  // unsigned magnitude copes with the most negative value
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  char* p = out;
  if (negative) *p++ = '-';
  p = std::to_chars(p, out + kMaxTextSize, mag / kScale).ptr;
  auto frac = static_cast<unsigned>(mag % kScale);
  if (frac != 0) {
    // Four digits, zero-filled, without the trailing zeros.
    p[0] = '.';
    p[1] = static_cast<char>('0' + frac / 1000);
    p[2] = static_cast<char>('0' + frac / 100 % 10);
    p[3] = static_cast<char>('0' + frac / 10 % 10);
    p[4] = static_cast<char>('0' + frac % 10);
    p += 5;
    while (p[-1] == '0') --p;
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t Money::TextSize() const {
  const bool negative = units_ < 0;
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  std::size_t size = (negative ? 1 : 0) + DecimalDigits(mag / kScale);
  const auto frac = static_cast<unsigned>(mag % kScale);
  if (frac != 0) size += frac % 1000 == 0 ? 2 : frac % 100 == 0 ? 3 : frac % 10 == 0 ? 4 : 5;
  return size;
}

std::string Money::ToString() const {
  char buf[kMaxTextSize];
  return std::string(buf, ToChars(buf));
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
