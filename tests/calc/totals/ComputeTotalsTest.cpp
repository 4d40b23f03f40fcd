/*
 * Declarations are filled with incomes and an advance, and the figures computed from them are
 * checked against amounts worked out by hand. ComputeTotals stores tax, payment, refund and sheet
 * count in the declaration and clears CheckPassed when a total exceeds its limit. FormFigures and
 * Income30Totals then give the rounded form items and the sums for the export, and Totals gives
 * the same results without touching the declaration. Amounts are counted in units of 1/10000
 * rouble, and many cases lie one unit either side of a limit or beyond 64 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "calc/MyRound1.h"
#include "model/DeclClass.h"

namespace {

// As an amount this is 922337203685477.5807 roubles, far above the limits on the totals, so sums
// of a few such values test the arithmetic and not just the limits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

Money M(const char* text) { return Money::Parse(text).value(); }
Money U(std::int64_t units) { return Money::FromUnits(units); }

// The tax comes from the taxable part; the amount matters for the range test and the export's
// totals. Cases that are about one of these pass {} for the others, which is zero.
void Add30(TDeclClass& d, Money taxable, Money withheld = {}, Money amount = {}) {
  auto& e = d.Income30(d.AddIncome30());
  e.Rate = M("30");
  e.TaxableAmount = taxable;
  e.TaxWithheld = withheld;
  e.Amount = amount;
}

void AddSpecial(TDeclClass& d, Money taxable, Money rate, Money withheld = {}, Money amount = {}) {
  auto& e = d.IncomeSpecial(d.AddIncomeSpecial());
  e.TaxableAmount = taxable;
  e.Rate = rate;
  e.TaxWithheld = withheld;
  e.Amount = amount;
}

struct In30 {
  const char* taxable;
  const char* withheld;
};
struct InSpecial {
  const char* taxable;
  const char* rate;
  const char* withheld;
};
// The figures are decimal texts, so kopecks are exact and are not first rounded to a binary
// fraction. Each row names tax, paid, refund and payment, of which refund or payment is zero.
struct Example {
  const char* name;
  std::vector<In30> incomes30;
  std::vector<InSpecial> special;
  const char* advance;
  const char* tax;
  const char* paid;
  const char* refund;
  const char* pay;
};

TEST(ComputeTotals, Examples) {
  // The tax is rounded once, over all incomes, with halves upwards: two special taxes of 1.50 make
  // 3, where rounding each would make 4. In the long row 600 + 20 + 0.0099 gives 620, and 250 + 6
  // + 44.5 = 300.5 is paid, which leaves 319.5. The last row exceeds the limit on the tax, yet its
  // figures are still computed in full.
  const Example cases[] = {
      {"advance only is refunded", {}, {}, "500", "0", "500", "500", "0"},
      {"1.50 of tax is two roubles", {{"5", "0"}}, {}, "0", "2", "0", "0", "2"},
      {"4.50 of tax is five roubles", {{"15", "0"}}, {}, "0", "5", "0", "0", "5"},
      {"0.30 of tax is nothing", {{"1", "0"}}, {}, "0", "0", "0", "0", "0"},
      {"special rate", {}, {{"1000", "15", "0"}}, "0", "150", "0", "0", "150"},
      {"special halves add up before rounding", {}, {{"3", "50", "0"}, {"3", "50", "0"}}, "0", "3", "0", "0", "3"},
      {"30 % halves add up before rounding", {{"2.5", "0"}, {"2.5", "0"}}, {}, "0", "2", "0", "0", "2"},
      {"30 % and special add up", {{"5", "0"}}, {{"1", "50", "0"}}, "0", "2", "0", "0", "2"},
      {"paid equals due", {{"1000", "300"}}, {}, "0", "300", "300", "0", "0"},
      {"refund keeps kopecks", {{"3333.33", "1200.50"}}, {}, "0", "1000", "1200.5", "200.5", "0"},
      {"payment keeps kopecks", {{"4000", "1000.25"}}, {}, "0", "1200", "1000.25", "0", "199.75"},
      {"everything withheld and paid counts",
       {{"1000.50", "100"}, {"999.50", "150"}},
       {{"200", "10", "5"}, {"0.01", "99", "1"}},
       "44.5",
       "620",
       "300.5",
       "0",
       "319.5"},
      {"largest admitted amounts", {{"999999999999.99", "0"}}, {{"999999999999.99", "99", "0"}}, "0",
       "1290000000000", "0", "0", "1290000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDeclClass d;
    for (const auto& i : c.incomes30) Add30(d, M(i.taxable), M(i.withheld));
    for (const auto& i : c.special) AddSpecial(d, M(i.taxable), M(i.rate), M(i.withheld));
    d.AdvanceTax = M(c.advance);
    ComputeTotals(d);
    EXPECT_EQ(d.TaxTotal, M(c.tax));
    EXPECT_EQ(d.TaxPaidTotal, M(c.paid));
    EXPECT_EQ(d.TaxToRefund, M(c.refund));
    EXPECT_EQ(d.TaxToPay, M(c.pay));
  }
}

// Amounts with digits below the kopeck (only a crafted file has them) show
// that the steps round as the 64-bit-mantissa format does, not as exact
// decimal arithmetic would: 0.3 is held slightly too large, and the running
// total is rounded together with each income's tax.
TEST(ComputeTotals, RoundsAsTheExtendedFormat) {
  struct Step30 {
    std::int64_t taxable;
    std::int64_t tax;
  };
  // Both columns are in units. For 95 the exact product is 28.5, but the factor held slightly
  // above 0.3 lifts it over the half, so 29 results.
  const Step30 steps30[] = {
      {5, 2},                                    // 1.5 units
      {95, 29},                                  // 28.5: exact ties-to-even would give 28
      {3'714'534'284'393'815, 1'114'360'285'318'145},
      {9'999'999'999'999'900, 2'999'999'999'999'970},
  };
  for (const auto& s : steps30) EXPECT_EQ(TaxAt30(s.taxable).Units(), s.tax) << s.taxable;

  struct StepRate {
    std::int64_t tax, taxable, rate, result;
  };
  // The rate is a percentage in units, so 155000 means 15.5 %. In the first row 7 + 15.5 = 22.5 is
  // rounded as one number to the even 22, so the running total must go into the same rounding as
  // the new tax.
  const StepRate stepsRate[] = {
      {7, 100, 155000, 22},   // 22.5 as a whole; 7 + round(15.5) would be 23
      {7, 500000, 1, 8},      // rate / 100 is inexact
      {0, 10'000'000, 150000, 1'500'000},
      {0, 30000, 500000, 15000},
  };
  for (const auto& s : stepsRate)
    EXPECT_EQ(AddTaxAtRate(U(s.tax), U(s.taxable), U(s.rate)).Units(), s.result) << s.tax << " " << s.taxable;
}

TEST(ComputeTotals, SetsTheSheetCount) {
  TDeclClass d;
  for (int i = 0; i < 5; ++i) Add30(d, M("1"));
  for (int i = 0; i < 7; ++i) AddSpecial(d, M("1"), M("10"));
  ComputeTotals(d);
  EXPECT_EQ(d.SheetCount, 4);
  // The count is not expected to follow the deletions by itself, so ComputeTotals runs again. The
  // list sizes are chosen so that one income less in each list, 4 and 6 for 5 and 7, changes the
  // result.
  d.DeleteIncome30(0);
  d.DeleteIncomeSpecial(0);
  ComputeTotals(d);
  EXPECT_EQ(d.SheetCount, 3);
}

// L12 = 999 999 999 999 roubles, L12.2 = 999 999 999 999.99 roubles.
struct OverflowCase {
  const char* name;
  // A plain function pointer takes only lambdas without captures, so each case builds its
  // declaration from constants alone.
  void (*fill)(TDeclClass&);
  bool inRange;
};

TEST(ComputeTotals, OverflowTest) {
  const OverflowCase cases[] = {
      {"tax of L12", [](TDeclClass& d) {
         // Each half is 499999999999.5, and together they reach the limit exactly. The next case
         // adds 1 rouble of tax and is out.
         AddSpecial(d, M("999999999999"), M("50"));
         AddSpecial(d, M("999999999999"), M("50"));
       }, true},
      {"tax one rouble over", [](TDeclClass& d) {
         AddSpecial(d, M("999999999999"), M("50"));
         AddSpecial(d, M("999999999999"), M("50"));
         AddSpecial(d, M("2"), M("50"));
       }, false},
      {"paid and refunded L12", [](TDeclClass& d) { d.AdvanceTax = M("999999999999"); }, true},
      {"paid one unit over", [](TDeclClass& d) { d.AdvanceTax = M("999999999999.0001"); }, false},
      {"refund over from a negative tax", [](TDeclClass& d) {
         // The payment itself is at the limit and allowed. The tax of -3 raises the refund to
         // three roubles above it, so the refund needs a test of its own.
         d.AdvanceTax = M("999999999999");
         Add30(d, M("-10"));
       }, false},
      {"30 % amounts of L12.2", [](TDeclClass& d) {
         Add30(d, {}, {}, M("500000000000"));
         Add30(d, {}, {}, M("499999999999.99"));
       }, true},
      {"30 % amounts one unit over", [](TDeclClass& d) {
         Add30(d, {}, {}, M("500000000000.0001"));
         Add30(d, {}, {}, M("499999999999.99"));
       }, false},
      {"30 % withheld over while paid is in range", [](TDeclClass& d) {
         // The negative advance brings the payment back to exactly L12, so the sum withheld is the
         // only total that can fail here.
         Add30(d, {}, M("999999999999.0001"));
         d.AdvanceTax = M("-0.0001");
       }, false},
      {"special amounts and taxable totals are not tested", [](TDeclClass& d) {
         // The special amount is far over L12.2 and so is the taxable sum, but the tax on the
         // latter is 600000000000 and within its limit, so the declaration passes.
         AddSpecial(d, {}, M("10"), {}, M("99999999999999"));
         Add30(d, M("999999999999.99"), {}, {});
         Add30(d, M("999999999999.99"), {}, {});
       }, true},
      {"30 % amounts beyond 64 bits", [](TDeclClass& d) {
         // The three values add up to 2 to the power of 64, whose low 64 bits are all zero. A
         // 64-bit sum would look like an empty one and pass.
         for (std::int64_t a : {kMax, kMax, std::int64_t{2}}) Add30(d, {}, {}, U(a));  // would wrap to 0
       }, false},
      {"30 % withheld beyond 64 bits", [](TDeclClass& d) {
         for (std::int64_t w : {kMax, kMax, std::int64_t{2}}) Add30(d, {}, U(w));  // would wrap to 0
         for (int i = 0; i < 2; ++i) AddSpecial(d, {}, {}, U(kMin));  // the payment comes to 2 units
       }, false},
      {"tax below 64 bits with as negative a payment", [](TDeclClass& d) {
         // The tax comes to 1.2 times the smallest 64-bit value. Were it cut to 64 bits, it would
         // equal the payment and the two would cancel out.
         for (int i = 0; i < 4; ++i) Add30(d, U(kMin));
         d.AdvanceTax = U(kMin);
       }, false},
      {"special tax beyond 64 bits", [](TDeclClass& d) { AddSpecial(d, U(kMax), U(kMax)); }, false},
      // The limits hold below zero too.
      {"30 % amounts of -L12.2", [](TDeclClass& d) {
         Add30(d, {}, {}, M("-500000000000"));
         Add30(d, {}, {}, M("-499999999999.99"));
       }, true},
      {"30 % amounts one unit below -L12.2", [](TDeclClass& d) {
         Add30(d, {}, {}, M("-500000000000.0001"));
         Add30(d, {}, {}, M("-499999999999.99"));
       }, false},
      {"two 30 % amounts of the smallest Money", [](TDeclClass& d) {
         for (int i = 0; i < 2; ++i) Add30(d, {}, {}, U(kMin));  // would saturate to half the sum
       }, false},
      {"30 % withheld below -L12 while paid is in range", [](TDeclClass& d) {
         Add30(d, {}, M("-999999999999.0001"));
         d.AdvanceTax = M("0.0001");
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDeclClass d;
    c.fill(d);
    // The flag is raised beforehand because ComputeTotals only ever lowers it: an in-range result
    // must leave it alone, and an out-of-range one must clear it together with returning false.
    d.CheckPassed = true;
    bool result = true;
    ASSERT_NO_THROW(result = ComputeTotals(d));
    EXPECT_EQ(result, c.inRange);
    EXPECT_EQ(d.CheckPassed, c.inRange);
  }
}

TEST(ComputeTotals, NeverSetsCheckPassed) {
  TDeclClass d;
  Add30(d, M("100"));
  ASSERT_TRUE(ComputeTotals(d));
  EXPECT_FALSE(d.CheckPassed);
}

TEST(ComputeTotals, LimitTaxIsComputedInFull) {
  TDeclClass d;
  // Each income's tax ends in half a rouble, so rounding them one by one would give 1000000000000
  // and break the limit. Added first, they make exactly L12.
  AddSpecial(d, M("999999999999"), M("50"));
  AddSpecial(d, M("999999999999"), M("50"));
  ASSERT_TRUE(ComputeTotals(d));
  EXPECT_EQ(d.TaxTotal, M("999999999999"));
  EXPECT_EQ(d.TaxToPay, M("999999999999"));
}

// Whatever a crafted file holds, the computation neither throws nor passes a
// total it could not represent.
TEST(ComputeTotals, ExtremeValues) {
  // Four values in seven places give 16384 declarations. Each income is added twice, so that the
  // sums leave the 64-bit range as well as the single values.
  const std::int64_t values[] = {kMin, -1, 0, kMax};
  for (std::int64_t taxable30 : values)
    for (std::int64_t withheld30 : values)
      for (std::int64_t amount30 : values)
        for (std::int64_t taxableSpecial : values)
          for (std::int64_t rate : values)
            for (std::int64_t withheldSpecial : values)
              for (std::int64_t advance : values) {
                TDeclClass d;
                Add30(d, U(taxable30), U(withheld30), U(amount30));
                Add30(d, U(taxable30), U(withheld30), U(amount30));
                AddSpecial(d, U(taxableSpecial), U(rate), U(withheldSpecial));
                AddSpecial(d, U(taxableSpecial), U(rate), U(withheldSpecial));
                d.AdvanceTax = U(advance);
                d.CheckPassed = true;
                bool inRange = false;
                ASSERT_NO_THROW(inRange = ComputeTotals(d));
                // The figures are asked for even after a failed range test, so these functions
                // have to cope with totals of any size.
                ASSERT_NO_THROW(FormFigures(d));
                ASSERT_NO_THROW(Income30Totals(d));
                ASSERT_EQ(d.CheckPassed, inRange);
                ASSERT_TRUE(d.TaxToPay.IsZero() || d.TaxToRefund.IsZero());
                if (inRange) {
                  // The difference is taken in 128 bits, since it could itself overflow 64. It is
                  // checked for accepted declarations only, as totals outside the limits need not
                  // satisfy it.
                  ASSERT_EQ(static_cast<Int128>(d.TaxTotal.Units()) - d.TaxPaidTotal.Units(),
                            static_cast<Int128>(d.TaxToPay.Units()) - d.TaxToRefund.Units());
                  // Ten thousand units are one rouble, so an accepted tax has no kopecks, while
                  // payment and refund may have them.
                  ASSERT_EQ(d.TaxTotal.Units() % 10000, 0);
                }
              }
}

TEST(FormFigures, FromTheTotalsAndTheLists) {
  TDeclClass d;
  Add30(d, M("1000.50"), M("300.49"), M("1000.50"));
  Add30(d, M("150.25"), M("45.50"), M("200"));
  AddSpecial(d, M("100"), M("10"), M("10.49"), M("120"));
  d.AdvanceTax = M("100.5");
  d.ExpectedIncome = M("1234.56");
  // The totals are in the declaration before the form is asked for. The payment is 300.49 + 45.50
  // + 10.49 withheld and 100.50 in advance; item 1_2 takes the first two alone, 345.99, because it
  // covers the 30 % incomes.
  ComputeTotals(d);  // tax 345.225 + 10 -> 355; paid 456.98
  TFormFigures f = FormFigures(d);
  EXPECT_EQ(f.Item1_1, M("1150.75"));  // taxable total, not rounded
  EXPECT_EQ(f.Item1_2, 346);           // 345.99
  EXPECT_EQ(f.Item3, 101);             // 100.5
  EXPECT_EQ(f.Item4_1, 355);
  EXPECT_EQ(f.Item4_2, 457);           // 456.98
  EXPECT_EQ(f.Item4_3, 102);           // 101.98
  EXPECT_EQ(f.Item4_4, 0);
  EXPECT_EQ(f.Item5_1, M("1234.56"));
  EXPECT_EQ(f.Item5_2, 370);           // 370.368

  TIncome30Totals t = Income30Totals(d);  // the export totals the amounts, not the taxable part
  EXPECT_EQ(t.AmountSum, M("1200.50"));
  EXPECT_EQ(t.TaxWithheldSum, M("345.99"));
}

TEST(FormFigures, AdvancePaymentsOfTheComingYear) {
  struct Case {
    const char* expected;
    std::int64_t item5_2;
  };
  // The advance is 30 % of the expected income, rounded once to whole roubles. For 1.65 that is
  // 0.495 and gives 0; going through kopecks first would make it 0.50 and then 1. For 1.67 it is
  // 0.501, which gives 1.
  const Case cases[] = {
      {"0", 0},     {"5", 2},       {"15", 5},          {"1.65", 0}, {"1.67", 1},
      {"1.66", 0},  {"3.35", 1},    {"999999999999.99", 300000000000},
      {"999999999999.95", 300000000000},  {"1666666666666.65", 500000000000},
  };
  for (const auto& c : cases) {
    TDeclClass d;
    d.ExpectedIncome = M(c.expected);
    EXPECT_EQ(FormFigures(d).Item5_2, c.item5_2) << c.expected;
  }
}

TEST(FormFigures, SumsBeyond64BitsSaturate) {
  TDeclClass d;
  Add30(d, U(kMax), U(kMax), U(kMax));
  Add30(d, U(kMax), U(kMax), U(kMax));
  TFormFigures f = FormFigures(d);
  // These sums stop at the largest Money and do not wrap to a negative one, so a form or export of
  // such a declaration still shows a huge amount.
  EXPECT_EQ(f.Item1_1, U(kMax));
  EXPECT_EQ(f.Item1_2, RoundRub(U(kMax)));
  TIncome30Totals t = Income30Totals(d);
  EXPECT_EQ(t.AmountSum, U(kMax));
  EXPECT_EQ(t.TaxWithheldSum, U(kMax));
}

// The totals without the declaration: the same figures as ComputeTotals with
// the advance given, the declaration left as it was, and the sums of both
// lists exact beyond 64 bits.
TEST(Totals, LeaveTheDeclarationAndSumBothLists) {
  TDeclClass d;
  Add30(d, M("1000.05"), M("300.5"), M("1000.05"));
  d.CheckPassed = true;
  // The advance comes from the argument and not from the declaration, which has none: 300.5 + 600
  // = 900.5 is paid against a tax of 300, so 600.5 is refunded. The checks below show that neither
  // the totals nor the flag in the declaration moved.
  const TTotals t = Totals(d, M("600"));
  EXPECT_EQ(t.TaxTotal, M("300"));
  EXPECT_EQ(t.TaxPaidTotal, M("900.5"));
  EXPECT_EQ(t.TaxToRefund, M("600.5"));
  EXPECT_TRUE(d.CheckPassed);
  EXPECT_EQ(d.TaxTotal, Money());
  EXPECT_EQ(d.TaxToRefund, Money());

  TDeclClass big;
  for (int i = 0; i < 3; ++i) Add30(big, Money(), U(kMax), U(kMax));
  const TTotals b = Totals(big, Money());
  // Unlike the sums in Money, these keep their full 128-bit value, and the breach is reported in
  // WithinLimits. Rounding to roubles for the form brings the sum back to the same ceiling as the
  // largest Money.
  EXPECT_EQ(b.AmountSum, Int128(kMax) * 3);
  EXPECT_EQ(UnitsText(b.AmountSum), "2767011611056432.7421");
  EXPECT_EQ(RoundRubUnits(b.WithheldSum), RoundRub(U(kMax)));
  EXPECT_FALSE(b.WithinLimits);
}

TEST(Totals, UnitsTextIsMoneysFormat) {
  // The last four digits are the fraction, and trailing zeros are dropped together with a point
  // that would end the text: -5000 is -0.5 and 123450000 is 12345. The values just beyond 64 bits
  // on both sides show that the text is not made through Money.
  const struct {
    Int128 Units;
    const char* Text;
  } cases[] = {{0, "0"}, {-5000, "-0.5"}, {123450000, "12345"}, {Int128(kMax) + 1, "922337203685477.5808"},
               {-(Int128(kMax) + 2), "-922337203685477.5809"}, {Int128(kMax) * 10 + 10000 * Int128(3), "9223372036854778.807"}};
  for (const auto& c : cases) EXPECT_EQ(UnitsText(c.Units), c.Text) << c.Text;
}

}  // namespace
