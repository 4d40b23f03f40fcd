#include "calc/ExportFile.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "calc/MyRound1.h"
#include "model/Codepage.h"
#include "storage/AtomicFile.h"
#include "storage/StorageErrors.h"

namespace {

// A word of eight bytes, taken in and put out in memory order.
using TWord = std::uint64_t;
constexpr TWord kOnes = 0x0101010101010101ULL;
constexpr TWord kHigh = kOnes * 0x80;

template <class W = TWord>
W Load(const char* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <class W>
void Store(char* p, W w) {
  std::memcpy(p, &w, sizeof w);
}

// The high bit of every byte of w that equals c, exactly (no false hits next
// to a match, as the quicker zero-byte test would give).
TWord BytesEqual(TWord w, unsigned char c) {
  const TWord x = w ^ (kOnes * c);
  return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

// Every "," of the word to a blank.
TWord CommasToBlanks(TWord w) { return w ^ (BytesEqual(w, ',') >> 7) * (',' ^ ' '); }

// All eight bytes printable ASCII (0x20..0x7F): no control character to blank
// out and nothing for the code-page table to do.
bool PrintableAscii(TWord w) {
  // Below 0x80 each byte takes 0x60 without carrying into the next one.
  return (w & kHigh) == 0 && ((w + kOnes * (0x80 - ' ')) & kHigh) == kHigh;
}

// a..z to A..Z, in a word of bytes below 0x80: the case is one bit.
TWord UpperAscii(TWord w) {
  const TWord lower = (w + kOnes * (0x80 - 'a')) & ~(w + kOnes * (0x80 - 'z' - 1)) & kHigh;
  return w ^ (lower >> 2);
}

// The same for sixteen bytes at once, in the machine's vectors (the compiler
// makes do with words where it has none).
using TVec = unsigned char __attribute__((vector_size(16)));
using TSignedVec = signed char __attribute__((vector_size(16)));

bool PrintableAscii(TVec v) {
  // As signed bytes, 0x80..0xFF are below zero: printable ASCII is above 0x1F.
  const auto ok = reinterpret_cast<TSignedVec>(v) > 0x1F;
  std::uint64_t half[2];
  std::memcpy(half, &ok, sizeof half);
  return (half[0] & half[1]) == ~std::uint64_t{0};
}

TVec UpperAscii(TVec v) {
  const auto lower = (v >= 'a') & (v <= 'z');
  return v ^ (reinterpret_cast<TVec>(lower) & 0x20);
}

TVec CommasToBlanks(TVec v) { return v ^ (reinterpret_cast<TVec>(v == ',') & (',' ^ ' ')); }

// How a value of the declaration is taken into the text.
enum class TMap {
  Stored,  // as stored
  Upper,   // upper-cased
  Text,    // TEXT: upper-cased, "," to a blank (trimming is the caller's)
};

template <TMap M, class W>
W MapAscii(W w) {
  if constexpr (M != TMap::Stored) w = UpperAscii(w);
  if constexpr (M == TMap::Text) w = CommasToBlanks(w);
  return w;
}

using TTable = std::array<char, 256>;

// The text's code page: its keys, and a table for each way of taking a byte
// of the declaration (Windows-1251) straight to the byte of the file (866).
// Every table also turns control characters into blanks: a line break inside
// a value (only a crafted declaration file has one) would split its line and
// could smuggle in keys of its own.
struct TCodePage {
  static std::string K(const char* utf8) { return codepage::Cp1251ToCp866(codepage::Utf8ToCp1251(utf8).value()); }

  // The keys and fixed lines of the file, converted once.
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

  TTable Stored{};
  TTable Upper{};
  TTable Text{};
  // Printable ASCII comes out of the tables as MapAscii makes it: then eight
  // or sixteen such bytes go through at once.
  bool AsciiByWord = true;

  TCodePage() {
    for (int b = 0; b < 256; ++b) {
      const std::string c(1, b < ' ' ? ' ' : static_cast<char>(b));
      std::string text = c;
      CommasToSpaces(text);
      Stored[b] = codepage::Cp1251ToCp866(c)[0];
      Upper[b] = codepage::Cp1251ToCp866(codepage::UpperCase1251(c))[0];
      Text[b] = codepage::Cp1251ToCp866(codepage::UpperCase1251(text))[0];
      if (b >= ' ' && b < 0x80) {
        const auto same = [b](const TTable& t, TWord w) { return static_cast<unsigned char>(t[b]) == (w & 0xFF); };
        const TWord w = static_cast<TWord>(b);
        AsciiByWord = AsciiByWord && same(Stored, MapAscii<TMap::Stored>(w)) && same(Upper, MapAscii<TMap::Upper>(w)) &&
                      same(Text, MapAscii<TMap::Text>(w));
      }
    }
  }

  template <TMap M>
  const TTable& Table() const {
    if constexpr (M == TMap::Stored) return Stored;
    else if constexpr (M == TMap::Upper) return Upper;
    else return Text;
  }
};

const TCodePage& Page() {
  static const TCodePage page;
  return page;
}

// Value without the blanks and control characters at its ends.
std::string_view Trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// TwoDecimals over text[0, size), with room for three more bytes; returns the new size.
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

// SUM2 of an amount into out (room for Money::kMaxTextSize + 3 bytes): what
// PadToTwoDecimals makes of its PLAIN text, told by its fraction rather than
// by a search of the text for its point. Returns the length.
std::size_t Sum2Chars(Money amount, char* out) {
  std::size_t n = amount.ToChars(out);
  const std::int64_t fraction = amount.Units() % Money::kScale;
  if (fraction == 0) {
    std::memcpy(out + n, ".00", 3);
    return n + 3;
  }
  if (fraction % (Money::kScale / 10) == 0) out[n++] = '0';  // one decimal digit
  return n;
}

// The file's text, made straight into a buffer that is handed to the sink
// whenever it fills: 4.6 MB of text never sit in memory at once.
class TExportText {
public:
  TExportText(const TCodePage& page, const TExportSink& sink) : page_(page), sink_(sink) {}

  const TCodePage& Keys() const { return page_; }

  // Bytes already in the file's code page: keys, digits, markers.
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
    while (!s.empty()) {
      const std::size_t n = Room(s.size());
      at_ = MapInto<M>(at_, s.substr(0, n));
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
  // SUM2: PLAIN through TwoDecimals.
  void Sum2(Money amount) {
    Room(Money::kMaxTextSize + 3);
    at_ += Sum2Chars(amount, at_);
  }
  void Number(long long v) {
    Room(20);
    at_ = std::to_chars(at_, at_ + 20, v).ptr;
  }
  // As printf's "%0*d" gives it.
  void Digits(int value, int width) {
    if (value >= 0 && width <= 4 && value < (width == 2 ? 100 : 10000)) {
      Room(static_cast<std::size_t>(width));
      for (int i = width - 1; i >= 0; --i, value /= 10) at_[i] = static_cast<char>('0' + value % 10);
      at_ += width;
      return;
    }
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
    Raw(std::string_view(buf, static_cast<std::size_t>(n)));
  }

  // Each income's line of a list and the block end after it, "key" TEXT ","
  // code "," SUM2 ["," rate] "," PLAIN. Most lines fit the room left in one
  // piece and are made straight into it.
  template <bool WithRate>
  void IncomeLines(std::string_view key, const TIncomeList& list) {
    // Copied in one piece of a fixed size, as is the rate below.
    char shortKey[16] = {};
    const bool isShort = key.size() <= sizeof shortKey;
    if (isShort) std::memcpy(shortKey, key.data(), key.size());
    // Most incomes of a list share their rate: its text is made once.
    Money rate;
    char rateText[Money::kMaxTextSize];
    std::size_t rateSize = 0;  // none made yet
    for (std::size_t i = 0; i < list.size(); ++i) {
      const TPercent& e = list[i];
      const std::string_view name = Trimmed(list.SourceName(i));
      const std::size_t most = sizeof shortKey + name.size() + 12 + 3 * (Money::kMaxTextSize + 4) + 7;
      if (Free() < most) Finish();
      if (Free() < most || !isShort) {
        // Longer than a piece.
        Raw(key);
        Mapped<TMap::Text>(name);
        Raw(',');
        Number(e.Code);
        Raw(',');
        Sum2(e.Amount);
        Raw(',');
        if constexpr (WithRate) {
          Plain(e.Rate);
          Raw(',');
        }
        Plain(e.TaxWithheld);
        Raw(std::string_view("\r\n###\r\n"));
        continue;
      }
      char* p = at_;
      std::memcpy(p, shortKey, sizeof shortKey);  // only the key's own bytes count
      p = MapInto<TMap::Text>(p + key.size(), name);
      *p++ = ',';
      if (const auto c = static_cast<unsigned>(e.Code); c - 1000 < 9000) {
        // Income codes have four digits.
        std::memcpy(p, Money::kDigitPairs + c / 100 * 2, 2);
        std::memcpy(p + 2, Money::kDigitPairs + c % 100 * 2, 2);
        p += 4;
      } else {
        p = std::to_chars(p, p + 11, e.Code).ptr;
      }
      *p++ = ',';
      p += Sum2Chars(e.Amount, p);
      *p++ = ',';
      if constexpr (WithRate) {
        if (rateSize == 0 || e.Rate != rate) {
          rate = e.Rate;
          rateSize = rate.ToChars(rateText);
        }
        std::memcpy(p, rateText, sizeof rateText);  // only rateSize bytes count
        p += rateSize;
        *p++ = ',';
      }
      p += e.TaxWithheld.ToChars(p);
      std::memcpy(p, "\r\n###\r\n", 7);
      at_ = p + 7;
    }
  }

  void End() { Raw(std::string_view("\r\n")); }
  void Line(std::string_view s) {
    Raw(s);
    End();
  }

  void Finish() {
    if (at_ != buf_) sink_(std::string_view(buf_, static_cast<std::size_t>(at_ - buf_)));
    at_ = buf_;
  }

private:
  std::size_t Free() const { return static_cast<std::size_t>(buf_ + sizeof buf_ - at_); }

  // The bytes of in from i on through the table of M into out, a chunk W of
  // them at once where all its bytes are printable ASCII, until less than a
  // chunk is left; then those last bytes as the chunk that ends with them,
  // which goes over bytes made already, with the same bytes. True when that
  // chunk went at once: all n are made.
  template <TMap M, class W>
  static bool MapChunks(char* out, const char* in, std::size_t n, std::size_t& i, const TTable& table) {
    constexpr std::size_t k = sizeof(W);
    for (; i + k <= n; i += k) {
      const W w = Load<W>(in + i);
      if (PrintableAscii(w)) {
        Store(out + i, MapAscii<M>(w));
      } else {
        for (std::size_t j = i; j < i + k; ++j) out[j] = table[static_cast<unsigned char>(in[j])];
      }
    }
    if (i == n || n < k) return i == n;
    const W w = Load<W>(in + n - k);
    if (!PrintableAscii(w)) return false;
    Store(out + n - k, MapAscii<M>(w));
    return true;
  }

  // s through the table of M into out, which has room for it; sixteen bytes
  // at a time where all are printable ASCII (most names are longer than
  // eight), then eight. Returns the end.
  template <TMap M>
  char* MapInto(char* out, std::string_view s) const {
    const TTable& table = page_.Table<M>();
    const char* in = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    if (page_.AsciiByWord && ((n >= 16 && MapChunks<M, TVec>(out, in, n, i, table)) ||
                              MapChunks<M, TWord>(out, in, n, i, table)))
      return out + n;
    for (; i < n; ++i) out[i] = table[static_cast<unsigned char>(in[i])];
    return out + n;
  }

  // Room for want bytes, or for as many as there is room for when want is
  // large (the callers that ask for few take exactly that many); returns how
  // many.
  std::size_t Room(std::size_t want) {
    std::size_t room = static_cast<std::size_t>(buf_ + sizeof buf_ - at_);
    if (room < want && room < kSmall) {
      Finish();
      room = sizeof buf_;
    }
    return want < room ? want : room;
  }

  static constexpr std::size_t kSmall = 64;
  static_assert(Money::kMaxTextSize + 3 <= kSmall);
  const TCodePage& page_;
  const TExportSink& sink_;
  char buf_[256 * 1024];  // measured: 128 KB pieces cost the writes a quarter more
  char* at_ = buf_;
};

// Every byte of the given phone's code and number a blank or a control character.
bool Blank(const TPersonPhone& phone) { return Trimmed(phone.PhoneCode).empty() && Trimmed(phone.PhoneNumber).empty(); }

}  // namespace

void BuildExportText(const TDeclClass& decl, const TDateTime& now, const TExportSink& sink) {
  auto text = std::make_unique<TExportText>(Page(), sink);
  TExportText& out = *text;
  const TCodePage& k = out.Keys();
  const TPerson& p = decl.Person;
  const std::string_view inn = Trimmed(p.Info.INN);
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
  if (Blank(p.WorkPhone)) {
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
    out.Mapped<TMap::Upper>(Trimmed(a.PostIndex));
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

  out.IncomeLines<false>(k.Income30, decl.Incomes30);
  if (withTotal30) {
    const TIncome30Totals totals = Income30Totals(decl);
    out.Raw(k.Total30);
    out.Sum2(totals.AmountSum);
    out.Raw(',');
    out.Plain(totals.TaxWithheldSum);
    out.End();
    out.Line(kBlockEnd);
  }
  out.IncomeLines<true>(k.IncomeSpecial, decl.IncomesSpecial);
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

void CommasToSpaces(std::string& text) {
  char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) Store(p + i, CommasToBlanks(Load(p + i)));
  for (; i < n; ++i)
    if (p[i] == ',') p[i] = ' ';
}

void TwoDecimals(std::string& text) {
  const std::size_t size = text.size();
  text.resize(size + 3);
  text.resize(PadToTwoDecimals(text.data(), size));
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
    BuildExportText(decl, now, [&](std::string_view piece) { file.Write(piece); });
    file.Commit();
  } catch (const std::system_error& e) {
    throw EExportWrite("Не удалось записать файл " + path + ": " + WriteFailureReason(e));
  }
  return path;
}
