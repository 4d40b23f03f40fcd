#include "model/DeclClass.h"

#include <limits>
#include <stdexcept>

namespace {

std::size_t At(const TIncomeList& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw std::out_of_range("Income index " + std::to_string(index) + " outside the list");
  return static_cast<std::size_t>(index);
}

int Add(TIncomeList& list) {
  list.emplace_back();
  return static_cast<int>(list.size()) - 1;
}

void Delete(TIncomeList& list, int index) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(At(list, index))); }

}  // namespace

int TDeclClass::AddIncome30() { return Add(Incomes30); }
int TDeclClass::AddIncomeSpecial() { return Add(IncomesSpecial); }
TPercent& TDeclClass::Income30(int index) { return Incomes30[At(Incomes30, index)]; }
TPercent& TDeclClass::IncomeSpecial(int index) { return IncomesSpecial[At(IncomesSpecial, index)]; }
const TPercent& TDeclClass::Income30(int index) const { return Incomes30[At(Incomes30, index)]; }
const TPercent& TDeclClass::IncomeSpecial(int index) const { return IncomesSpecial[At(IncomesSpecial, index)]; }
void TDeclClass::DeleteIncome30(int index) { Delete(Incomes30, index); }
void TDeclClass::DeleteIncomeSpecial(int index) { Delete(IncomesSpecial, index); }
void TDeclClass::PutIncome30(int index, TPercent entry) { Income30(index) = std::move(entry); }
void TDeclClass::PutIncomeSpecial(int index, TPercent entry) { IncomeSpecial(index) = std::move(entry); }

void TDeclClass::SettleBalance() {
  // Wide difference: totals near the 64-bit limits (only a crafted file has
  // them) saturate instead of wrapping, and the overflow test then refuses them.
  Int128 d = static_cast<Int128>(TaxTotal.Units()) - TaxPaidTotal.Units();
  auto saturate = [](Int128 v) {
    constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();
    return Money::FromUnits(static_cast<std::int64_t>(v > kMax ? kMax : v));
  };
  if (d > 0) {
    TaxToPay = saturate(d);
    TaxToRefund = Money();
  } else {
    TaxToPay = Money();
    TaxToRefund = saturate(-d);
  }
}
