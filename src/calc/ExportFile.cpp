#include "calc/ExportFile.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <system_error>

#include "calc/MyRound1.h"
#include "model/Codepage.h"
#include "storage/AtomicFile.h"
#include "storage/StorageErrors.h"

namespace {

// UTF-8 literal to 1251; every literal here is Russian or ASCII, so the
// conversion cannot fail.
std::string Cp(const char* utf8) { return codepage::Utf8ToCp1251(utf8).value(); }

// The keys and fixed lines of the file, in 1251, converted once.
struct TKeys {
  std::string IdFile = Cp("ИдФайл:");
  std::string InfType = Cp("ТипИнф:ОТЧЕТНОСТЬНП");
  std::string FormVersion = Cp("ВерсФорм:2.01");
  std::string Receiver = Cp("ИдПол:");
  std::string Program = Cp("ВерсПрог:Tavelia");
  std::string DocCount = Cp("КолДок:1");
  std::string SenderName = Cp("ФИООтпрФЛ:");
  std::string SenderPhone = Cp("ТелОтпр:");
  std::string IdDoc = Cp("ИдДок:");
  std::string DocDate = Cp("ДатаДок:");
  std::string Office = Cp("КодНО:");
  std::string Presented = Cp("ДокПредст:3");
  std::string Certificate = Cp("Свидетельство:,,");
  std::string Okved = Cp("ОКВЭД:");
  std::string Category = Cp("КатНП:");
  std::string FormCount = Cp("КолФОтч:1");
  std::string Name = Cp("ФИО:");
  std::string Inn = Cp("ИННФЛ:");
  std::string WorkPhone = Cp("ТелСлуж:");
  std::string HomePhone = Cp("ТелДом:");
  std::string BirthDate = Cp("ДатаРожд:");
  std::string BirthPlace = Cp("МестоРожд:");
  std::string Sex = Cp("Пол:");
  std::string Citizenship = Cp("Гражд:");
  std::string Document = Cp("УдЛичн:");
  std::string DocumentDate = Cp("ДатаУдЛичн:");
  std::string RussianAddress = Cp("АдрМЖ:643,");
  std::string ForeignAddress = Cp("АдрИн:");
  std::string FormSign = Cp("ПризФОтч:1");
  std::string Knd = Cp("КНД:1151021");
  std::string FormName = Cp("НаимФОтч:ДЕКЛАРАЦИЯ ПО НАЛОГУ НА ДОХОДЫ ФИЗИЧЕСКИХ ЛИЦ ЗА 200_ ГОД (ФОРМА 4-НДФЛ)");
  std::string FormVer = Cp("ВерФОтч:2.00000");
  std::string PeriodVersion = Cp("ПериодВерОтч:01.01.2003,");
  std::string PeriodSign = Cp("ПризПериодОтч:3");
  std::string PeriodStart = Cp("НачПериодОтч:01.01.2003");
  std::string PeriodEnd = Cp("КонПериодОтч:31.12.2003");
  std::string Units = Cp("ОКЕИ:383");
  std::string Variant = Cp("ВарФОтч:001");
  std::string LineCount = Cp("КолПокФОтч:");
  std::string Income30 = Cp("ДохНалНр:");
  std::string Total30 = Cp("ИтогоНр:");
  std::string IncomeSpecial = Cp("ДоходСт:");
  std::string Advance = Cp("НалогНр:");
  std::string TaxDue = Cp("НалПодлНр:");
  std::string TaxPaid = Cp("НалУплНр:");
  std::string Refund = Cp("НалВозврНр:");
  std::string ToPay = Cp("НалДоплНр:");
  std::string Expected = Cp("ДохПредпНр:");
};

const TKeys& Keys() {
  static const TKeys keys;
  return keys;
}

const std::string kBlockEnd = "###";
const std::string kDocMark = "@@@";
const std::string kFileEnd = "===";
const std::string kStars = "*********";

// Trimmed, commas to blanks, upper case.
void AppendText(std::string& out, std::string_view value) {
  // Each byte once through a table: upper case, and "," to a blank.
  static const std::array<char, 256> kTable = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      t[static_cast<std::size_t>(b)] = c == ',' ? ' ' : codepage::UpperCase1251(std::string_view(&c, 1))[0];
    }
    return t;
  }();
  std::size_t b = 0, e = value.size();
  while (b < e && static_cast<unsigned char>(value[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(value[e - 1]) <= ' ') --e;
  const std::size_t at = out.size();
  out.resize(at + (e - b));
  for (std::size_t i = b; i < e; ++i) out[at + i - b] = kTable[static_cast<unsigned char>(value[i])];
}

std::string Text(const std::string& value) {
  std::string t;
  AppendText(t, value);
  return t;
}

void AppendPlain(std::string& out, Money amount) {
  char buf[Money::kMaxTextSize];
  out.append(buf, amount.ToChars(buf));
}

// PLAIN passed through TwoDecimals, appended.
void AppendSum2(std::string& out, Money amount) {
  char buf[Money::kMaxTextSize + 3];
  std::size_t n = amount.ToChars(buf);
  const std::string_view text(buf, n);
  const auto point = text.find('.');
  if (point == std::string_view::npos) {
    std::memcpy(buf + n, ".00", 3);
    n += 3;
  } else if (n - point - 1 == 1) {
    buf[n++] = '0';
  }
  out.append(buf, n);
}

std::string Plain(Money amount) { return amount.ToString(); }

std::string Sum2(Money amount) {
  std::string t;
  AppendSum2(t, amount);
  return t;
}

void AppendNumber(std::string& out, std::int32_t v) {
  char buf[12];
  out.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

std::string FullName(const TPersonInfo& info) {
  // Without a patronymic the name ends in its comma: "ИВАНОВ,ИВАН,".
  return Text(info.Surname) + "," + Text(info.FirstName) + "," + Text(info.Patronymic);
}

std::string Inn12(const TPersonInfo& info) {
  std::string inn = codepage::Trim(info.INN);
  return inn.empty() ? "000000000000" : inn;
}

std::string Phone(const TPersonPhone& phone) { return phone.PhoneCode + phone.PhoneNumber; }

std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

std::string FourDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", value);
  return buf;
}


}  // namespace

void CommasToSpaces(std::string& text) {
  for (char& c : text)
    if (c == ',') c = ' ';
}

void TwoDecimals(std::string& text) {
  for (char& c : text)
    if (c == ',') c = '.';
  auto point = text.find('.');
  if (point == std::string::npos) text += ".00";
  else if (text.size() - point - 1 == 1) text += "0";
}

namespace {

// The lines of the file, one after the other in one text (Windows-1251, each
// line ended by CR LF), as they are made: a file of 65 535 incomes has twice
// as many lines.
class TExportText {
public:
  explicit TExportText(std::size_t expected) { text_.reserve(expected); }

  // The line being made is appended to Line(); Add ends it.
  std::string& Line() { return text_; }
  void Add() {
    // A line break inside a value (only a crafted declaration file has one)
    // would split its line and could smuggle in keys of its own.
    for (std::size_t i = start_; i < text_.size(); ++i)
      if (static_cast<unsigned char>(text_[i]) < ' ') text_[i] = ' ';
    // The report's own lines: from "ПризФОтч:1" on, block ends left out.
    if (counting_ && text_.compare(start_, std::string::npos, kBlockEnd) != 0) ++counted_;
    text_ += "\r\n";
    start_ = text_.size();
  }
  void Add(std::string_view line) {
    text_ += line;
    Add();
  }
  void StartCounting() { counting_ = true; }
  // The line that gets the count: it is written once everything is counted.
  void AddCountLine(const std::string& key) {
    Add(key);
    countAt_ = text_.size() - 2;
  }
  // The whole text, the count in place; neither the document end nor the
  // file end counts.
  std::string Finish() {
    text_.insert(countAt_, std::to_string(counted_ - 2));
    return std::move(text_);
  }

private:
  std::string text_;
  std::size_t start_ = 0;
  bool counting_ = false;
  long counted_ = 0;
  std::size_t countAt_ = 0;
};

// The whole file's text in Windows-1251. Uses the stored totals.
std::string ExportText(const TDeclClass& decl, const TDateTime& now) {
  const TKeys& k = Keys();
  const TPerson& p = decl.Person;
  const std::string inn12 = Inn12(p.Info);
  const std::string name = FullName(p.Info);
  const std::string workPhone = Phone(p.WorkPhone);
  const bool noInn = codepage::Trim(p.Info.INN).empty();

  // About a line and a block end of some 70 bytes for each income.
  std::size_t expected = 4096;
  for (const TIncomeList* list : {&decl.Incomes30, &decl.IncomesSpecial})
    expected += list->SourceNameBytes() + 80 * list->size();
  TExportText out(expected);
  auto add = [&](const std::string& line) { out.Add(line); };

  add(k.IdFile + inn12 + kStars + "2003" + TwoDigits(now.Date.Month) + TwoDigits(now.Date.Day) +
      TwoDigits(now.Hour) + TwoDigits(now.Minute) + TwoDigits(now.Second));
  add(k.InfType);
  add(k.FormVersion);
  add(k.Receiver + decl.InspectionCode);
  add(k.Program);
  add(k.DocCount);
  add(kBlockEnd);
  add(k.SenderName + name);
  add(k.SenderPhone + workPhone);
  add(kBlockEnd);
  add(kDocMark);
  add(k.IdDoc + inn12 + kStars + FourDigits(now.Date.Year) + "00000001");
  add(k.DocDate + FormatDate(now.Date));
  add(k.Office + decl.InspectionCode);
  add(k.Presented);
  add(k.Certificate);
  add(k.Okved);
  add(k.Category);
  add(k.FormCount);
  add(kBlockEnd);
  add(k.Name + name);
  add(k.Inn + p.Info.INN);
  const std::string workPhoneLine = k.WorkPhone + workPhone;
  add(workPhoneLine);
  if (codepage::Trim(workPhoneLine) == k.WorkPhone) add(k.HomePhone + Phone(p.HomePhone));
  if (noInn) {
    const TPersonAddress& a = p.Address;
    add(k.BirthDate + p.Info.BirthDate);
    add(k.BirthPlace);
    add(k.Sex);
    add(k.Citizenship);
    add(k.Document + p.Doc.DocCode + "," + p.Doc.DocSeriesNumber);
    add(k.DocumentDate + p.Doc.DocIssueDate);
    add(k.RussianAddress + codepage::UpperCase1251(codepage::Trim(a.PostIndex)) + "," + a.RegionCode + "," +
        Text(a.District) + "," + Text(a.City) + "," + Text(a.Settlement) + "," + Text(a.Street) + "," +
        Text(a.House) + "," + Text(a.Building) + "," + Text(a.Flat));
    add(k.ForeignAddress + codepage::UpperCase1251(a.ForeignAddress));
  }
  add(kBlockEnd);

  out.StartCounting();
  add(k.FormSign);
  add(k.Knd);
  add(k.FormName);
  add(k.FormVer);
  add(k.PeriodVersion);
  add(k.PeriodSign);
  add(k.PeriodStart);
  add(k.PeriodEnd);
  add(k.Units);
  add(k.Variant);
  out.AddCountLine(k.LineCount);
  add(kBlockEnd);

  // Each income line is made in place: there may be tens of thousands.
  auto incomeLine = [&](const std::string& key, const TIncomeList& list, std::size_t i, bool withRate) {
    const TPercent& income = list[i];
    std::string& line = out.Line();
    line += key;
    AppendText(line, list.SourceName(i));
    line += ',';
    AppendNumber(line, income.Code);
    line += ',';
    AppendSum2(line, income.Amount);
    line += ',';
    if (withRate) {
      AppendPlain(line, income.Rate);
      line += ',';
    }
    AppendPlain(line, income.TaxWithheld);
    out.Add();
    out.Add(kBlockEnd);
  };
  for (std::size_t i = 0; i < decl.Incomes30.size(); ++i) incomeLine(k.Income30, decl.Incomes30, i, false);
  if (!decl.Incomes30.empty()) {
    const TIncome30Totals totals = Income30Totals(decl);
    add(k.Total30 + Sum2(totals.AmountSum) + "," + Plain(totals.TaxWithheldSum));
    add(kBlockEnd);
  }
  for (std::size_t i = 0; i < decl.IncomesSpecial.size(); ++i) incomeLine(k.IncomeSpecial, decl.IncomesSpecial, i, true);
  if (Plain(decl.AdvanceTax) != "0") add(k.Advance + Plain(decl.AdvanceTax));
  add(k.TaxDue + Plain(decl.TaxTotal));
  add(k.TaxPaid + Plain(decl.TaxPaidTotal));
  if (!decl.TaxToRefund.IsZero()) add(k.Refund + Plain(decl.TaxToRefund));
  if (!decl.TaxToPay.IsZero()) add(k.ToPay + Plain(decl.TaxToPay));
  if (Plain(decl.ExpectedIncome) != "0") add(k.Expected + Sum2(decl.ExpectedIncome));
  add(kBlockEnd);
  add(kDocMark);
  add(kFileEnd);
  return out.Finish();
}

}  // namespace

std::vector<std::string> BuildExportLines(const TDeclClass& decl, const TDateTime& now) {
  const std::string text = ExportText(decl, now);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.emplace_back(text, at, end - at);
    at = end + 2;
  }
  return lines;
}

std::string ExportFileName(const TDeclClass& decl) {
  // Only digits may come from the INN: a crafted number must not reach the path.
  std::string part = "00000";
  const std::string& inn = decl.Person.Info.INN;
  if (inn.size() >= 9 && inn.substr(4, 5).find_first_not_of("0123456789") == std::string::npos)
    part = inn.substr(4, 5);
  return "O" + part + "02.001";
}

std::string WriteExportFile(const TDeclClass& decl, const std::string& folder, const TDateTime& now) {
  // Line ends are the same bytes in both code pages.
  std::string bytes = ExportText(decl, now);
  codepage::Cp1251ToCp866InPlace(bytes);
  std::string path = ExportFileName(decl);
  if (!folder.empty()) path = (folder.back() == '/' ? folder : folder + "/") + path;
  try {
    WriteFileAtomically(path, bytes);
  } catch (const std::system_error& e) {
    throw EExportWrite("Не удалось записать файл " + path + ": " + WriteFailureReason(e));
  }
  return path;
}
