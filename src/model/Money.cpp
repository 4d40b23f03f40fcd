/*
 * Does the parts of money handling that need wide arithmetic or a slow path. Sums, negation and
 * the rouble conversion are worked out in 128 bits and pass one range check that throws, while
 * parsing reports an amount that does not fit by returning false.
 */
#include "model/Money.h"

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

// Takes the texts ParsePlain turns down, such as " +5", ".5" or more than four decimals. out is
// written only once every check has passed.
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
    // Stopping here keeps whole far below the 128-bit limit however many digits follow, so the
    // scaling further down cannot overflow either.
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
  // "0.00005" gives units 0 and last 5, a tie on an even count, so 0 stays; "0.00015" gives units
  // 1 and becomes 2; "0.000051" sets sticky and becomes 1.
  if (last > 5 || (last == 5 && (sticky || units % 2 != 0))) ++units;
  if (negative) units = -units;
  // Checked after the sign is applied, because the negative range reaches one unit further than
  // the positive one.
  if (units < kMin || units > kMax) return false;
  out.units_ = static_cast<std::int64_t>(units);
  return true;
}

std::size_t Money::TextSize() const {
  const bool negative = units_ < 0;
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  // Must agree with ToChars: -123400 units give 1 + 2 for "-12" and 1 + 2 for ".34", six in all.
  std::size_t size = (negative ? 1 : 0) + money_text::DecimalDigits(mag / kScale);
  const auto frac = static_cast<unsigned>(mag % kScale);
  if (frac != 0) size += 1 + money_text::FractionDigits(frac);
  return size;
}

std::string Money::ToString() const {
  char buf[kMaxTextSize];
  return std::string(buf, ToChars(buf));
}

Money Money::operator+(Money other) const { return Checked(static_cast<Int128>(units_) + other.units_); }
Money Money::operator-(Money other) const { return Checked(static_cast<Int128>(units_) - other.units_); }
// Widened before negating: the lowest amount has no positive counterpart in 64 bits, so it throws
// instead of overflowing.
Money Money::operator-() const { return Checked(-static_cast<Int128>(units_)); }
