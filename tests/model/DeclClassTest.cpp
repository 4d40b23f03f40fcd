#include <gtest/gtest.h>

#include "model/DeclClass.h"

namespace {

Money Rub(const char* text) { return Money::Parse(text).value(); }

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

  auto replacement = std::make_unique<TPercent>();
  replacement->Code = 7;
  d.PutIncome30(1, std::move(replacement));
  EXPECT_EQ(d.Income30(1).Code, 7);
  d.PutIncome30(0, nullptr);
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
