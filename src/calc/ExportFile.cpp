#include "calc/ExportFile.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>

#include "calc/MyRound1.h"
#include "model/Codepage.h"
#include "storage/AtomicFile.h"
#include "storage/StorageErrors.h"

namespace {

// The keys and fixed lines of the file in one code page, converted once.
struct TKeys {
  explicit TKeys(bool oem) : Oem(oem) {}
  bool Oem;
  std::string K(const char* utf8) const {
    std::string t = codepage::Utf8ToCp1251(utf8).value();
    return Oem ? codepage::Cp1251ToCp866(t) : t;
  }
  std::string IdFile = K("ИдФайл:");
  std::string InfType = K("ТипИнф:ОТЧЕТНОСТЬНП");
  std::string FormVersion = K("ВерсФорм:2.01");
  std::string Receiver = K("ИдПол:");
  std::string Program = K("ВерсПрог:Tavelia");
  std::string DocCount = K("КолДок:1");
  std::string SenderName = K("ФИООтпрФЛ:");
  std::string SenderPhone = K("ТелОтпр:");
  std::string IdDoc = K("ИдДок:");
  std::string DocDate = K("ДатаДок:");
  std::string Office = K("КодНО:");
  std::string Presented = K("ДокПредст:3");
  std::string Certificate = K("Свидетельство:,,");
  std::string Okved = K("ОКВЭД:");
  std::string Category = K("КатНП:");
  std::string FormCount = K("КолФОтч:1");
  std::string Name = K("ФИО:");
  std::string Inn = K("ИННФЛ:");
  std::string WorkPhone = K("ТелСлуж:");
  std::string HomePhone = K("ТелДом:");
  std::string BirthDate = K("ДатаРожд:");
  std::string BirthPlace = K("МестоРожд:");
  std::string Sex = K("Пол:");
  std::string Citizenship = K("Гражд:");
  std::string Document = K("УдЛичн:");
  std::string DocumentDate = K("ДатаУдЛичн:");
  std::string RussianAddress = K("АдрМЖ:643,");
  std::string ForeignAddress = K("АдрИн:");
  std::string FormSign = K("ПризФОтч:1");
  std::string Knd = K("КНД:1151021");
  std::string FormName = K("НаимФОтч:ДЕКЛАРАЦИЯ ПО НАЛОГУ НА ДОХОДЫ ФИЗИЧЕСКИХ ЛИЦ ЗА 200_ ГОД (ФОРМА 4-НДФЛ)");
  std::string FormVer = K("ВерФОтч:2.00000");
  std::string PeriodVersion = K("ПериодВерОтч:01.01.2003,");
  std::string PeriodSign = K("ПризПериодОтч:3");
  std::string PeriodStart = K("НачПериодОтч:01.01.2003");
  std::string PeriodEnd = K("КонПериодОтч:31.12.2003");
  std::string Units = K("ОКЕИ:383");
  std::string Variant = K("ВарФОтч:001");
  std::string LineCount = K("КолПокФОтч:");
  std::string Income30 = K("ДохНалНр:");
  std::string Total30 = K("ИтогоНр:");
  std::string IncomeSpecial = K("ДоходСт:");
  std::string Advance = K("НалогНр:");
  std::string TaxDue = K("НалПодлНр:");
  std::string TaxPaid = K("НалУплНр:");
  std::string Refund = K("НалВозврНр:");
  std::string ToPay = K("НалДоплНр:");
  std::string Expected = K("ДохПредпНр:");
};


using TTable = std::array<char, 256>;

// One code page of the text: its keys, and the tables that take a byte of
// the declaration (Windows-1251) straight to the byte of the text. Every
// table also turns control characters into blanks: a line break inside a
// value (only a crafted declaration file has one) would split its line and
// could smuggle in keys of its own.
struct TCodePage {
  TKeys Keys;
  TTable Stored{};  // a value as stored
  TTable Upper{};   // upper-cased
  TTable Text{};    // TEXT: upper-cased, "," to a blank
  // Printable ASCII maps to itself in Stored: then eight such bytes at a
  // time need no table.
  bool AsciiSame = true;

  explicit TCodePage(bool oem) : Keys(oem) {
    for (int b = 0; b < 256; ++b) {
      const char c = b < ' ' ? ' ' : static_cast<char>(b);
      const char upper = codepage::UpperCase1251(std::string_view(&c, 1))[0];
      auto out = [&](char v) { return oem ? codepage::Cp1251ToCp866(std::string_view(&v, 1))[0] : v; };
      Stored[b] = out(c);
      Upper[b] = out(upper);
      Text[b] = out(c == ',' ? ' ' : upper);
      if (b >= ' ' && b < 0x80 && Stored[b] != c) AsciiSame = false;
    }
  }
};

const TCodePage& Oem866() {
  static const TCodePage page(true);
  return page;
}

const TCodePage& Windows1251() {
  static const TCodePage page(false);
  return page;
}

// How a value is mapped on its way into the text.
enum class TMap { Stored, Upper, Text };

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Eight bytes at once where all of them are printable ASCII: the upper case
// of a-z is one bit off, and "," (0x2C) becomes a blank (0x20) by another.
// False when some byte needs its table.
template <TMap M>
inline bool MapWord(std::uint64_t& w) {
  if (w & kHigh) return false;
  // Each byte below 0x80 now: adding keeps to its own byte.
  if (((w + kOnes * (0x80 - ' ')) & kHigh) != kHigh) return false;  // a control character
  if constexpr (M != TMap::Stored) {
    const std::uint64_t lower = (w + kOnes * (0x80 - 'a')) & ~(w + kOnes * (0x80 - 'z' - 1)) & kHigh;
    w ^= lower >> 2;
  }
  if constexpr (M == TMap::Text) {
    const std::uint64_t x = w ^ (kOnes * ',');
    const std::uint64_t comma = ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
    w ^= (comma >> 7) * (',' ^ ' ');
  }
  return true;
}

// Builds the file's text piece by piece into a buffer of fixed size that is
// handed on whenever it fills: 4.6 MB of text never sit in memory at once.
class TExportText {
public:
  using TSink = std::function<void(std::string_view)>;

  TExportText(const TCodePage& page, TSink sink) : page_(page), sink_(std::move(sink)) {}

  const TKeys& Keys() const { return page_.Keys; }

  // Bytes already in the text's code page: keys, digits, markers.
  void Raw(std::string_view s) {
    while (!s.empty()) {
      const std::size_t n = Room(s.size());
      std::memcpy(at_, s.data(), n);
      at_ += n;
      s.remove_prefix(n);
    }
  }
  void Raw(char c) {
    Room(1);
    *at_++ = c;
  }

  // Bytes of the declaration, through one of the page's tables.
  template <TMap M>
  void Mapped(std::string_view s) {
    const TTable& table = M == TMap::Stored ? page_.Stored : M == TMap::Upper ? page_.Upper : page_.Text;
    while (!s.empty()) {
      const std::size_t n = Room(s.size());
      const auto* in = reinterpret_cast<const unsigned char*>(s.data());
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        if (page_.AsciiSame && MapWord<M>(w)) {
          std::memcpy(at_ + i, &w, 8);
        } else {
          for (std::size_t j = 0; j < 8; ++j) at_[i + j] = table[in[i + j]];
        }
      }
      for (; i < n; ++i) at_[i] = table[in[i]];
      at_ += n;
      s.remove_prefix(n);
    }
  }

  // TEXT: trimmed, commas to blanks, upper case.
  void Text(std::string_view s) { Mapped<TMap::Text>(Trimmed(s)); }

  // PLAIN: the shortest decimal form.
  void Plain(Money amount) {
    Room(Money::kMaxTextSize);
    at_ += amount.ToChars(at_);
  }
  // SUM2: PLAIN with two decimals at least.
  void Sum2(Money amount) {
    Room(Money::kMaxTextSize + 3);
    at_ += PadToTwoDecimals(at_, amount.ToChars(at_));
  }
  void Number(long long v) {
    Room(24);
    at_ = std::to_chars(at_, at_ + 24, v).ptr;
  }
  // A number of this many digits, with leading zeros.
  void Digits(int value, int width) {
    Room(static_cast<std::size_t>(width));
    for (int i = width - 1; i >= 0; --i, value /= 10) at_[i] = static_cast<char>('0' + value % 10);
    at_ += width;
  }

  // Ends the line.
  void End() { Raw(std::string_view("\r\n")); }
  void Line(std::string_view s) {
    Raw(s);
    End();
  }

  void Finish() {
    if (at_ != buf_) sink_(std::string_view(buf_, static_cast<std::size_t>(at_ - buf_)));
    at_ = buf_;
  }

  static std::string_view Trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
  }

private:
  // Room for up to want bytes (at least one, and all of them when they are
  // few); returns how many there is room for.
  std::size_t Room(std::size_t want) {
    std::size_t room = static_cast<std::size_t>(buf_ + sizeof buf_ - at_);
    if (room < want && room < kSmall) {
      Finish();
      room = sizeof buf_;
    }
    return want < room ? want : room;
  }

  static constexpr std::size_t kSmall = 64;
  const TCodePage& page_;
  TSink sink_;
  char buf_[128 * 1024];
  char* at_ = buf_;
};

// The whole file's text in the page's code page, in pieces to sink. Uses the
// stored totals.
void ExportText(const TDeclClass& decl, const TDateTime& now, const TCodePage& page, TExportText::TSink sink) {
  auto text = std::make_unique<TExportText>(page, std::move(sink));
  TExportText& out = *text;
  const TKeys& k = out.Keys();
  const TPerson& p = decl.Person;
  const std::string_view inn = TExportText::Trimmed(p.Info.INN);
  const bool noInn = inn.empty();
  auto inn12 = [&] {
    if (noInn) out.Raw("000000000000");
    else out.Mapped<TMap::Stored>(inn);
  };
  auto name = [&] {
    // Without a patronymic the name ends in its comma: "ИВАНОВ,ИВАН,".
    out.Text(p.Info.Surname);
    out.Raw(',');
    out.Text(p.Info.FirstName);
    out.Raw(',');
    out.Text(p.Info.Patronymic);
  };
  auto phone = [&](const TPersonPhone& ph) {
    out.Mapped<TMap::Stored>(ph.PhoneCode);
    out.Mapped<TMap::Stored>(ph.PhoneNumber);
  };
  auto keyStored = [&](const std::string& key, const std::string& value) {
    out.Raw(key);
    out.Mapped<TMap::Stored>(value);
    out.End();
  };
  const char* const kBlockEnd = "###";
  const char* const kDocMark = "@@@";
  const char* const kStars = "*********";

  out.Raw(k.IdFile);
  inn12();
  out.Raw(kStars);
  out.Raw("2003");
  out.Digits(now.Date.Month, 2);
  out.Digits(now.Date.Day, 2);
  out.Digits(now.Hour, 2);
  out.Digits(now.Minute, 2);
  out.Digits(now.Second, 2);
  out.End();
  out.Line(k.InfType);
  out.Line(k.FormVersion);
  keyStored(k.Receiver, decl.InspectionCode);
  out.Line(k.Program);
  out.Line(k.DocCount);
  out.Line(kBlockEnd);
  out.Raw(k.SenderName);
  name();
  out.End();
  out.Raw(k.SenderPhone);
  phone(p.WorkPhone);
  out.End();
  out.Line(kBlockEnd);
  out.Line(kDocMark);
  out.Raw(k.IdDoc);
  inn12();
  out.Raw(kStars);
  out.Digits(now.Date.Year, 4);
  out.Raw("00000001");
  out.End();
  out.Raw(k.DocDate);
  out.Raw(FormatDate(now.Date));
  out.End();
  keyStored(k.Office, decl.InspectionCode);
  out.Line(k.Presented);
  out.Line(k.Certificate);
  out.Line(k.Okved);
  out.Line(k.Category);
  out.Line(k.FormCount);
  out.Line(kBlockEnd);
  out.Raw(k.Name);
  name();
  out.End();
  keyStored(k.Inn, p.Info.INN);
  out.Raw(k.WorkPhone);
  phone(p.WorkPhone);
  out.End();
  // The home phone stands in when the work phone line is the bare key.
  if (TExportText::Trimmed(p.WorkPhone.PhoneCode + p.WorkPhone.PhoneNumber).empty()) {
    out.Raw(k.HomePhone);
    phone(p.HomePhone);
    out.End();
  }
  if (noInn) {
    const TPersonAddress& a = p.Address;
    keyStored(k.BirthDate, p.Info.BirthDate);
    out.Line(k.BirthPlace);
    out.Line(k.Sex);
    out.Line(k.Citizenship);
    out.Raw(k.Document);
    out.Mapped<TMap::Stored>(p.Doc.DocCode);
    out.Raw(',');
    out.Mapped<TMap::Stored>(p.Doc.DocSeriesNumber);
    out.End();
    keyStored(k.DocumentDate, p.Doc.DocIssueDate);
    out.Raw(k.RussianAddress);
    out.Mapped<TMap::Upper>(TExportText::Trimmed(a.PostIndex));
    out.Raw(',');
    out.Mapped<TMap::Stored>(a.RegionCode);
    for (const std::string* part : {&a.District, &a.City, &a.Settlement, &a.Street, &a.House, &a.Building, &a.Flat}) {
      out.Raw(',');
      out.Text(*part);
    }
    out.End();
    out.Raw(k.ForeignAddress);
    out.Mapped<TMap::Upper>(a.ForeignAddress);
    out.End();
  }
  out.Line(kBlockEnd);

  // The lines written under a condition; the report's line count below
  // follows from them.
  const bool withTotal30 = !decl.Incomes30.empty();
  const bool withAdvance = decl.AdvanceTax.ToString() != "0";
  const bool withRefund = !decl.TaxToRefund.IsZero();
  const bool withToPay = !decl.TaxToPay.IsZero();
  const bool withExpected = decl.ExpectedIncome.ToString() != "0";
  // The lines from "ПризФОтч:1" to the file's end other than block ends,
  // less the document end and the file end: the eleven of the report's
  // head, one per income and the tax lines.
  const long long count = 11 + static_cast<long long>(decl.Incomes30.size()) + withTotal30 +
                          static_cast<long long>(decl.IncomesSpecial.size()) + withAdvance + 2 + withRefund +
                          withToPay + withExpected;

  out.Line(k.FormSign);
  out.Line(k.Knd);
  out.Line(k.FormName);
  out.Line(k.FormVer);
  out.Line(k.PeriodVersion);
  out.Line(k.PeriodSign);
  out.Line(k.PeriodStart);
  out.Line(k.PeriodEnd);
  out.Line(k.Units);
  out.Line(k.Variant);
  out.Raw(k.LineCount);
  out.Number(count);
  out.End();
  out.Line(kBlockEnd);

  auto incomeLine = [&](const std::string& key, const TPercent& income, bool withRate) {
    out.Raw(key);
    out.Text(income.SourceName);
    out.Raw(',');
    out.Number(income.Code);
    out.Raw(',');
    out.Sum2(income.Amount);
    out.Raw(',');
    if (withRate) {
      out.Plain(income.Rate);
      out.Raw(',');
    }
    out.Plain(income.TaxWithheld);
    out.Raw(std::string_view("\r\n###\r\n"));
  };
  for (const auto& income : decl.Incomes30) incomeLine(k.Income30, *income, false);
  if (withTotal30) {
    const TIncome30Totals totals = Income30Totals(decl);
    out.Raw(k.Total30);
    out.Sum2(totals.AmountSum);
    out.Raw(',');
    out.Plain(totals.TaxWithheldSum);
    out.End();
    out.Line(kBlockEnd);
  }
  for (const auto& income : decl.IncomesSpecial) incomeLine(k.IncomeSpecial, *income, true);
  auto taxLine = [&](const std::string& key, Money amount) {
    out.Raw(key);
    out.Plain(amount);
    out.End();
  };
  if (withAdvance) taxLine(k.Advance, decl.AdvanceTax);
  taxLine(k.TaxDue, decl.TaxTotal);
  taxLine(k.TaxPaid, decl.TaxPaidTotal);
  if (withRefund) taxLine(k.Refund, decl.TaxToRefund);
  if (withToPay) taxLine(k.ToPay, decl.TaxToPay);
  if (withExpected) {
    out.Raw(k.Expected);
    out.Sum2(decl.ExpectedIncome);
    out.End();
  }
  out.Line(kBlockEnd);
  out.Line(kDocMark);
  out.Line("===");
  out.Finish();
}

}  // namespace

std::size_t PadToTwoDecimals(char* text, std::size_t size) {
  std::size_t point = size;
  for (std::size_t i = 0; i < size; ++i)
    if (text[i] == ',' || text[i] == '.') {
      text[i] = '.';
      if (point == size) point = i;
    }
  if (point == size) {
    std::memcpy(text + size, ".00", 3);
    return size + 3;
  }
  if (size - point - 1 == 1) text[size++] = '0';
  return size;
}

void TwoDecimals(std::string& text) {
  const std::size_t size = text.size();
  text.resize(size + 3);
  text.resize(PadToTwoDecimals(text.data(), size));
}

std::vector<std::string> BuildExportLines(const TDeclClass& decl, const TDateTime& now) {
  std::string text;
  ExportText(decl, now, Windows1251(), [&](std::string_view piece) { text += piece; });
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
  std::string path = ExportFileName(decl);
  if (!folder.empty()) path = (folder.back() == '/' ? folder : folder + "/") + path;
  try {
    TAtomicFile file(path);
    ExportText(decl, now, Oem866(), [&](std::string_view piece) { file.Write(piece); });
    file.Commit();
  } catch (const std::system_error& e) {
    throw EExportWrite("Не удалось записать файл " + path + ": " + WriteFailureReason(e));
  }
  return path;
}
