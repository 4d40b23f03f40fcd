/*
 * Tests a taxpayer's record and turns each failed test into a line of Russian text. RunTests holds
 * the one ordered list of tests and hands findings to a callback: RunCheck lets it run to the end
 * and collects the lines, while NeedsCheck stops it at the first finding. RunCheckCommand stores
 * the outcome in the declaration and then computes the totals, which can still withdraw a pass.
 */
#include "calc/DeclCheck.h"

#include <charconv>
#include <optional>

#include "calc/Check.h"
#include "calc/MyRound1.h"
#include "model/Codepage.h"

namespace {

constexpr const char* kHeadingPassed = "Ошибок не обнаружено";
constexpr const char* kHeadingFailed = "Отсутствуют значения следующих обязательных полей:";

// The findings, in the order the window lists them.
enum class TFinding {
  // The listing order comes from the calls in RunTests, not from these values; a new finding needs
  // a test there and a text in FindingText.
  InnLength,
  InnCheckDigit,
  Surname,
  FirstName,
  DocSeriesNumber,
  BirthDate,
  IssueDate,
  Age,
  IssuedInFuture,
  IssuedBeforeBirth,
  ForeignAddress,
  PostIndex,
  DocType,
  DocSeriesIncomplete,
};

const char* FindingText(TFinding f) {
  switch (f) {
    case TFinding::InnLength: return "ИНН физического лица должен состоять из 12 символов";
    case TFinding::InnCheckDigit: return "ИНН введен с ошибкой";
    case TFinding::Surname: return "Фамилия";
    case TFinding::FirstName: return "Имя";
    case TFinding::DocSeriesNumber: return "Серия и(или) Номер документа";
    case TFinding::BirthDate: return "Дата рождения введена с ошибкой";
    case TFinding::IssueDate: return "Дата выдачи документа введена с ошибкой";
    case TFinding::Age: return "Ваш возраст не реален!";
    case TFinding::IssuedInFuture: return "Документ не может быть выдан в БУДУЩЕМ!";
    case TFinding::IssuedBeforeBirth: return "Документ не может быть выдан ДО рождения";
    case TFinding::ForeignAddress: return "Адрес зарубежом";
    case TFinding::PostIndex: return "Почтовый индекс введен неверно";
    case TFinding::DocType: return "Код и Тип документа";
    case TFinding::DocSeriesIncomplete: return "Не до конца введены серия и номер документа";
  }
  return "";
}

// The document code as a number ("01" is 1); a code that is not a plain
// number is none of the listed codes, so no series-and-number rule applies.
std::optional<long> DocCodeNumber(const std::string& code) {
  std::string text = codepage::Trim(code);
  // The digit test also keeps out a minus sign, which from_chars would accept.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  long value = 0;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

bool SeriesNumberComplete(const std::string& docCode, const std::string& s) {
  auto code = DocCodeNumber(docCode);
  if (!code) return true;
  switch (*code) {
    case 1:
    case 3: {
      auto dash = s.find('-');
      // At least nine characters must follow the first dash: "IV-AB 123456" has size 12 and its
      // dash at 2, so 12 - 2 - 1 = 9 is enough.
      return dash != std::string::npos && s.size() - dash - 1 >= 9;
    }
    case 2:
    case 4:
    case 6:
    case 7:
    case 26:
    case 27:
      return s.size() >= 9;
    case 9:
    case 22:
      return s.size() >= 10;
    case 21:
      return s.size() >= 12;
    default:
      return true;
  }
}

// Runs the tests in order and hands each finding to report; stops early when
// report returns false.
template <class Report>
void RunTests(const TDeclClass& decl, const TDate& today, Report report) {
  const TPerson& p = decl.Person;
  // True means go on: a test that does not fire skips report, and one that fires passes on
  // report's answer.
  auto fire = [&](bool condition, TFinding f) { return !condition || report(f); };

  // An empty INN gives 1, which neither test below looks for, so it brings no finding.
  const std::uint16_t inn = CheckINN(p.Info.INN, 2);
  if (!fire(inn == 4, TFinding::InnLength)) return;
  if (!fire(inn == 5, TFinding::InnCheckDigit)) return;
  if (!fire(p.Info.Surname.empty(), TFinding::Surname)) return;
  if (!fire(p.Info.FirstName.empty(), TFinding::FirstName)) return;
  if (!fire(p.Doc.DocSeriesNumber.empty(), TFinding::DocSeriesNumber)) return;

  // An unreadable date stays empty, and the guards below then skip the comparisons that need it,
  // so it is reported once and not again as a wrong age or order.
  const std::optional<TDate> born = ParseDate(p.Info.BirthDate);
  const std::optional<TDate> issued = ParseDate(p.Doc.DocIssueDate);
  if (!fire(!born, TFinding::BirthDate)) return;
  if (!fire(!issued, TFinding::IssueDate)) return;

  // Both limits are themselves allowed: 1 January 1996 passes, the next day fires.
  constexpr TDate kLatestBirth{1996, 1, 1};
  constexpr TDate kEarliestBirth{1899, 1, 1};
  if (!fire(born && (*born > kLatestBirth || *born < kEarliestBirth), TFinding::Age)) return;
  if (!fire(issued && *issued > today, TFinding::IssuedInFuture)) return;
  if (!fire(born && issued && *issued < *born, TFinding::IssuedBeforeBirth)) return;

  if (!fire(p.Address.ForeignAddress.empty(), TFinding::ForeignAddress)) return;
  const std::size_t post = p.Address.PostIndex.size();
  // An empty index is accepted; one to five characters fire.
  if (!fire(post >= 1 && post <= 5, TFinding::PostIndex)) return;
  if (!fire(p.Doc.DocName.empty(), TFinding::DocType)) return;
  // A missing document name has just been reported, so the series is not judged on top of it.
  fire(!p.Doc.DocName.empty() && !SeriesNumberComplete(p.Doc.DocCode, p.Doc.DocSeriesNumber),
       TFinding::DocSeriesIncomplete);
}

}  // namespace

TCheckResult RunCheck(const TDeclClass& decl, const TDate& today) {
  TCheckResult result;
  result.Lines.emplace_back();  // the heading, set below
  RunTests(decl, today, [&](TFinding f) {
    result.Lines.emplace_back(FindingText(f));
    return true;
  });
  result.Passed = result.Lines.size() == 1;
  result.Lines.front() = result.Passed ? kHeadingPassed : kHeadingFailed;
  return result;
}

bool NeedsCheck(const TDeclClass& decl, const TDate& today) {
  bool found = false;
  RunTests(decl, today, [&](TFinding) {
    found = true;
    return false;
  });
  return found;
}

TCheckCommandResult RunCheckCommand(TDeclClass& decl, const TDate& today) {
  TCheckCommandResult result;
  result.Check = RunCheck(decl, today);
  // Must come before ComputeTotals, which clears the flag when the totals are out of range; set
  // afterwards, it could turn that false back into true.
  decl.CheckPassed = result.Check.Passed;
  result.Overflow = !ComputeTotals(decl);
  return result;
}
