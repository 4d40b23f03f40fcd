// The computation must give the units that 80-bit extended arithmetic gives.
// The production code reproduces that format in integers; here it is held
// against the processor's own long double wherever that is the 80-bit type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "calc/MyRound1.h"
#include "model/DeclClass.h"

namespace {

constexpr bool kHaveExtended = std::numeric_limits<long double>::digits == 64;

using LD = long double;

// Stores as the processor would round to an integer; out-of-range is flagged
// (the production code saturates there).
bool StoreInt(LD v, std::int64_t& out) {
  LD r = std::rint(v);  // 2^63 - 0.5 rounds up out of range
  if (!(r >= -0x1p63L && r < 0x1p63L)) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

// Every intermediate goes through a volatile so that nothing is kept wider or folded differently.
bool RefTax30(Int128 taxable, std::int64_t& out) {
  volatile LD s = static_cast<LD>(taxable);
  volatile LD p = s * 0.3L;
  return StoreInt(p, out);
}

bool RefAddTaxAtRate(std::int64_t tax, std::int64_t taxable, std::int64_t rate, std::int64_t& out) {
  volatile LD q = static_cast<LD>(rate) / 100.0L;
  volatile LD part = static_cast<LD>(taxable) * q;
  volatile LD scaled = static_cast<LD>(tax) * 10000.0L;
  volatile LD sum = part + scaled;
  volatile LD result = sum / 10000.0L;
  return StoreInt(result, out);
}

double RefRoubles(std::int64_t units) {
  volatile LD q = static_cast<LD>(units) / 10000.0L;
  return static_cast<double>(q);
}

std::int64_t RefItem5_2(std::int64_t units) {
  volatile LD a = static_cast<LD>(units) * 3.0L;
  volatile LD b = a / 10.0L;
  volatile LD c = b / 10000.0L;
  return RoundRub(static_cast<double>(c));
}

// Amounts as the editors admit them: up to twelve rouble digits and two kopeck digits.
std::int64_t Admitted(std::mt19937_64& rng) { return static_cast<std::int64_t>(rng() % 100'000'000'000'000ULL) * 100; }
std::int64_t WholeRate(std::mt19937_64& rng) { return static_cast<std::int64_t>(rng() % 100) * 10000; }
// Anything a crafted file may hold, spread over every magnitude.
std::int64_t Crafted(std::mt19937_64& rng) { return static_cast<std::int64_t>(rng()) >> (rng() % 64); }

class ExtendedPrecision : public ::testing::Test {
protected:
  void SetUp() override {
    if (!kHaveExtended) GTEST_SKIP() << "long double is not the 80-bit extended type here";
  }
  std::mt19937_64 rng{20031231};
};

TEST_F(ExtendedPrecision, TaxAt30) {
  std::vector<Int128> sums;
  for (int i = 0; i < 200000; ++i) {
    sums.push_back(Admitted(rng));
    sums.push_back(static_cast<Int128>(Admitted(rng)) * static_cast<std::int64_t>(1 + rng() % 1000));  // many incomes
    sums.push_back(static_cast<std::int64_t>(rng() % 1'000'000'000'000'000ULL) * 10 + 5);  // 30 % is half a unit
    sums.push_back(Crafted(rng));
  }
  // Around the printable limit, and around the sums whose 30 % no longer fits 64 bits.
  const Int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
  for (Int128 near : {Int128(33'333'333'333'300'000), kInt64Max * 10 / 3, -kInt64Max * 10 / 3})
    for (int d = -50; d <= 50; ++d) sums.push_back(near + d);
  for (Int128 s : sums) {
    std::int64_t ref = 0;
    if (!RefTax30(s, ref)) continue;
    ASSERT_EQ(TaxAt30(s).Units(), ref) << static_cast<double>(s);
  }
}

TEST_F(ExtendedPrecision, AddTaxAtRate) {
  for (int i = 0; i < 800000; ++i) {
    std::int64_t tax, taxable, rate;
    switch (i % 5) {
      case 0:  // one declaration's running total
        tax = static_cast<std::int64_t>(rng() % 30'000'000'000'000'000ULL);
        taxable = Admitted(rng);
        rate = WholeRate(rng);
        break;
      case 1:  // a running total of very many incomes
        tax = static_cast<std::int64_t>(rng() % 4'000'000'000'000'000'000ULL);
        taxable = Admitted(rng);
        rate = WholeRate(rng);
        break;
      case 2:  // odd units and rates with a fraction: halves and inexact rate / 100
        tax = static_cast<std::int64_t>(rng() % 1'000'000'000);
        taxable = static_cast<std::int64_t>(rng() % 10'000'000);
        rate = static_cast<std::int64_t>(rng() % 1'000'000);
        break;
      case 3:  // a running total near 2^62 and a tiny income's tax of either sign:
               // the rounding of the sum decides the last unit
        tax = static_cast<std::int64_t>((std::uint64_t{1} << 61) + rng() % (std::uint64_t{1} << 62));
        taxable = static_cast<std::int64_t>(rng() % 8192) - 4096;
        rate = static_cast<std::int64_t>(rng() % 2'000'000) - 1'000'000;
        if (rng() % 2 != 0) tax = -tax;
        break;
      default:
        tax = Crafted(rng);
        taxable = Crafted(rng);
        rate = Crafted(rng);
        break;
    }
    std::int64_t ref = 0;
    if (!RefAddTaxAtRate(tax, taxable, rate, ref)) continue;
    ASSERT_EQ(AddTaxAtRate(Money::FromUnits(tax), Money::FromUnits(taxable), Money::FromUnits(rate)).Units(), ref)
        << tax << " + " << taxable << " at " << rate;
  }
}

TEST_F(ExtendedPrecision, RoublesAsDoubleAndItem5_2) {
  for (int i = 0; i < 500000; ++i) {
    std::int64_t units = i % 3 == 0 ? Admitted(rng) : i % 3 == 1 ? Crafted(rng) : static_cast<std::int64_t>(rng());
    double ref = RefRoubles(units);
    ASSERT_EQ(RoublesAsDouble(Money::FromUnits(units)), ref) << units;
    ASSERT_EQ(RoundRub(Money::FromUnits(units)), RoundRub(ref)) << units;

    TDeclClass decl;
    decl.ExpectedIncome = Money::FromUnits(units);
    ASSERT_EQ(FormFigures(decl).Item5_2, RefItem5_2(units)) << units;
  }
}

// The whole computation, step by step in long double, on declarations of
// several incomes.
TEST_F(ExtendedPrecision, ComputeTotals) {
  for (int i = 0; i < 20000; ++i) {
    bool crafted = i % 5 == 4;
    TDeclClass decl;
    int n30 = static_cast<int>(rng() % 5), nSpecial = static_cast<int>(rng() % 5);
    Int128 s = 0;
    for (int k = 0; k < n30; ++k) {
      auto& e = decl.Income30(decl.AddIncome30());
      e.Rate = Money::FromRoubles(30);
      e.TaxableAmount = Money::FromUnits(crafted ? static_cast<std::int64_t>(rng() % 1'000'000'000) : Admitted(rng));
      s += e.TaxableAmount.Units();
    }
    std::int64_t tax = 0;
    bool inRange = RefTax30(s, tax);
    for (int k = 0; k < nSpecial; ++k) {
      auto& e = decl.IncomeSpecial(decl.AddIncomeSpecial());
      e.TaxableAmount = Money::FromUnits(crafted ? static_cast<std::int64_t>(rng() % 1'000'000'000) : Admitted(rng));
      e.Rate = Money::FromUnits(crafted ? static_cast<std::int64_t>(rng() % 1'000'000) : WholeRate(rng));
      inRange = inRange && RefAddTaxAtRate(tax, e.TaxableAmount.Units(), e.Rate.Units(), tax);
    }
    ASSERT_TRUE(inRange);
    ComputeTotals(decl);
    ASSERT_EQ(decl.TaxTotal.Units(), RoundRub(RefRoubles(tax)) * 10000) << i;
  }
}

}  // namespace
