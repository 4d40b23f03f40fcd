#pragma once
#include <cstdint>

#include "model/DeclClass.h"
#include "model/Money.h"

// Whole-rouble rounding of the paper form: an exact half goes up (2.5 -> 3),
// everything else to the nearest rouble, ties to even (so -2.5 -> -2).
// Values outside the 64-bit range saturate instead of being converted.
std::int64_t RoundRub(double roubles);
// RoundRub of an exact Money amount (no detour through double).
std::int64_t RoundRub(Money amount);

// 1 + max(1, ceil(a / 2), ceil(b / 3)) for a 30 % and b special-rate incomes.
std::int32_t SheetCountFor(std::int64_t incomes30, std::int64_t incomesSpecial);

constexpr const char* kOverflowMessage =
    "Итоговые суммы превышают предельнодопустимые и не могут быть корректно напечатаны";

// Recomputes TaxTotal, TaxPaidTotal, TaxToRefund, TaxToPay and SheetCount.
// Returns true when the totals are within the printable limits; otherwise
// clears CheckPassed and returns false, and the caller shows kOverflowMessage.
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

// Totals line of the 30 % list in the export file.
struct TIncome30Totals {
  Money AmountSum;
  Money TaxWithheldSum;
};
TIncome30Totals Income30Totals(const TDeclClass& decl);
