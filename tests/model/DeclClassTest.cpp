#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/DeclClass.h"

namespace {

Money Rub(const char* text) { return Money::FromText(text); }

TEST(DeclClass, NewDeclarationIsEmpty) {
  TDeclClass d;
  EXPECT_EQ(d.SheetCount, 2);
  EXPECT_EQ(d.SubmitWay, 0);
  EXPECT_EQ(d.Sex, 0);
  EXPECT_EQ(d.AddressKind, 0);
  EXPECT_FALSE(d.CheckPassed);
  EXPECT_EQ(d.Income30Count(), 0);
  EXPECT_EQ(d.IncomeSpecialCount(), 0);
  EXPECT_TRUE(d.AdvanceTax.IsZero());
  EXPECT_TRUE(d.Person.Info.Surname.empty());
  EXPECT_TRUE(d.Person.WorkPhone.PhoneNumber.empty());
}

TEST(DeclClass, AddDeletePut) {
  TDeclClass d;
  EXPECT_EQ(d.AddIncome30(), 0);
  const TPercent& fresh = d.Income30(0);
  EXPECT_EQ(fresh.Code, 0);
  EXPECT_TRUE(fresh.SourceName.empty());
  EXPECT_TRUE(fresh.Amount.IsZero() && fresh.Rate.IsZero() && fresh.TaxWithheld.IsZero() && fresh.TaxableAmount.IsZero());
  EXPECT_EQ(d.AddIncome30(), 1);
  EXPECT_EQ(d.AddIncome30(), 2);
  for (int i = 0; i < 3; ++i) d.Income30(i).Code = 100 + i;
  d.DeleteIncome30(0);
  ASSERT_EQ(d.Income30Count(), 2);
  EXPECT_EQ(d.Income30(0).Code, 101);

  TPercent replacement;
  replacement.Code = 7;
  d.PutIncome30(1, std::move(replacement));
  EXPECT_EQ(d.Income30(1).Code, 7);
  d.DeleteIncome30(0);
  ASSERT_EQ(d.Income30Count(), 1);
  EXPECT_EQ(d.Income30(0).Code, 7);

  EXPECT_EQ(d.AddIncomeSpecial(), 0);
  d.DeleteIncomeSpecial(0);
  EXPECT_EQ(d.IncomeSpecialCount(), 0);
  EXPECT_THROW(d.Income30(5), std::out_of_range);
  EXPECT_THROW(d.DeleteIncomeSpecial(0), std::out_of_range);
}

TEST(DeclClass, SettleBalance) {
  struct Case { const char *total, *paid, *pay, *refund; };
  const Case cases[] = {
      {"1000", "1000", "0", "0"},
      {"1000", "1200.50", "0", "200.5"},
      {"1200", "1000.25", "199.75", "0"},
      {"0", "0", "0", "0"},
  };
  for (const auto& c : cases) {
    TDeclClass d;
    d.TaxTotal = Rub(c.total);
    d.TaxPaidTotal = Rub(c.paid);
    d.SettleBalance();
    EXPECT_EQ(d.TaxToPay.ToString(), c.pay) << c.total << " " << c.paid;
    EXPECT_EQ(d.TaxToRefund.ToString(), c.refund) << c.total << " " << c.paid;
  }
}

TEST(DeclClass, SettleBalanceSaturatesInsteadOfWrapping) {
  TDeclClass d;
  d.TaxTotal = Money::FromUnits(std::numeric_limits<std::int64_t>::max());
  d.TaxPaidTotal = Money::FromUnits(std::numeric_limits<std::int64_t>::min());
  d.SettleBalance();
  EXPECT_EQ(d.TaxToPay.Units(), std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(d.TaxToRefund.IsZero());
}

}  // namespace

// Entries lie side by side and move when one before them goes: each keeps its
// own source name, short ones and those too long to sit inside the entry alike.
TEST(DeclClass, SourceNamesStayWithTheirEntriesThroughDeletesAndChanges) {
  TDeclClass d;
  std::vector<std::pair<std::int32_t, std::string>> expected;
  for (int i = 0; i < 300; ++i) {
    TPercent& e = d.IncomeSpecial(d.AddIncomeSpecial());
    e.Code = i;
    e.SourceName = std::string(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26));
    expected.emplace_back(e.Code, e.SourceName);
  }
  for (int round = 0; round < 100; ++round) {
    const int at = (round * 37) % d.IncomeSpecialCount();
    d.DeleteIncomeSpecial(at);
    expected.erase(expected.begin() + at);
    const int changed = (round * 11) % d.IncomeSpecialCount();
    d.IncomeSpecial(changed).SourceName = std::string(static_cast<std::size_t>(round % 50), 'z');
    expected[static_cast<std::size_t>(changed)].second = d.IncomeSpecial(changed).SourceName;
  }
  d.DeleteIncomeSpecial(d.IncomeSpecialCount() - 1);
  expected.pop_back();
  ASSERT_EQ(d.IncomeSpecialCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < d.IncomeSpecialCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.IncomeSpecial(i).Code, expected[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(d.IncomeSpecial(i).SourceName, expected[static_cast<std::size_t>(i)].second);
  }
}
