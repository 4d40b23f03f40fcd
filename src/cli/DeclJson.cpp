#include "cli/DeclJson.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include "model/Codepage.h"
#include "model/Money.h"

namespace decljson {
namespace {

// One text field of a taxpayer record.
template <class Record>
struct TextKey {
  const char* Name;
  std::string Record::*Field;
};

constexpr TextKey<TPersonInfo> kInfoKeys[] = {
    {"Surname", &TPersonInfo::Surname},       {"FirstName", &TPersonInfo::FirstName},
    {"Patronymic", &TPersonInfo::Patronymic}, {"INN", &TPersonInfo::INN},
    {"BirthDate", &TPersonInfo::BirthDate},
};
constexpr TextKey<TPersonDoc> kDocKeys[] = {
    {"DocCode", &TPersonDoc::DocCode},
    {"DocName", &TPersonDoc::DocName},
    {"DocSeriesNumber", &TPersonDoc::DocSeriesNumber},
    {"DocNumber", &TPersonDoc::DocNumber},
    {"DocIssueDate", &TPersonDoc::DocIssueDate},
};
constexpr TextKey<TPersonAddress> kAddressKeys[] = {
    {"ForeignAddress", &TPersonAddress::ForeignAddress},
    {"PostIndex", &TPersonAddress::PostIndex},
    {"RegionCode", &TPersonAddress::RegionCode},
    {"District", &TPersonAddress::District},
    {"City", &TPersonAddress::City},
    {"Settlement", &TPersonAddress::Settlement},
    {"Street", &TPersonAddress::Street},
    {"House", &TPersonAddress::House},
    {"Building", &TPersonAddress::Building},
    {"Flat", &TPersonAddress::Flat},
};
constexpr TextKey<TPersonPhone> kPhoneKeys[] = {
    {"PhoneCode", &TPersonPhone::PhoneCode},
    {"PhoneNumber", &TPersonPhone::PhoneNumber},
};

constexpr const char* kPersonKeys[] = {"Info", "Doc", "Address", "HomePhone", "WorkPhone"};
constexpr const char* kIncomeKeys[] = {"Code", "SourceName", "Amount", "TaxWithheld", "Rate", "TaxableAmount"};
constexpr const char* kDeclKeys[] = {"Person",    "AdvanceTax", "ExpectedIncome", "InspectionCode",
                                     "ExpenseDocSheets", "SubmitWay", "Sex", "AddressKind",
                                     "Incomes30", "IncomesSpecial"};

const Money kRate30 = Money::FromUnits(30 * Money::kScale);

// ---- declaration to JSON -------------------------------------------------

QString Text(std::string_view cp1251) { return QString::fromStdString(codepage::Cp1251ToUtf8(cp1251)); }
QString Amount(Money m) { return QString::fromStdString(m.ToString()); }

template <class Record, std::size_t N>
QJsonObject RecordToJson(const Record& record, const TextKey<Record> (&keys)[N]) {
  QJsonObject o;
  for (const auto& k : keys) o.insert(QLatin1String(k.Name), Text(record.*k.Field));
  return o;
}

QJsonArray IncomesToJson(const TIncomeList& list) {
  QJsonArray a;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TPercent& p = list[i];
    QJsonObject o;
    o.insert("Code", static_cast<qint64>(p.Code));
    o.insert("SourceName", Text(list.SourceName(i)));
    o.insert("Amount", Amount(p.Amount));
    o.insert("TaxWithheld", Amount(p.TaxWithheld));
    o.insert("Rate", Amount(p.Rate));
    o.insert("TaxableAmount", Amount(p.TaxableAmount));
    a.append(o);
  }
  return a;
}

// ---- JSON to declaration -------------------------------------------------

QString Join(const QString& path, const char* key) {
  return path.isEmpty() ? QString::fromLatin1(key) : path + '.' + QLatin1String(key);
}

[[noreturn]] void Fail(const QString& path, const QString& what) {
  throw EJsonInput(QStringLiteral("Ключ «%1»: %2").arg(path, what).toStdString());
}

// Refuses every key that is not in the list.
void OnlyKeys(const QJsonObject& o, const QString& path, std::span<const char* const> allowed) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == QLatin1String(a);
    if (!known) {
      QString full = path.isEmpty() ? it.key() : path + '.' + it.key();
      throw EJsonInput(QStringLiteral("Неизвестный ключ «%1»").arg(full).toStdString());
    }
  }
}

QJsonObject ObjectAt(const QJsonValue& v, const QString& path) {
  if (!v.isObject()) Fail(path, QStringLiteral("ожидается объект"));
  return v.toObject();
}

// A text of the declaration: a JSON string that Windows-1251 can hold.
std::string TextAt(const QJsonValue& v, const QString& path) {
  if (!v.isString()) Fail(path, QStringLiteral("ожидается строка"));
  const QString s = v.toString();
  for (QChar c : s) {
    // Surrogates stand for characters beyond 1251 (or are broken halves).
    if (c.isSurrogate()) Fail(path, QStringLiteral("в тексте есть символ, которого нет в кодировке Windows-1251"));
    // The file ends a text at a zero byte, so it could not come back.
    if (c.unicode() == 0) Fail(path, QStringLiteral("в тексте есть нулевой символ"));
  }
  auto cp1251 = codepage::Utf8ToCp1251(s.toStdString());
  if (!cp1251) Fail(path, QStringLiteral("в тексте есть символ, которого нет в кодировке Windows-1251"));
  return *cp1251;
}

// An amount: a JSON string "-digits.dddd" with at most four decimals (the
// unit is 1/10000 rouble, so nothing is rounded on the way in).
Money AmountAt(const QJsonValue& v, const QString& path) {
  if (!v.isString()) Fail(path, QStringLiteral("ожидается сумма в виде строки, например \"1000.05\""));
  const std::string s = v.toString().toStdString();
  std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  std::size_t digits = 0, decimals = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  bool point = i < s.size() && s[i] == '.';
  if (point)
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++decimals;
  const QString quoted = QLatin1Char('"') + v.toString() + QLatin1Char('"');
  if (i != s.size() || digits == 0 || (point && decimals == 0) || decimals > 4)
    Fail(path, QStringLiteral("неверная сумма %1 (ожидаются цифры, точка и не более четырёх знаков после неё, "
                              "например \"1000.05\")").arg(quoted));
  auto m = Money::Parse(s);
  if (!m) Fail(path, QStringLiteral("сумма %1 вне допустимого диапазона").arg(quoted));
  return *m;
}

// A whole JSON number within [lo, hi].
std::int64_t IntegerAt(const QJsonValue& v, const QString& path, std::int64_t lo, std::int64_t hi) {
  const QString range = QStringLiteral("ожидается целое число от %1 до %2").arg(lo).arg(hi);
  if (!v.isDouble()) Fail(path, range);
  const double d = v.toDouble();
  // Both bounds are exact doubles; NaN fails the comparisons.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || d != std::trunc(d)) Fail(path, range);
  return static_cast<std::int64_t>(d);
}

std::uint16_t WordAt(const QJsonValue& v, const QString& path) {
  return static_cast<std::uint16_t>(IntegerAt(v, path, 0, std::numeric_limits<std::uint16_t>::max()));
}

template <class Record, std::size_t N>
void RecordFromJson(const QJsonValue& v, const QString& path, const TextKey<Record> (&keys)[N], Record& record) {
  const QJsonObject o = ObjectAt(v, path);
  const char* names[N];
  for (std::size_t i = 0; i < N; ++i) names[i] = keys[i].Name;
  OnlyKeys(o, path, names);
  for (const auto& k : keys) {
    if (o.contains(QLatin1String(k.Name))) record.*k.Field = TextAt(o[QLatin1String(k.Name)], Join(path, k.Name));
  }
}

void PersonFromJson(const QJsonValue& v, const QString& path, TPerson& person) {
  const QJsonObject o = ObjectAt(v, path);
  OnlyKeys(o, path, kPersonKeys);
  if (o.contains("Info")) RecordFromJson(o["Info"], Join(path, "Info"), kInfoKeys, person.Info);
  if (o.contains("Doc")) RecordFromJson(o["Doc"], Join(path, "Doc"), kDocKeys, person.Doc);
  if (o.contains("Address")) RecordFromJson(o["Address"], Join(path, "Address"), kAddressKeys, person.Address);
  if (o.contains("HomePhone")) RecordFromJson(o["HomePhone"], Join(path, "HomePhone"), kPhoneKeys, person.HomePhone);
  if (o.contains("WorkPhone")) RecordFromJson(o["WorkPhone"], Join(path, "WorkPhone"), kPhoneKeys, person.WorkPhone);
}

// is30: the 30 % list, whose entries are taxed at 30 whatever else they say;
// there a missing rate is 30 and any other rate is refused, so that the entry
// does not leave the list on the next load.
void IncomesFromJson(const QJsonValue& v, const QString& path, bool is30, TIncomeList& list) {
  if (!v.isArray()) Fail(path, QStringLiteral("ожидается массив"));
  const QJsonArray a = v.toArray();
  for (qsizetype i = 0; i < a.size(); ++i) {
    const QString at = QStringLiteral("%1[%2]").arg(path).arg(i);
    const QJsonObject o = ObjectAt(a[i], at);
    OnlyKeys(o, at, kIncomeKeys);
    TPercent entry;
    if (is30) entry.Rate = kRate30;
    if (o.contains("Code"))
      entry.Code = static_cast<std::int32_t>(IntegerAt(o["Code"], Join(at, "Code"),
                                                        std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
    std::string sourceName;
    if (o.contains("SourceName")) sourceName = TextAt(o["SourceName"], Join(at, "SourceName"));
    if (o.contains("Amount")) entry.Amount = AmountAt(o["Amount"], Join(at, "Amount"));
    if (o.contains("TaxWithheld")) entry.TaxWithheld = AmountAt(o["TaxWithheld"], Join(at, "TaxWithheld"));
    if (o.contains("Rate")) {
      entry.Rate = AmountAt(o["Rate"], Join(at, "Rate"));
      if (is30 && entry.Rate != kRate30)
        Fail(Join(at, "Rate"), QStringLiteral("в списке доходов по ставке 30 % ставка должна быть \"30\""));
    }
    if (o.contains("TaxableAmount")) entry.TaxableAmount = AmountAt(o["TaxableAmount"], Join(at, "TaxableAmount"));
    list.Add(entry, sourceName);
  }
}

}  // namespace

QJsonObject ToJson(const TDeclClass& decl) {
  QJsonObject person;
  person.insert("Info", RecordToJson(decl.Person.Info, kInfoKeys));
  person.insert("Doc", RecordToJson(decl.Person.Doc, kDocKeys));
  person.insert("Address", RecordToJson(decl.Person.Address, kAddressKeys));
  person.insert("HomePhone", RecordToJson(decl.Person.HomePhone, kPhoneKeys));
  person.insert("WorkPhone", RecordToJson(decl.Person.WorkPhone, kPhoneKeys));

  QJsonObject o;
  o.insert("Person", person);
  o.insert("AdvanceTax", Amount(decl.AdvanceTax));
  o.insert("ExpectedIncome", Amount(decl.ExpectedIncome));
  o.insert("InspectionCode", Text(decl.InspectionCode));
  o.insert("ExpenseDocSheets", Text(decl.ExpenseDocSheets));
  o.insert("SubmitWay", decl.SubmitWay);
  o.insert("Sex", decl.Sex);
  o.insert("AddressKind", decl.AddressKind);
  o.insert("Incomes30", IncomesToJson(decl.Incomes30));
  o.insert("IncomesSpecial", IncomesToJson(decl.IncomesSpecial));
  return o;
}

void FromJson(const QJsonObject& o, TDeclClass& decl) {
  OnlyKeys(o, QString(), kDeclKeys);
  if (o.contains("Person")) PersonFromJson(o["Person"], "Person", decl.Person);
  if (o.contains("AdvanceTax")) decl.AdvanceTax = AmountAt(o["AdvanceTax"], "AdvanceTax");
  if (o.contains("ExpectedIncome")) decl.ExpectedIncome = AmountAt(o["ExpectedIncome"], "ExpectedIncome");
  if (o.contains("InspectionCode")) decl.InspectionCode = TextAt(o["InspectionCode"], "InspectionCode");
  if (o.contains("ExpenseDocSheets")) decl.ExpenseDocSheets = TextAt(o["ExpenseDocSheets"], "ExpenseDocSheets");
  if (o.contains("SubmitWay")) decl.SubmitWay = WordAt(o["SubmitWay"], "SubmitWay");
  if (o.contains("Sex")) decl.Sex = WordAt(o["Sex"], "Sex");
  if (o.contains("AddressKind")) decl.AddressKind = WordAt(o["AddressKind"], "AddressKind");
  if (o.contains("Incomes30")) IncomesFromJson(o["Incomes30"], "Incomes30", true, decl.Incomes30);
  if (o.contains("IncomesSpecial")) IncomesFromJson(o["IncomesSpecial"], "IncomesSpecial", false, decl.IncomesSpecial);
}

namespace {

// ---- duplicate keys ---------------------------------------------------------

// The text of a JSON string starting at its opening quote, decoded to UTF-8
// (a lone surrogate is kept as its own three bytes, so that it is compared
// like any other character); pos ends after the closing quote. The document
// has already been parsed, so the string is well formed.
std::string DecodeString(const QByteArray& text, qsizetype& pos) {
  std::string out;
  auto hex4 = [&](qsizetype at) {
    unsigned v = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
      const char c = text[i];
      v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  };
  auto put = [&](unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
    if (text[pos] != '\\') {
      out += text[pos];
      continue;
    }
    const char e = text[++pos];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        unsigned cp = hex4(pos + 1);
        pos += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && pos + 6 < text.size() && text[pos + 1] == '\\' && text[pos + 2] == 'u') {
          const unsigned low = hex4(pos + 3);
          if (low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            pos += 6;
          }
        }
        put(cp);
        break;
      }
      default: out += e; break;  // " \ /
    }
  }
  ++pos;
  return out;
}

// Walks a document that has already been parsed and refuses a key that an
// object holds twice: the parser would silently keep the last one. Each
// object's keys are sorted when it closes, so that many keys cost n log n
// and no more whatever they are; of several repeated keys the one that comes
// first in the text is named.
void RefuseDuplicateKeys(const QByteArray& text) {
  struct Key {
    std::string name;
    qsizetype at;  // where it starts in the text
  };
  struct Frame {
    bool object;
    std::string path;
    std::vector<Key> keys;
    qsizetype index = 0;
  };
  std::vector<Frame> stack;
  std::string lastKey;
  bool expectKey = false;
  auto keyPath = [](const Frame& f, const std::string& key) { return f.path.empty() ? key : f.path + "." + key; };
  auto childPath = [&]() -> std::string {
    if (stack.empty()) return {};
    const Frame& f = stack.back();
    if (f.object) return keyPath(f, lastKey);
    return f.path + "[" + std::to_string(f.index) + "]";
  };
  // The repeated key that comes first in the text, of the objects closed so far.
  qsizetype firstAt = -1;
  std::string firstPath;
  auto close = [&](Frame& f) {
    std::sort(f.keys.begin(), f.keys.end(),
              [](const Key& a, const Key& b) { return a.name != b.name ? a.name < b.name : a.at < b.at; });
    for (std::size_t i = 1; i < f.keys.size(); ++i) {
      const Key& k = f.keys[i];
      if (k.name == f.keys[i - 1].name && (firstAt < 0 || k.at < firstAt)) {
        firstAt = k.at;
        firstPath = keyPath(f, k.name);
      }
    }
  };
  for (qsizetype pos = 0; pos < text.size();) {
    const char c = text[pos];
    switch (c) {
      case '{':
      case '[':
        stack.push_back({c == '{', childPath(), {}, 0});
        expectKey = c == '{';
        ++pos;
        break;
      case '}':
      case ']':
        close(stack.back());
        stack.pop_back();
        expectKey = false;
        ++pos;
        break;
      case ',':
        if (!stack.empty()) {
          if (stack.back().object) expectKey = true;
          else ++stack.back().index;
        }
        ++pos;
        break;
      case '"': {
        const qsizetype at = pos;
        std::string s = DecodeString(text, pos);
        if (expectKey && !stack.empty() && stack.back().object) {
          stack.back().keys.push_back({s, at});
          lastKey = std::move(s);
          expectKey = false;
        }
        break;
      }
      default:
        ++pos;  // blanks, ':', and the characters of numbers, true, false, null
        break;
    }
  }
  if (firstAt >= 0) throw EJsonInput("Ключ «" + firstPath + "» повторяется");
}

}  // namespace

std::string TooLongMessage() {
  return "описание в JSON длиннее " + std::to_string(kMaxJsonSize >> 20) + " МиБ (" + std::to_string(kMaxJsonSize) +
         " байт); столько не занимает и самая большая декларация";
}

void FromJsonText(const QByteArray& text, TDeclClass& decl) {
  if (text.size() > kMaxJsonSize) throw EJsonInput(TooLongMessage());
  QByteArray body = text;
  if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError)
    throw EJsonInput(QStringLiteral("Ошибка в JSON (байт %1): %2").arg(error.offset).arg(error.errorString()).toStdString());
  if (!doc.isObject()) throw EJsonInput("Декларация в JSON должна быть объектом");
  RefuseDuplicateKeys(body);
  FromJson(doc.object(), decl);
}

// ---- the text of dump ----------------------------------------------------------

namespace {

// Writes the declaration as QJsonDocument's indented form would, without
// building the document: keys in order, four blanks a level. The text is
// made in a buffer of its own and handed on a piece at a time.
class TJsonWriter {
public:
  explicit TJsonWriter(const std::function<void(std::string_view)>& sink) : sink_(sink), buffer_(new char[kSize]) {
    at_ = buffer_.get();
  }

  void Finish() {
    Room(1);
    *at_++ = '\n';
    Flush();
  }
  void Open(char bracket) {
    Room(1);
    *at_++ = bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    Room(2 + kMaxIndent);
    *at_++ = '\n';
    Indent();
    *at_++ = bracket;
    first_ = false;
  }
  // The start of the next member ("key": ) or element.
  void Key(const char* key) {
    const std::size_t n = std::strlen(key);
    Room(kNext + n + 4);
    Next();
    *at_++ = '"';
    std::memcpy(at_, key, n);
    at_ += n;
    std::memcpy(at_, "\": ", 3);
    at_ += 3;
  }
  void Element() {
    Room(kNext);
    Next();
  }
  void Text(std::string_view cp1251) {
    Room(1);
    *at_++ = '"';
    // A piece at a time: each byte becomes at most six ("\u00XX").
    for (std::size_t from = 0; from < cp1251.size(); from += kPiece) {
      const std::string_view piece = cp1251.substr(from, kPiece);
      Room(6 * piece.size());
      at_ = Escaped(piece, at_);
    }
    Room(1);
    *at_++ = '"';
  }
  void Amount(Money m) {
    Room(2 + Money::kMaxTextSize);
    *at_++ = '"';
    at_ += m.ToChars(at_);
    *at_++ = '"';
  }
  void Number(std::int64_t v) {
    Room(20);
    at_ = std::to_chars(at_, at_ + 20, v).ptr;
  }

private:
  // Handed on when this much is made; room for the longest piece beyond it.
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kPiece = 4096;
  static constexpr std::size_t kSize = kChunk + 6 * kPiece + 64;
  static constexpr int kMaxIndent = 16;  // four levels deep at most
  static constexpr std::size_t kNext = 2 + kMaxIndent;

  // Makes sure of n bytes (at most a piece's worth).
  void Room(std::size_t n) {
    if (static_cast<std::size_t>(at_ - buffer_.get()) + n > kChunk) Flush();
  }
  static char* Escaped(std::string_view cp1251, char* out) {
    for (char c : cp1251) {
      const auto u = static_cast<unsigned char>(c);
      // 0x98 is the C1 control U+0098, which a terminal may act on: escaped
      // like the other control characters.
      if (u >= 0x80 && u != 0x98) {
        const std::string_view utf8 = codepage::Utf8Of(u);
        std::memcpy(out, utf8.data(), utf8.size());
        out += utf8.size();
      } else if (u >= 0x20 && u < 0x80 && c != '"' && c != '\\') {
        *out++ = c;
      } else {
        *out++ = '\\';
        switch (c) {
          case '"': *out++ = '"'; break;
          case '\\': *out++ = '\\'; break;
          case '\b': *out++ = 'b'; break;
          case '\f': *out++ = 'f'; break;
          case '\n': *out++ = 'n'; break;
          case '\r': *out++ = 'r'; break;
          case '\t': *out++ = 't'; break;
          default: {
            static constexpr char kHex[] = "0123456789abcdef";
            std::memcpy(out, "u00", 3);
            out[3] = kHex[u >> 4];
            out[4] = kHex[u & 15];
            out += 5;
          }
        }
      }
    }
    return out;
  }
  void Next() {
    if (!first_) *at_++ = ',';
    *at_++ = '\n';
    Indent();
    first_ = false;
  }
  void Indent() {
    const auto n = static_cast<std::size_t>(std::min(depth_, kMaxIndent / 4)) * 4;
    std::memset(at_, ' ', n);
    at_ += n;
  }
  void Flush() {
    sink_(std::string_view(buffer_.get(), static_cast<std::size_t>(at_ - buffer_.get())));
    at_ = buffer_.get();
  }

  const std::function<void(std::string_view)>& sink_;
  std::unique_ptr<char[]> buffer_;
  char* at_;
  int depth_ = 0;
  bool first_ = true;
};

// The keys of a record in the order the document gives them (byte order).
template <class Record, std::size_t N>
void WriteRecord(TJsonWriter& w, const Record& record, const TextKey<Record> (&keys)[N]) {
  const TextKey<Record>* sorted[N];
  for (std::size_t i = 0; i < N; ++i) sorted[i] = &keys[i];
  std::sort(sorted, sorted + N, [](auto* a, auto* b) { return std::strcmp(a->Name, b->Name) < 0; });
  w.Open('{');
  for (const auto* k : sorted) {
    w.Key(k->Name);
    w.Text(record.*k->Field);
  }
  w.Close('}');
}

void WriteIncomes(TJsonWriter& w, const TIncomeList& list) {
  w.Open('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TPercent& p = list[i];
    w.Element();
    w.Open('{');
    w.Key("Amount");
    w.Amount(p.Amount);
    w.Key("Code");
    w.Number(p.Code);
    w.Key("Rate");
    w.Amount(p.Rate);
    w.Key("SourceName");
    w.Text(list.SourceName(i));
    w.Key("TaxWithheld");
    w.Amount(p.TaxWithheld);
    w.Key("TaxableAmount");
    w.Amount(p.TaxableAmount);
    w.Close('}');
  }
  w.Close(']');
}

}  // namespace

void WriteJsonText(const TDeclClass& decl, const std::function<void(std::string_view)>& sink) {
  TJsonWriter w(sink);
  w.Open('{');
  w.Key("AddressKind");
  w.Number(decl.AddressKind);
  w.Key("AdvanceTax");
  w.Amount(decl.AdvanceTax);
  w.Key("ExpectedIncome");
  w.Amount(decl.ExpectedIncome);
  w.Key("ExpenseDocSheets");
  w.Text(decl.ExpenseDocSheets);
  w.Key("Incomes30");
  WriteIncomes(w, decl.Incomes30);
  w.Key("IncomesSpecial");
  WriteIncomes(w, decl.IncomesSpecial);
  w.Key("InspectionCode");
  w.Text(decl.InspectionCode);
  w.Key("Person");
  w.Open('{');
  w.Key("Address");
  WriteRecord(w, decl.Person.Address, kAddressKeys);
  w.Key("Doc");
  WriteRecord(w, decl.Person.Doc, kDocKeys);
  w.Key("HomePhone");
  WriteRecord(w, decl.Person.HomePhone, kPhoneKeys);
  w.Key("Info");
  WriteRecord(w, decl.Person.Info, kInfoKeys);
  w.Key("WorkPhone");
  WriteRecord(w, decl.Person.WorkPhone, kPhoneKeys);
  w.Close('}');
  w.Key("Sex");
  w.Number(decl.Sex);
  w.Key("SubmitWay");
  w.Number(decl.SubmitWay);
  w.Close('}');
  w.Finish();
}

}  // namespace decljson
