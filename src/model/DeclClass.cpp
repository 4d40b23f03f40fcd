/*
 * Routes index-based access to the declaration's two income lists through shared helpers, and
 * works out what is still to pay or to be refunded. Indexes arrive as int and pass through one
 * conversion that throws on negatives before a list is touched. Settling reads the two totals as
 * they stand, so they must be up to date before it is called.
 */
#include "model/DeclClass.h"

#include <limits>
#include <stdexcept>

namespace {

// A negative index is outside every list; the list checks the other end.
std::size_t Index(int index) {
  if (index < 0) throw std::out_of_range("Income index " + std::to_string(index) + " outside the list");
  // Without the test above, -1 would turn into a huge unsigned position here.
  return static_cast<std::size_t>(index);
}

int Add(TIncomeList& list, std::string_view sourceName) { return static_cast<int>(list.Add({}, sourceName)); }

void Put(TIncomeList& list, int index, const TPercent& entry, std::string_view sourceName) {
  const std::size_t i = Index(index);
  list.SetSourceName(i, sourceName);
  list[i] = entry;
}

}  // namespace

int TDeclClass::AddIncome30(std::string_view sourceName) { return Add(Incomes30, sourceName); }
int TDeclClass::AddIncomeSpecial(std::string_view sourceName) { return Add(IncomesSpecial, sourceName); }
TPercent& TDeclClass::Income30(int index) { return Incomes30.At(Index(index)); }
TPercent& TDeclClass::IncomeSpecial(int index) { return IncomesSpecial.At(Index(index)); }
const TPercent& TDeclClass::Income30(int index) const { return Incomes30.At(Index(index)); }
const TPercent& TDeclClass::IncomeSpecial(int index) const { return IncomesSpecial.At(Index(index)); }
void TDeclClass::DeleteIncome30(int index) { Incomes30.Delete(Index(index)); }
void TDeclClass::DeleteIncomeSpecial(int index) { IncomesSpecial.Delete(Index(index)); }
void TDeclClass::PutIncome30(int index, const TPercent& entry, std::string_view sourceName) {
  Put(Incomes30, index, entry, sourceName);
}
void TDeclClass::PutIncomeSpecial(int index, const TPercent& entry, std::string_view sourceName) {
  Put(IncomesSpecial, index, entry, sourceName);
}

void TDeclClass::SettleBalance() { SettleBalance(TaxTotal, TaxPaidTotal, TaxToPay, TaxToRefund); }

void TDeclClass::SettleBalance(Money taxTotal, Money taxPaidTotal, Money& taxToPay, Money& taxToRefund) {
  // Wide difference: totals near the 64-bit limits (only a crafted file has
  // them) saturate instead of wrapping, and the overflow test then refuses them.
  Int128 d = static_cast<Int128>(taxTotal.Units()) - taxPaidTotal.Units();
  // Only the upper end is clamped, because both calls below pass a value that is not negative.
  auto saturate = [](Int128 v) {
    constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();
    return Money::FromUnits(static_cast<std::int64_t>(v > kMax ? kMax : v));
  };
  // At most one result is non-zero: totals of 100 and 130 units give d = -30, so nothing to pay
  // and 30 to refund. Equal totals take the else branch and clear both.
  if (d > 0) {
    taxToPay = saturate(d);
    taxToRefund = Money();
  } else {
    taxToPay = Money();
    taxToRefund = saturate(-d);
  }
}
