/*
 * Checks the fixed-point amount type, which counts ten-thousandths of a rouble in a signed 64-bit
 * integer: 1234.5 is 12345000 units. Parsing, formatting and arithmetic are tested at the limits
 * of that range, where text is refused and sums throw. Formatting is compared with fixed strings,
 * with the size announced by TextSize, and with an independent printf rendering over many
 * generated values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Money.h"

namespace {

struct ParseCase {
  const char* text;
  std::int64_t units;
};

TEST(Money, ParsesExactly) {
  // Digits past the fourth are rounded, a tie going to the even unit: 0.00005 is half a unit and
  // gives 0, 0.00015 is one and a half and gives 2, while 0.000051 is just over half and gives 1.
  const ParseCase cases[] = {
      {"0", 0},           {"1234.5", 12345000},   {"-12.3456", -123456}, {"100", 1000000},
      {"-0.5", -5000},    {"1000.05", 10000500},  {".5", 5000},          {"7.", 70000},
      {" 42 ", 420000},   {"+3", 30000},          {"0.00005", 0},        {"0.00015", 2},
      {"0.000051", 1},    {"999999999999.99", 9999999999999900},
      {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
      {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) {
    auto m = Money::Parse(c.text);
    ASSERT_TRUE(m.has_value()) << c.text;
    EXPECT_EQ(m->Units(), c.units) << c.text;
  }
}

TEST(Money, RefusesWhatIsNotANumber) {
  // The number 922337203685477.5808 is refused here although its negative parses, since the signed
  // range reaches one unit further below zero than above it.
  for (const char* text : {"", " ", "-", ".", "1,5", "1.2.3", "12a", "1e3", "--1", "922337203685477.5808",
                           "99999999999999999999999999"}) {
    EXPECT_FALSE(Money::Parse(text).has_value()) << text;
  }
}

TEST(Money, GeneralFormat) {
  const ParseCase cases[] = {{"0", 0},          {"1234.5", 12345000}, {"-12.3456", -123456}, {"100", 1000000},
                             {"-0.5", -5000},   {"0.0001", 1},        {"1000.05", 10000500},
                             {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()}};
  for (const auto& c : cases) EXPECT_EQ(Money::FromUnits(c.units).ToString(), c.text);
}

TEST(Money, SumsAreExactAndOverflowIsCaught) {
  EXPECT_EQ((Money::FromUnits(1) + Money::FromUnits(2)).Units(), 3);
  EXPECT_EQ((Money::FromUnits(1) - Money::FromUnits(2)).Units(), -1);
  const Money max = Money::FromUnits(std::numeric_limits<std::int64_t>::max());
  EXPECT_THROW(max + Money::FromUnits(1), std::overflow_error);
  // The smallest value has no positive counterpart in 64 bits, so negating it must throw.
  EXPECT_THROW(-Money::FromUnits(std::numeric_limits<std::int64_t>::min()), std::overflow_error);
}

// The short ways of parsing and measuring give what the general ones give,
// at the edges of the 64-bit shortcut (fourteen rouble digits) too.
TEST(Money, TextSizeAndParseAgreeWithTheText) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t units[] = {0, 1, -1, 10, 100, 1000, 9999, 10000, -5000, 12345678, 999999999999999999,
                                1000000000000000000, -999999999999999999, kMax, kMin, kMin + 1, 120000, 123400};
  for (std::int64_t u : units) {
    SCOPED_TRACE(u);
    const Money m = Money::FromUnits(u);
    const std::string text = m.ToString();
    EXPECT_EQ(m.TextSize(), text.size());
    char buf[Money::kMaxTextSize];
    // The string is built from the returned length; the buffer is not assumed to end in a NUL.
    EXPECT_EQ(std::string(buf, m.ToChars(buf)), text);
    EXPECT_EQ(Money::Parse(text), m);
  }
  struct Case {
    const char* text;
    std::optional<std::int64_t> units;
  };
  // Ties show both directions: 1.23455 is 12345.5 units and goes up to the even 12346, 1.23445 is
  // 12344.5 and goes down to 12344.
  const Case texts[] = {
      {"99999999999999.9999", 999999999999999999},  // fourteen digits: the shortcut
      {"999999999999999.9999", {}},                 // fifteen: beyond 64 bits, the general way refuses
      {"922337203685477.5807", kMax},
      {"-0", 0},
      {"5.", 50000},
      {".5", 5000},
      {"1.23456", 12346},
      {"1.23455", 12346},
      {"1.23445", 12344},
      {"-", {}},
      {"1.2.3", {}},
      {"1-", {}},
  };
  for (const Case& c : texts) {
    SCOPED_TRACE(c.text);
    auto m = Money::Parse(c.text);
    // Must stop on a mismatch: a wrongly parsed text would otherwise lead to reading an empty
    // expected value below.
    ASSERT_EQ(m.has_value(), c.units.has_value());
    if (m) {
      EXPECT_EQ(m->Units(), *c.units);
    }
  }
}

// The text as printf makes it, to hold the word-at-a-time digits against;
// every length of the whole part and of the fraction, both signs, and the
// bytes after the room of kMaxTextSize stay untouched.
TEST(Money, TextOfEveryLengthIsPrintfs) {
  const auto printed = [](std::int64_t u) {
    const bool negative = u < 0;
    // Negated as unsigned, because the smallest value has no signed magnitude; this way it gives
    // 2^63 without overflow.
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(u) : static_cast<std::uint64_t>(u);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%s%llu", negative ? "-" : "", static_cast<unsigned long long>(mag / 10000));
    if (mag % 10000 != 0) {
      // Four padded digits keep the zeros after the point: 10000500 units print as 1000.0500, then
      // lose the trailing zeros to become 1000.05. The fraction is not zero here, so the stripping
      // stops before the point.
      n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%04u", static_cast<unsigned>(mag % 10000));
      while (buf[n - 1] == '0') --n;
    }
    return std::string(buf, static_cast<std::size_t>(n));
  };
  std::vector<std::int64_t> units = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  for (std::uint64_t p = 1; p <= 1000000000000000000ull; p *= 10)
    for (std::uint64_t v : {p - 1, p, p + 1, p * 5 + 7})
      for (std::int64_t sign : {1, -1}) units.push_back(sign * static_cast<std::int64_t>(v));
  // A fixed seed gives the same values on each run.
  std::mt19937_64 random(20031);
  for (int i = 0; i < 20000; ++i) {
    // Drawing the digit count first gives short numbers as much weight as long ones; 0 digits
    // makes the limit 1 and the value 0, and 18 digits still fit the signed type.
    const int digits = static_cast<int>(random() % 19);
    std::uint64_t limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    units.push_back(static_cast<std::int64_t>(random() % limit) * (random() % 2 ? 1 : -1));
  }
  for (std::int64_t u : units) {
    char buf[Money::kMaxTextSize + 8];
    std::memset(buf, '#', sizeof buf);
    const std::size_t n = Money::FromUnits(u).ToChars(buf);
    ASSERT_EQ(std::string(buf, n), printed(u)) << u;
    ASSERT_EQ(std::string(buf + Money::kMaxTextSize, 8), "########") << u;
  }
}

}  // namespace
