#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "calc/MyRound1.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct DoubleCase {
  double roubles;
  std::int64_t expected;
};

TEST(RoundRub, HalfARoubleMakesARouble) {
  const DoubleCase cases[] = {
      {0.5, 1},   {1.5, 2},      {2.5, 3},   {3.5, 4},    {2.4999, 2}, {2.5001, 3},
      {7, 7},     {0, 0},        {0.4999, 0}, {1e12 - 0.5, 1000000000000},
      {4503599627370495.5, 4503599627370496},  // largest double with a half
      // Negative halves go to the even neighbour, the rest to the nearest.
      {-2.5, -2}, {-3.5, -4},    {-0.5, 0},  {-1.5, -2},  {-0.4, 0},   {-0.6, -1}, {-7, -7},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundRub(c.roubles), c.expected) << c.roubles;
}

TEST(RoundRub, SaturatesOutsideTheIntegerRange) {
  const DoubleCase cases[] = {
      {0x1p63, kMax},      {1e300, kMax},  {INFINITY, kMax}, {-0x1p63, kMin},
      {-1e300, kMin},      {-INFINITY, kMin}, {NAN, 0},
      {0x1p63 - 1024, static_cast<std::int64_t>(0x1p63 - 1024)},  // largest double below 2^63
  };
  for (const auto& c : cases) EXPECT_EQ(RoundRub(c.roubles), c.expected) << c.roubles;
}

struct MoneyCase {
  std::int64_t units;
  std::int64_t expected;
};

TEST(RoundRub, OfMoney) {
  const MoneyCase cases[] = {
      {5000, 1},
      {24999, 2},
      {25000, 3},
      {25001, 3},
      {-25000, -2},
      {-35000, -4},
      {9'999'999'999'995'000, 1'000'000'000'000},
      {9'999'999'999'994'999, 999'999'999'999},
      {9'007'199'254'744'999, 900'719'925'474},  // an int64-to-double conversion would make it a half
      // Far beyond anything printable the amount goes through a double, which
      // holds these only to 1/8 rouble.
      {kMax, 922'337'203'685'478},
      {kMin, -922'337'203'685'478},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundRub(Money::FromUnits(c.units)), c.expected) << c.units;
}

// The rule on the exact amount: fractions from 5000 units up make a rouble;
// negative exact halves go to the even neighbour.
std::int64_t ExactRule(std::int64_t units) {
  std::int64_t whole = units / 10000;
  std::int64_t frac = units % 10000;
  if (frac >= 5000) return whole + 1;
  if (frac < -5000 || (frac == -5000 && whole % 2 != 0)) return whole - 1;
  return whole;
}

TEST(RoundRub, OfMoneyIsTheExactRuleUpToTheLimits) {
  // Up to the largest printable amount a double keeps every half exact and
  // makes no other amount a half, so every unit next to a half is tested too.
  std::mt19937_64 rng(7);
  constexpr std::int64_t kLimit = 9'999'999'999'999'900;
  std::uniform_int_distribution<std::int64_t> roubles(-kLimit / 10000, kLimit / 10000);
  for (int i = 0; i < 300000; ++i) {
    std::int64_t whole = roubles(rng);
    const std::int64_t fracs[] = {0, 1, 4999, 5000, 5001, 9999, static_cast<std::int64_t>(rng() % 10000)};
    for (std::int64_t frac : fracs) {
      std::int64_t units = whole * 10000 + (whole < 0 ? -frac : frac);
      ASSERT_EQ(RoundRub(Money::FromUnits(units)), ExactRule(units)) << units;
    }
  }
}

struct SheetCase {
  std::int64_t incomes30;
  std::int64_t incomesSpecial;
  std::int32_t sheets;
};

TEST(SheetCount, TwoIncomesOfThirtyAndThreeSpecialPerSheet) {
  const SheetCase cases[] = {
      {0, 0, 2}, {2, 3, 2}, {3, 0, 3}, {0, 4, 3}, {5, 7, 4}, {1, 1, 2}, {4, 6, 3}, {4, 7, 4},
      {-1, -5, 2}, {kMax, 0, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SheetCountFor(c.incomes30, c.incomesSpecial), c.sheets) << c.incomes30 << ", " << c.incomesSpecial;
}

}  // namespace
