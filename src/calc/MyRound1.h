// Tax computation and the rounding of the paper form (see MyRound1.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "model/DeclClass.h"
#include "model/Money.h"

// Whole-rouble rounding of the paper form: an exact half goes up (2.5 -> 3),
// everything else to the nearest rouble, ties to even (so -2.5 -> -2).
// Values outside the 64-bit range saturate instead of being converted.
std::int64_t RoundRub(double roubles);
// RoundRub(RoublesAsDouble(amount)), without depending on the floating-point
// environment. Up to the printable limits this is the plain rule on the exact
// amount: 50 kopecks and more make a rouble (a negative half goes to the even
// neighbour). Prefer it to RoundRub(amount.ToDouble()): that double is rounded
// twice and turns an amount such as 900 719 925 474.4999 into a half.
std::int64_t RoundRub(Money amount);

// The products and quotients of the computation, each rounded to a 64-bit
// mantissa (round to nearest, ties to even) exactly as the 80-bit extended
// format does, but done in integers so that every compiler and processor gives
// the same units. Results that do not fit 64 bits saturate.
//
// Tax at 30 % of a taxable sum: sum * 0.3 rounded to the unit, the factor being
// the extended value nearest to 0.3.
Money TaxAt30(Int128 taxableSum);
// tax + taxable * rate / 100, taken as (taxable * (rate / 100) + tax * 10000) / 10000
// and rounded to the unit.
Money AddTaxAtRate(Money tax, Money taxable, Money rate);
// amount / 10000 in extended precision, stored as a double: what RoundRub gets.
double RoublesAsDouble(Money amount);

// 1 + max(1, ceil(a / 2), ceil(b / 3)) for a 30 % and b special-rate incomes.
std::int32_t SheetCountFor(std::int64_t incomes30, std::int64_t incomesSpecial);

constexpr const char* kOverflowMessage =
    "Итоговые суммы превышают предельнодопустимые и не могут быть корректно напечатаны";

// The derived figures of a declaration, computed without touching it.
struct TTotals {
  Money TaxTotal;
  Money TaxPaidTotal;
  Money TaxToRefund;
  Money TaxToPay;
  std::int32_t SheetCount = 2;
  bool WithinLimits = true;  // what ComputeTotals returns
  // Beside the stored figures, for a summary: the tax withheld by the sources
  // of both lists, and the income amounts of both lists (unlimited sums).
  Int128 WithheldSum = 0;
  Int128 AmountSum = 0;
};
// As ComputeTotals computes them, with advanceTax in place of the
// declaration's AdvanceTax (a value still being typed).
TTotals Totals(const TDeclClass& decl, Money advanceTax);

// What the totals take from the income lists: one pass over them, so that a
// summary can follow a typed advance without going through the lists again.
struct TIncomeSums {
  Int128 Amount30 = 0, Withheld30 = 0;  // of the 30 % list, for the limits
  Int128 WithheldSum = 0, AmountSum = 0;  // of both lists
  std::int64_t Tax = 0;                 // the tax in units before the rounding to roubles
  bool Saturated = false;
  std::int64_t Count30 = 0, CountSpecial = 0;
};
TIncomeSums SumIncomes(const TDeclClass& decl);
// Totals(decl, advanceTax) is Totals(SumIncomes(decl), advanceTax).
TTotals Totals(const TIncomeSums& sums, Money advanceTax);

// Recomputes TaxTotal, TaxPaidTotal, TaxToRefund, TaxToPay and SheetCount.
// Returns true when the totals are within the printable limits (either sign);
// otherwise clears CheckPassed and returns false, and the caller shows
// kOverflowMessage.
// Never throws: a total that does not fit 64 bits saturates and counts as out of range.
bool ComputeTotals(TDeclClass& decl);

// The figures that the paper form prints, computed from the stored totals
// (run ComputeTotals first) and the lists. Whole roubles unless a Money.
// A sum that does not fit 64 bits saturates (only a crafted file gets there).
struct TFormFigures {
  Money Item1_1;            // sum of TaxableAmount of the 30 % list
  std::int64_t Item1_2 = 0; // RoundRub(sum of TaxWithheld of the 30 % list)
  std::int64_t Item3 = 0;   // RoundRub(AdvanceTax)
  std::int64_t Item4_1 = 0; // RoundRub(TaxTotal)
  std::int64_t Item4_2 = 0; // RoundRub(TaxPaidTotal)
  std::int64_t Item4_3 = 0; // RoundRub(TaxToRefund)
  std::int64_t Item4_4 = 0; // RoundRub(TaxToPay)
  Money Item5_1;            // ExpectedIncome
  std::int64_t Item5_2 = 0; // RoundRub(ExpectedIncome * 3 / 10)
};
TFormFigures FormFigures(const TDeclClass& decl);
// The same from totals that were not stored, with their advance tax.
TFormFigures FormFigures(const TDeclClass& decl, const TTotals& totals, Money advanceTax);
// Only items 3 and 4.1 to 4.4 of those, which come from the totals alone.
void FormTotals(const TTotals& totals, Money advanceTax, TFormFigures& f);

// An amount within the twelve rouble and two kopeck digits that the form can
// print (either sign).
bool Printable(Int128 units);
// RoundRub of a sum of units that may not fit a Money (it saturates).
std::int64_t RoundRubUnits(Int128 units);
// A sum of units in Money's general format, also beyond 64 bits.
std::string UnitsText(Int128 units);

// Totals line of the 30 % list in the export file.
struct TIncome30Totals {
  Money AmountSum;
  Money TaxWithheldSum;
};
TIncome30Totals Income30Totals(const TDeclClass& decl);
