#pragma once
#include <bit>
#include <compare>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Wide signed integer for exact intermediate results (GCC and Clang).
__extension__ typedef __int128 Int128;

// An amount of roubles with four decimal places: a signed 64-bit count of
// 1/10000 rouble ("units"). Sums are exact and catch overflow;
// rounding to what the form shows is the tax calculation's.
class Money {
public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money FromUnits(std::int64_t units) { Money m; m.units_ = units; return m; }
  // Whole roubles; throws std::overflow_error when out of range.
  static Money FromRoubles(std::int64_t roubles);

  constexpr std::int64_t Units() const { return units_; }
  constexpr bool IsZero() const { return units_ == 0; }
  double ToDouble() const { return static_cast<double>(units_) / kScale; }

  // Exact parse of a decimal text: optional blanks around, optional sign,
  // digits with at most one "." (at least one digit in all). More than four
  // decimals are rounded to the unit, ties to even. Empty result when the
  // text is not such a number or the amount does not fit.
  static std::optional<Money> Parse(std::string_view text);
  // The same, into out; false (out unchanged) when it is not such a number.
  static bool Parse(std::string_view text, Money& out) { return ParsePlain(text, out) || ParseGeneral(text, out); }

  // General format: "-", integer digits, and "." with the fraction without
  // trailing zeros only when there is one: 0, 1234.5, -12.3456.
  std::string ToString() const;
  // The same text into out, which has room for kMaxTextSize bytes; returns its length.
  static constexpr std::size_t kMaxTextSize = 21;  // "-922337203685477.5808"
  std::size_t ToChars(char* out) const;
  // "00", "01" … "99": the two digits of a number below 100 at twice its place.
  static constexpr char kDigitPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Length of ToString() without building it.
  std::size_t TextSize() const;

  // Exact; throw std::overflow_error when the result does not fit.
  Money operator+(Money other) const;
  Money operator-(Money other) const;
  Money operator-() const;
  Money& operator+=(Money other) { return *this = *this + other; }
  Money& operator-=(Money other) { return *this = *this - other; }

  constexpr auto operator<=>(const Money&) const = default;

private:
  // The form every stored amount has: an optional "-", one to fourteen
  // digits, and optionally "." with one to four digits. Such a text is exact
  // in 64 bits; anything else goes the general way.
  static bool ParsePlain(std::string_view text, Money& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t whole = 0;
    const char* digits = p;
    for (unsigned d; p != end && (d = static_cast<unsigned>(*p - '0')) < 10; ++p) whole = whole * 10 + d;
    const std::ptrdiff_t n = p - digits;
    if (n == 0 || n > 14) return false;
    std::uint64_t frac = 0;
    if (p != end) {
      if (*p++ != '.') return false;
      const std::ptrdiff_t fracDigits = end - p;
      if (fracDigits < 1 || fracDigits > 4) return false;
      for (unsigned d; p != end; ++p) {
        if ((d = static_cast<unsigned>(*p - '0')) >= 10) return false;
        frac = frac * 10 + d;
      }
      for (std::ptrdiff_t k = fracDigits; k < 4; ++k) frac *= 10;
    }
    const auto v = static_cast<std::int64_t>(whole * kScale + frac);
    out.units_ = negative ? -v : v;
    return true;
  }
  static bool ParseGeneral(std::string_view text, Money& out);

  std::int64_t units_ = 0;
};

// What ToChars is made of; always inline, because the export and the save
// call it for every amount, and a call costs as much as the digits of a short
// one (the compiler left it a call in the export's loop).
namespace money_text {

// Number of decimal digits of v (1 for 0), without a loop.
inline std::size_t DecimalDigits(std::uint64_t v) {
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

// The digits of the fraction's 1/10000 units without trailing zeros (1 … 4 of them).
// Counted without branches: the fractions of amounts vary from one to the next.
inline std::size_t FractionDigits(unsigned frac) {
  return 4 - static_cast<std::size_t>(frac % 10 == 0) - static_cast<std::size_t>(frac % 100 == 0) -
         static_cast<std::size_t>(frac % 1000 == 0);
}

}  // namespace money_text

[[gnu::always_inline]] inline std::size_t Money::ToChars(char* out) const {
  const bool negative = units_ < 0;
  // unsigned magnitude copes with the most negative value
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  char* p = out;
  if (negative) *p++ = '-';
  std::uint64_t whole = mag / kScale;
  const auto frac = static_cast<unsigned>(mag % kScale);
  // The integer digits from the last one back, two at a time.
  const std::size_t digits = money_text::DecimalDigits(whole);
  char* d = p + digits;
  for (; whole >= 100; whole /= 100) {
    d -= 2;
    std::memcpy(d, kDigitPairs + whole % 100 * 2, 2);
  }
  if (whole >= 10) std::memcpy(d - 2, kDigitPairs + whole * 2, 2);
  else d[-1] = static_cast<char>('0' + whole);
  p += digits;
  if (frac != 0) {
    // Four digits, zero-filled, without the trailing zeros.
    p[0] = '.';
    std::memcpy(p + 1, kDigitPairs + frac / 100 * 2, 2);
    std::memcpy(p + 3, kDigitPairs + frac % 100 * 2, 2);
    p += 1 + money_text::FractionDigits(frac);
  }
  return static_cast<std::size_t>(p - out);
}
