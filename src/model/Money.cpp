#include "model/Money.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>


namespace {

constexpr Int128 kMin = std::numeric_limits<std::int64_t>::min();
constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();

Money Checked(Int128 v) {
  if (v < kMin || v > kMax) throw std::overflow_error("Сумма вне допустимого диапазона");
  return Money::FromUnits(static_cast<std::int64_t>(v));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Money Money::FromRoubles(std::int64_t roubles) { return Checked(static_cast<Int128>(roubles) * kScale); }

std::optional<Money> Money::Parse(std::string_view text) {
  Money m;
  if (Parse(text, m)) return m;
  return std::nullopt;
}

bool Money::ParseGeneral(std::string_view text, Money& out) {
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

namespace {

// Number of decimal digits of v (1 for 0), without a loop.
std::size_t DecimalDigits(std::uint64_t v) {
  static constexpr std::uint64_t kPow10[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
  v |= 1;  // same digits, and 0 counts as one
  // log10(2) is about 1233 / 4096: a guess that is right or one short.
  const auto guess = static_cast<std::size_t>((std::bit_width(v) * 1233) >> 12);
  return guess + (v >= kPow10[guess]);
}

constexpr const char* kPairs = Money::kDigitPairs;

// The digits of the fraction's 1/10000 units without trailing zeros (1 … 4 of them).
// Counted without branches: the fractions of amounts vary from one to the next.
std::size_t FractionDigits(unsigned frac) {
  return 4 - static_cast<std::size_t>(frac % 10 == 0) - static_cast<std::size_t>(frac % 100 == 0) -
         static_cast<std::size_t>(frac % 1000 == 0);
}

}  // namespace

std::size_t Money::ToChars(char* out) const {
  const bool negative = units_ < 0;
  // unsigned magnitude copes with the most negative value
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  char* p = out;
  if (negative) *p++ = '-';
  std::uint64_t whole = mag / kScale;
  const auto frac = static_cast<unsigned>(mag % kScale);
  // The integer digits from the last one back, two at a time.
  const std::size_t digits = DecimalDigits(whole);
  char* d = p + digits;
  for (; whole >= 100; whole /= 100) {
    d -= 2;
    std::memcpy(d, kPairs + whole % 100 * 2, 2);
  }
  if (whole >= 10) std::memcpy(d - 2, kPairs + whole * 2, 2);
  else d[-1] = static_cast<char>('0' + whole);
  p += digits;
  if (frac != 0) {
    // Four digits, zero-filled, without the trailing zeros.
    p[0] = '.';
    std::memcpy(p + 1, kPairs + frac / 100 * 2, 2);
    std::memcpy(p + 3, kPairs + frac % 100 * 2, 2);
    p += 1 + FractionDigits(frac);
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t Money::TextSize() const {
  const bool negative = units_ < 0;
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  std::size_t size = (negative ? 1 : 0) + DecimalDigits(mag / kScale);
  const auto frac = static_cast<unsigned>(mag % kScale);
  if (frac != 0) size += 1 + FractionDigits(frac);
  return size;
}

std::string Money::ToString() const {
  char buf[kMaxTextSize];
  return std::string(buf, ToChars(buf));
}

Money Money::operator+(Money other) const { return Checked(static_cast<Int128>(units_) + other.units_); }
Money Money::operator-(Money other) const { return Checked(static_cast<Int128>(units_) - other.units_); }
Money Money::operator-() const { return Checked(-static_cast<Int128>(units_)); }
