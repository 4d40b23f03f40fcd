/*
 * Exercises the declaration object and the income lists inside it: what a fresh one holds, how
 * entries are added, replaced and deleted by index, and how the balance is split into tax to pay
 * and tax to refund. The list tests run the same operations on a plain vector of code and name
 * pairs and compare the two at the end. The last test checks that a name view kept past its
 * entry's deletion is reported under AddressSanitizer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/DeclClass.h"
#include "support/Sanitizers.h"

namespace {

// A malformed amount makes value() throw, so a typing slip in a table fails the test instead of
// passing as zero.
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
  EXPECT_TRUE(d.Incomes30.SourceName(0).empty());
  EXPECT_TRUE(fresh.Amount.IsZero() && fresh.Rate.IsZero() && fresh.TaxWithheld.IsZero() && fresh.TaxableAmount.IsZero());
  EXPECT_EQ(d.AddIncome30(), 1);
  EXPECT_EQ(d.AddIncome30(), 2);
  for (int i = 0; i < 3; ++i) d.Income30(i).Code = 100 + i;
  // Codes 100, 101, 102 become 101, 102: later entries move down one index. The put then
  // overwrites 102 with 7, and the second delete brings that 7, with its name, to index 0.
  d.DeleteIncome30(0);
  ASSERT_EQ(d.Income30Count(), 2);
  EXPECT_EQ(d.Income30(0).Code, 101);

  TPercent replacement;
  replacement.Code = 7;
  d.PutIncome30(1, replacement, "seven");
  EXPECT_EQ(d.Income30(1).Code, 7);
  d.DeleteIncome30(0);
  ASSERT_EQ(d.Income30Count(), 1);
  EXPECT_EQ(d.Income30(0).Code, 7);
  EXPECT_EQ(d.Incomes30.SourceName(0), "seven");

  EXPECT_EQ(d.AddIncomeSpecial(), 0);
  d.DeleteIncomeSpecial(0);
  EXPECT_EQ(d.IncomeSpecialCount(), 0);
  EXPECT_THROW(d.Income30(5), std::out_of_range);
  EXPECT_THROW(d.DeleteIncomeSpecial(0), std::out_of_range);
}

TEST(DeclClass, SettleBalance) {
  struct Case { const char *total, *paid, *pay, *refund; };
  // One of the two results is zero in each row: 1000 due against 1200.50 paid refunds 200.5, while
  // 1200 against 1000.25 leaves 199.75 to pay.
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
  // The difference, largest minus smallest, is 2^64 - 1 units and does not fit the signed type; a
  // wrapped result would be -1 and look like a refund.
  d.SettleBalance();
  EXPECT_EQ(d.TaxToPay.Units(), std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(d.TaxToRefund.IsZero());
}

}  // namespace

// The names of a list share one buffer: each entry keeps its own through
// deletes in the middle, names that grow and shrink, names taken from the
// list itself, and the buffer growing meanwhile.
TEST(IncomeList, SourceNamesStayWithTheirEntries) {
  TIncomeList list;
  std::vector<std::pair<std::int32_t, std::string>> expected;
  // The letter and the length both follow from the number: name(27, 27) is 27 times 'b', and
  // name(0, 0) is empty, so empty names are covered too.
  auto name = [](int i, int length) { return std::string(static_cast<std::size_t>(length), static_cast<char>('a' + i % 26)); };
  for (int i = 0; i < 300; ++i) {
    TPercent e;
    e.Code = i;
    list.Add(e, name(i, i % 40));
    expected.emplace_back(i, name(i, i % 40));
  }
  // The multipliers spread the indexes over the list without randomness, so a failure repeats
  // exactly. With 200 deletes and 20 adds, 300 entries end as 120 and the list never runs empty on
  // the way.
  for (int round = 0; round < 200; ++round) {
    const std::size_t at = static_cast<std::size_t>(round * 37) % list.size();
    list.Delete(at);
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    const std::size_t changed = static_cast<std::size_t>(round * 11) % list.size();
    list.SetSourceName(changed, name(round, round % 60));
    expected[changed].second = name(round, round % 60);
    // From the list itself, into a longer and a shorter place.
    const std::size_t from = static_cast<std::size_t>(round * 5) % list.size();
    const std::size_t to = static_cast<std::size_t>(round * 3) % list.size();
    list.SetSourceName(to, list.SourceName(from));
    expected[to].second = expected[from].second;
    if (round % 10 == 0) {
      TPercent e;
      e.Code = 1000 + round;
      list.Add(e, list.SourceName(from));
      expected.emplace_back(e.Code, expected[from].second);
    }
  }
  const TIncomeList copy = list;
  list.SetSourceName(0, "changed after the copy");
  expected[0].second = "changed after the copy";
  ASSERT_EQ(list.size(), expected.size());
  ASSERT_EQ(copy.size(), expected.size());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].Code, expected[i].first);
    EXPECT_EQ(list.SourceName(i), expected[i].second);
    EXPECT_EQ(copy[i].Code, expected[i].first);
    // Entry 0 is left out because expected[0] already holds the name given after the copy was
    // made.
    if (i > 0) {
      EXPECT_EQ(copy.SourceName(i), expected[i].second);
    }
    bytes += expected[i].second.size();
  }
  // Counts the bytes of names still in use; what deleted names left in the buffer must not be
  // included.
  EXPECT_EQ(list.SourceNameBytes(), bytes);
  EXPECT_THROW(list.SourceName(list.size()), std::out_of_range);
  EXPECT_THROW(list.Delete(list.size()), std::out_of_range);
  while (!list.empty()) list.Delete(list.size() / 2);
  EXPECT_EQ(list.SourceNameBytes(), 0u);
  list.Add({}, "again");
  EXPECT_EQ(list.SourceName(0), "again");
}


// A deleted name's bytes stay in the buffer; the sanitizer build still sees
// them read.
TEST(IncomeList, ANameReadAfterItsEntryWentIsCaughtByTheSanitizer) {
#ifndef TAVELIA_TEST_ASAN
  GTEST_SKIP() << "only AddressSanitizer sees it";
#else
  TIncomeList list;
  list.Add({}, "the first source name");
  list.Add({}, "the second");
  const std::string_view stale = list.SourceName(0);
  list.Delete(0);
  EXPECT_EQ(list.SourceName(0), "the second");
  // The statement runs in a child process, which has to die with this text in its output. The
  // volatile variable keeps the otherwise unused read from being optimised away.
  EXPECT_DEATH(
      {
        volatile char c = stale[3];
        (void)c;
      },
      "use-after-poison");
#endif
}
