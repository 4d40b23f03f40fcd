/*
 * Tests the check of a declaration before export, with a fixed date as today. The table cases
 * start from a complete declaration, apply one change to its person and compare the whole list of
 * lines, so an extra finding fails a case just as a missing one does. RunCheck only reports, and
 * NeedsCheck gives the opposite of its verdict as a bool. RunCheckCommand also stores the verdict
 * in the declaration and computes the tax totals, so its tests look at the declaration as well as
 * at the result.
 */
#include "calc/DeclCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "calc/check_export/Fixtures.h"

using fixtures::Cp;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The age and issue-date limits in the table are counted from this day. Changing it moves the
// boundary rows, such as 15.06.2004 accepted and 16.06.2004 in the future.
const TDate kToday{2004, 6, 15};

// This line stands alone in a passing result. A failing result starts with kFailed instead, and
// the findings follow it.
constexpr const char* kPassed = "Ошибок не обнаружено";
constexpr const char* kFailed = "Отсутствуют значения следующих обязательных полей:";
constexpr const char* kInnLength = "ИНН физического лица должен состоять из 12 символов";
constexpr const char* kInnDigit = "ИНН введен с ошибкой";
constexpr const char* kSurname = "Фамилия";
constexpr const char* kFirstName = "Имя";
constexpr const char* kSeries = "Серия и(или) Номер документа";
constexpr const char* kBirth = "Дата рождения введена с ошибкой";
constexpr const char* kIssue = "Дата выдачи документа введена с ошибкой";
constexpr const char* kAge = "Ваш возраст не реален!";
constexpr const char* kFuture = "Документ не может быть выдан в БУДУЩЕМ!";
constexpr const char* kBeforeBirth = "Документ не может быть выдан ДО рождения";
constexpr const char* kForeign = "Адрес зарубежом";
constexpr const char* kPost = "Почтовый индекс введен неверно";
constexpr const char* kDocType = "Код и Тип документа";
constexpr const char* kIncomplete = "Не до конца введены серия и номер документа";

// An empty INN and the untouched postcode are not reported. The series is listed as missing but
// not as incomplete, because the length rule is skipped while the document has no name.
TEST(DeclCheck, UntouchedDeclarationListsTheSevenMissingFieldsInOrder) {
  TDeclClass d;
  TCheckResult r = RunCheck(d, kToday);
  EXPECT_FALSE(r.Passed);
  EXPECT_THAT(r.Lines, ElementsAre(kFailed, kSurname, kFirstName, kSeries, kBirth, kIssue, kForeign, kDocType));
}

TEST(DeclCheck, CompleteDeclarationPasses) {
  TDeclClass d;
  fixtures::FillComplete(d);
  TCheckResult r = RunCheck(d, kToday);
  EXPECT_TRUE(r.Passed);
  EXPECT_THAT(r.Lines, ElementsAre(kPassed));
}

// One change to the complete record and the findings it must give.
struct TCase {
  const char* Name;
  std::function<void(TPerson&)> Change;
  // Findings in the order the check must report them, without the heading. An empty list means
  // that the change keeps the declaration valid.
  std::vector<std::string> Findings;
};

// GoogleTest finds this overload by its name and uses it in failure messages. Without it a case
// would be printed as raw bytes, since a std::function has no readable form.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

// Boundary rows come in pairs, one on each side of a limit: a birth on 01.01.1996 passes and on
// 02.01.1996 fails, a birth on 01.01.1899 passes and on 31.12.1898 fails. When a limit changes,
// both rows of its pair have to move.
std::vector<TCase> Cases() {
  return {
      // INN
      {"inn_empty_passes", [](TPerson& p) { p.Info.INN = ""; }, {}},
      {"inn_valid", [](TPerson& p) { p.Info.INN = "123456789047"; }, {}},
      {"inn_ten_digits", [](TPerson& p) { p.Info.INN = "1234567890"; }, {kInnLength}},
      {"inn_wrong_check_digit", [](TPerson& p) { p.Info.INN = "123456789048"; }, {kInnDigit}},
      // Names: blanks are not empty
      {"surname_empty", [](TPerson& p) { p.Info.Surname = ""; }, {kSurname}},
      {"surname_blanks_not_empty", [](TPerson& p) { p.Info.Surname = "   "; }, {}},
      {"first_name_empty", [](TPerson& p) { p.Info.FirstName = ""; }, {kFirstName}},
      {"patronymic_optional", [](TPerson& p) { p.Info.Patronymic = ""; }, {}},
      // Age boundaries
      {"born_1996_01_01", [](TPerson& p) { p.Info.BirthDate = "01.01.1996"; }, {}},
      {"born_1996_01_02", [](TPerson& p) { p.Info.BirthDate = "02.01.1996"; }, {kAge}},
      {"born_1899_01_01", [](TPerson& p) { p.Info.BirthDate = "01.01.1899"; }, {}},
      {"born_1898_12_31", [](TPerson& p) { p.Info.BirthDate = "31.12.1898"; }, {kAge}},
      // Invalid birth dates: neither the age test nor the before-birth test runs.
      {"born_empty_mask", [](TPerson& p) { p.Info.BirthDate = "  .  .    "; }, {kBirth}},
      {"born_empty", [](TPerson& p) { p.Info.BirthDate = ""; }, {kBirth}},
      {"born_not_strict", [](TPerson& p) { p.Info.BirthDate = "1.1.1970"; }, {kBirth}},
      {"born_impossible_day_late", [](TPerson& p) { p.Info.BirthDate = "31.02.2010"; }, {kBirth}},
      {"born_29_02_non_leap", [](TPerson& p) { p.Info.BirthDate = "29.02.1971"; }, {kBirth}},
      {"born_29_02_leap", [](TPerson& p) { p.Info.BirthDate = "29.02.1972"; }, {}},
      // Issue date boundaries against today 15.06.2004
      {"issued_today", [](TPerson& p) { p.Doc.DocIssueDate = "15.06.2004"; }, {}},
      {"issued_tomorrow", [](TPerson& p) { p.Doc.DocIssueDate = "16.06.2004"; }, {kFuture}},
      {"issued_next_year", [](TPerson& p) { p.Doc.DocIssueDate = "01.01.2005"; }, {kFuture}},
      {"issued_on_birthday", [](TPerson& p) { p.Doc.DocIssueDate = "15.03.1970"; }, {}},
      {"issued_day_before_birth", [](TPerson& p) { p.Doc.DocIssueDate = "14.03.1970"; }, {kBeforeBirth}},
      {"issued_empty_mask", [](TPerson& p) { p.Doc.DocIssueDate = "  .  .    "; }, {kIssue}},
      {"issued_month_13", [](TPerson& p) { p.Doc.DocIssueDate = "01.13.2000"; }, {kIssue}},
      {"both_dates_invalid",
       [](TPerson& p) {
         // Each invalid date gives its own finding. The comparisons with today and with the birth
         // date need valid dates, so they add nothing here.
         p.Info.BirthDate = "00.00.0000";
         p.Doc.DocIssueDate = "32.01.2000";
       },
       {kBirth, kIssue}},
      {"age_and_future_together",
       [](TPerson& p) {
         // The person is four years old on the test day and the document is dated after it. The
         // document is still later than the birth, so only two findings come.
         p.Info.BirthDate = "01.01.2000";
         p.Doc.DocIssueDate = "01.01.2005";
       },
       {kAge, kFuture}},
      // Address abroad and postcode
      {"foreign_address_empty", [](TPerson& p) { p.Address.ForeignAddress = ""; }, {kForeign}},
      {"foreign_address_blank_not_empty", [](TPerson& p) { p.Address.ForeignAddress = " "; }, {}},
      {"postcode_one", [](TPerson& p) { p.Address.PostIndex = "1"; }, {kPost}},
      {"postcode_five", [](TPerson& p) { p.Address.PostIndex = "12345"; }, {kPost}},
      {"postcode_six", [](TPerson& p) { p.Address.PostIndex = "123456"; }, {}},
      {"postcode_seven", [](TPerson& p) { p.Address.PostIndex = "1234567"; }, {}},
      {"postcode_blanks_count", [](TPerson& p) { p.Address.PostIndex = "     "; }, {kPost}},
      // Document type and series-and-number rule
      {"doc_name_empty_no_series_test",
       [](TPerson& p) {
         // A series of one character would be too short for code 21, yet only the missing document
         // type is reported: the empty name switches the length rule off.
         p.Doc.DocName = "";
         p.Doc.DocSeriesNumber = "1";
       },
       {kDocType}},
      {"series_empty_code_21", [](TPerson& p) { p.Doc.DocSeriesNumber = ""; }, {kSeries, kIncomplete}},
      {"code_21_eleven", [](TPerson& p) { p.Doc.DocSeriesNumber = "45 03 12345"; }, {kIncomplete}},
      {"code_21_twelve", [](TPerson& p) { p.Doc.DocSeriesNumber = "45 03 123456"; }, {}},
      {"code_01_without_dash",
       [](TPerson& p) {
         // The text has 12 characters in all but no dash. For this code only what follows a dash
         // counts, so the total length does not help.
         p.Doc.DocCode = "01";
         p.Doc.DocSeriesNumber = Cp("IVАБ 1234567");
       },
       {kIncomplete}},
      {"code_01_eight_after_dash",
       [](TPerson& p) {
         // Two letters and six digits make 8 after the dash, one short of the 9 needed. Cp matters
         // here: as UTF-8 the two Cyrillic letters would take four bytes and the count would reach
         // 10.
         p.Doc.DocCode = "01";
         p.Doc.DocSeriesNumber = Cp("IV-АБ123456");
       },
       {kIncomplete}},
      {"code_01_nine_after_dash",
       [](TPerson& p) {
         // The blank counts too: two letters, a blank and six digits make exactly 9.
         p.Doc.DocCode = "01";
         p.Doc.DocSeriesNumber = Cp("IV-АБ 123456");
       },
       {}},
      {"code_03_counts_after_first_dash",
       [](TPerson& p) {
         // Counting starts after the first dash, where "1234567-9" has 9 characters. Counted from
         // the last dash there would be only one.
         p.Doc.DocCode = "03";
         p.Doc.DocSeriesNumber = "I-1234567-9";
       },
       {}},
      {"code_1_without_leading_zero",
       [](TPerson& p) {
         // The code is read as a number, so "1" falls under the same dash rule as "01". Nine
         // characters without a dash are therefore incomplete.
         p.Doc.DocCode = "1";
         p.Doc.DocSeriesNumber = "123456789";
       },
       {kIncomplete}},
      {"code_02_eight",
       [](TPerson& p) {
         // Eight characters with the blank included, one below the limit that the next row meets.
         p.Doc.DocCode = "02";
         p.Doc.DocSeriesNumber = "12 12345";
       },
       {kIncomplete}},
      {"code_02_nine",
       [](TPerson& p) {
         p.Doc.DocCode = "02";
         p.Doc.DocSeriesNumber = "12 123456";
       },
       {}},
      {"code_27_eight",
       [](TPerson& p) {
         p.Doc.DocCode = "27";
         p.Doc.DocSeriesNumber = "12345678";
       },
       {kIncomplete}},
      {"code_09_nine",
       [](TPerson& p) {
         // Nine characters are enough for code 02 but not for this one, so the two codes must not
         // share a limit.
         p.Doc.DocCode = "09";
         p.Doc.DocSeriesNumber = "123456789";
       },
       {kIncomplete}},
      {"code_22_ten",
       [](TPerson& p) {
         p.Doc.DocCode = "22";
         p.Doc.DocSeriesNumber = "1234567890";
       },
       {}},
      {"code_10_any_text",
       [](TPerson& p) {
         // This code has no length rule, so one character is enough. An empty series is a separate
         // finding and is not covered by this row.
         p.Doc.DocCode = "10";
         p.Doc.DocSeriesNumber = "x";
       },
       {}},
      {"code_91_any_text",
       [](TPerson& p) {
         p.Doc.DocCode = "91";
         p.Doc.DocSeriesNumber = "x";
       },
       {}},
      {"code_not_a_number_any_text",
       [](TPerson& p) {
         // The leading 2 must not be taken as the code. Text that is not wholly a number selects
         // no length rule.
         p.Doc.DocCode = "2x";
         p.Doc.DocSeriesNumber = "x";
       },
       {}},
      {"code_empty_any_text",
       [](TPerson& p) {
         // Only the code is cleared and the document name stays, so the type does not count as
         // missing and no length rule applies.
         p.Doc.DocCode = "";
         p.Doc.DocSeriesNumber = "x";
       },
       {}},
  };
}

class DeclCheckCases : public ::testing::TestWithParam<TCase> {};

TEST_P(DeclCheckCases, GivesItsFindingsUnderTheHeading) {
  TDeclClass d;
  fixtures::FillComplete(d);
  GetParam().Change(d.Person);
  TCheckResult r = RunCheck(d, kToday);

  // The heading depends only on whether findings are expected, which ties the first line of the
  // result to its Passed flag.
  std::vector<std::string> expected{GetParam().Findings.empty() ? kPassed : kFailed};
  expected.insert(expected.end(), GetParam().Findings.begin(), GetParam().Findings.end());
  EXPECT_THAT(r.Lines, ElementsAreArray(expected));
  EXPECT_EQ(r.Passed, GetParam().Findings.empty());
  EXPECT_EQ(NeedsCheck(d, kToday), !GetParam().Findings.empty());
}

// The case name becomes part of the test name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DeclCheckCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DeclCheck, NeedsCheckOnUntouchedAndCompleteDeclarations) {
  TDeclClass untouched;
  EXPECT_TRUE(NeedsCheck(untouched, kToday));
  TDeclClass complete;
  fixtures::FillComplete(complete);
  EXPECT_FALSE(NeedsCheck(complete, kToday));
}

TEST(DeclCheck, RunCheckChangesNothing) {
  TDeclClass d;
  fixtures::FillComplete(d);
  // The declaration would pass, so a RunCheck that stored its verdict would turn this flag to true
  // and be noticed below.
  d.CheckPassed = false;
  RunCheck(d, kToday);
  NeedsCheck(d, kToday);
  EXPECT_FALSE(d.CheckPassed);
  EXPECT_TRUE(d.TaxTotal.IsZero());
}

TEST(DeclCheckCommand, SetsCheckPassedAndComputesTotals) {
  TDeclClass d;
  fixtures::FillComplete(d);
  // 30 % of 1000 roubles is 300. Nothing was withheld or paid in advance, so the whole 300 is
  // still to pay.
  TPercent& income = d.Income30(d.AddIncome30());
  income.Rate = Money::FromRoubles(30);
  income.TaxableAmount = Money::FromRoubles(1000);
  income.Amount = Money::FromRoubles(1000);

  TCheckCommandResult r = RunCheckCommand(d, kToday);
  EXPECT_THAT(r.Check.Lines, ElementsAre(kPassed));
  EXPECT_TRUE(d.CheckPassed);
  EXPECT_FALSE(r.Overflow);
  EXPECT_EQ(d.TaxTotal, Money::FromRoubles(300));
  EXPECT_EQ(d.TaxToPay, Money::FromRoubles(300));
}

TEST(DeclCheckCommand, FailedCheckClearsCheckPassedAndStillComputes) {
  TDeclClass d;
  // The flag starts as true so that the test can see the failed check clear it. With no income
  // there is no tax, and the advance of 500 comes back in full as a refund.
  d.CheckPassed = true;
  d.AdvanceTax = Money::FromRoubles(500);
  TCheckCommandResult r = RunCheckCommand(d, kToday);
  EXPECT_FALSE(r.Check.Passed);
  EXPECT_FALSE(d.CheckPassed);
  EXPECT_FALSE(r.Overflow);
  EXPECT_EQ(d.TaxToRefund, Money::FromRoubles(500));
}

TEST(DeclCheckCommand, OverflowAfterAPassingCheck) {
  TDeclClass d;
  fixtures::FillComplete(d);
  d.AdvanceTax = Money::FromRoubles(1'000'000'000'000);  // one rouble beyond twelve digits

  TCheckCommandResult r = RunCheckCommand(d, kToday);
  EXPECT_THAT(r.Check.Lines, ElementsAre(kPassed));
  EXPECT_TRUE(r.Check.Passed);
  EXPECT_TRUE(r.Overflow);
  // The two verdicts differ here: the check itself passed, but totals that overflow must not leave
  // the declaration marked as checked.
  EXPECT_FALSE(d.CheckPassed);
}

}  // namespace
