#include "cli/DeclJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>


#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "model/Codepage.h"
#include "model/Money.h"

namespace decljson {
namespace {

// One text field of a taxpayer record.
template <class Record>
struct TextKey {
  // Plain ASCII without quotes or backslashes, because TJsonWriter::Key copies it unescaped.
  const char* Name;
  // A pointer to member lets one table drive both reading and writing, so a text field added to a
  // table is handled everywhere.
  std::string Record::*Field;
};

// The order inside the tables does not affect the output: QJsonObject sorts its keys, and
// WriteRecord sorts them itself.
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

// These lists are what OnlyKeys accepts. A key that a reader handles but that is absent here would
// be refused as unknown before the reader got to it.
constexpr const char* kPersonKeys[] = {"Info", "Doc", "Address", "HomePhone", "WorkPhone"};
constexpr const char* kIncomeKeys[] = {"Code", "SourceName", "Amount", "TaxWithheld", "Rate", "TaxableAmount"};
constexpr const char* kDeclKeys[] = {"Person",    "AdvanceTax", "ExpectedIncome", "InspectionCode",
                                     "ExpenseDocSheets", "SubmitWay", "Sex", "AddressKind",
                                     "Incomes30", "IncomesSpecial"};

// Held in the same units as a parsed amount, so the comparison in IncomesFromJson is by value and
// exact, with no floating point.
const Money kRate30 = Money::FromUnits(30 * Money::kScale);

// ---- the document -----------------------------------------------------------

// A parsed JSON value. Numbers are doubles, as JSON has them; an object keeps
// its members in the order of the text.
struct TMember;

struct TValue {
  enum TKind { Null, Bool, Number, String, Object, Array } Kind = Null;
  double Num = 0;
  std::string Str;
  std::vector<TMember> Members;  // Object
  std::vector<TValue> Elements;  // Array
  std::size_t At = 0;            // where a key starts in the text

  const TValue* Find(std::string_view key) const;
};

struct TMember {
  std::string first;
  TValue second;
};

const TValue* TValue::Find(std::string_view key) const {
  for (const auto& m : Members)
    if (m.first == key) return &m.second;
  return nullptr;
}

// How deep objects and arrays may nest, as the tool has always allowed.
constexpr int kMaxDepth = 1024;

// Builds the document from RapidJSON's reader. Keys are numbered in the order
// of the text, so that the repeat that comes first can be named.
class TBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TBuilder> {
public:
  TValue Root;
  const char* Why = "";  // why the builder stopped the reader

  bool Null() { return Put(TValue::Null); }
  bool Bool(bool) { return Put(TValue::Bool); }
  // A number as the reader found it (kParseNumbersAsStringsFlag): a whole
  // one exactly, any other the nearest double; beyond the range of doubles,
  // too large or nonzero digits that come to zero, it is refused.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const char* end = s + n;
    std::int64_t whole;
    double d;
    if (const auto [p, ec] = std::from_chars(s, end, whole); ec == std::errc() && p == end) {
      d = static_cast<double>(whole);
    } else if (const auto [q, ec2] = std::from_chars(s, end, d); ec2 != std::errc() || q != end) {
      Why = "illegal number";
      return false;
    }
    return Number(d);
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    TValue& v = Next();
    v.Kind = TValue::String;
    v.Str.assign(s, n);
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    TValue& o = *open_.back();
    o.Members.push_back({std::string(s, n), TValue{}});
    o.Members.back().second.At = keys_++;
    return true;
  }
  bool StartObject() { return Open(TValue::Object); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(TValue::Array); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

private:
  // The value that comes next: the root, the value of the last key, or a new element.
  TValue& Next() {
    if (open_.empty()) return Root;
    TValue& c = *open_.back();
    if (c.Kind == TValue::Array) return c.Elements.emplace_back();
    return c.Members.back().second;
  }
  bool Put(TValue::TKind kind) {
    Next().Kind = kind;
    return true;
  }
  bool Number(double d) {
    TValue& v = Next();
    v.Kind = TValue::Number;
    v.Num = d;
    return true;
  }
  bool Open(TValue::TKind kind) {
    if (open_.size() >= kMaxDepth) {
      Why = "too deeply nested document";
      return false;
    }
    TValue& v = Next();
    v.Kind = kind;
    open_.push_back(&v);
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  std::vector<TValue*> open_;  // the objects and arrays being read, outermost first
  std::size_t keys_ = 0;
};

// The words of a syntax error, as the tool has always named them where it
// had a name for it.
const char* SyntaxWords(rapidjson::ParseErrorCode code, std::string_view text, std::size_t at, const TBuilder& b) {
  using namespace rapidjson;
  const bool atEnd = at >= text.size();
  switch (code) {
    case kParseErrorDocumentEmpty: return "illegal value";
    case kParseErrorDocumentRootNotSingular: return "garbage at the end of the document";
    case kParseErrorValueInvalid: return "illegal value";
    case kParseErrorObjectMissName: {
      std::size_t i = at;
      while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n' || text[i - 1] == '\r')) --i;
      return i > 0 && text[i - 1] == ',' && !atEnd && text[at] == '}' ? "object is missing after a comma"
                                                                         : "unterminated object";
    }
    case kParseErrorObjectMissColon: return "missing name separator";
    case kParseErrorObjectMissCommaOrCurlyBracket: return "unterminated object";
    case kParseErrorArrayMissCommaOrSquareBracket: return atEnd ? "unterminated array" : "missing value separator";
    case kParseErrorStringUnicodeEscapeInvalidHex: return "invalid escape sequence";
    case kParseErrorStringUnicodeSurrogateInvalid: return "invalid surrogate pair";
    // The reader names a raw control character in a string (a zero byte
    // among them) as a bad escape or as the string's end.
    case kParseErrorStringEscapeInvalid:
      return !atEnd && static_cast<unsigned char>(text[at]) < 0x20 ? "control character in string"
                                                                    : "invalid escape sequence";
    case kParseErrorStringMissQuotationMark: return atEnd ? "unterminated string" : "control character in string";
    case kParseErrorStringInvalidEncoding: return "invalid UTF8 string";
    case kParseErrorNumberTooBig:
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent: return "illegal number";
    case kParseErrorTermination: return b.Why;
    default: return "illegal value";
  }
}

[[noreturn]] void SyntaxError(std::size_t at, const char* words) {
  throw EJsonInput("Ошибка в JSON (байт " + std::to_string(at) + "): " + words);
}

// Standard JSON, strictly (RFC 8259, UTF-8 checked), any value at the top.
// Read in place: strings are unescaped over the text, which ends in a zero
// byte where the reader stops.
TValue Parse(char* head, std::size_t size) {
  const std::string_view text(head, size);
  rapidjson::InsituStringStream in(head);
  TBuilder builder;
  rapidjson::Reader reader;
  const rapidjson::ParseResult r =
      reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                   rapidjson::kParseNumbersAsStringsFlag>(in, builder);
  if (r.IsError()) SyntaxError(r.Offset(), SyntaxWords(r.Code(), text, r.Offset(), builder));
  // The reader takes a zero byte for the end; what follows one is still there.
  if (in.Tell() < text.size()) SyntaxError(in.Tell(), "garbage at the end of the document");
  return std::move(builder.Root);
}


// ---- duplicate keys ---------------------------------------------------------

// Refuses a key that an object holds twice: of several, the repeat that comes
// first in the text is named. Each object's keys go through a hash table
// once, so the cost grows with the number of keys and no faster.
void RefuseDuplicateKeys(const TValue& root) {
  std::size_t firstAt = std::numeric_limits<std::size_t>::max();
  std::string firstPath;
  struct TItem {
    const TValue* Value;
    std::string Path;
  };
  std::vector<TItem> todo{{&root, {}}};
  std::unordered_map<std::string_view, std::size_t> seen;
  auto join = [](const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; };
  while (!todo.empty()) {
    TItem item = std::move(todo.back());
    todo.pop_back();
    const TValue& v = *item.Value;
    if (v.Kind == TValue::Object) {
      seen.clear();
      for (const auto& [key, member] : v.Members) {
        if (!seen.emplace(key, member.At).second && member.At < firstAt) {
          firstAt = member.At;
          firstPath = join(item.Path, key);
        }
      }
      for (const auto& [key, member] : v.Members)
        if (member.Kind == TValue::Object || member.Kind == TValue::Array)
          todo.push_back({&member, join(item.Path, key)});
    } else if (v.Kind == TValue::Array) {
      for (std::size_t i = 0; i < v.Elements.size(); ++i)
        if (v.Elements[i].Kind == TValue::Object || v.Elements[i].Kind == TValue::Array)
          todo.push_back({&v.Elements[i], item.Path + "[" + std::to_string(i) + "]"});
    }
  }
  if (firstAt != std::numeric_limits<std::size_t>::max())
    throw EJsonInput("Ключ «" + firstPath + "» повторяется");
}

// ---- JSON to declaration -------------------------------------------------

std::string Join(const std::string& path, const char* key) { return path.empty() ? std::string(key) : path + '.' + key; }

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw EJsonInput("Ключ «" + path + "»: " + what);
}

// Refuses every key that is not in the list; of several, the first in byte order.
void OnlyKeys(const TValue& o, const std::string& path, std::span<const char* const> allowed) {
  const std::string* unknown = nullptr;
  for (const auto& m : o.Members) {
    bool known = false;
    for (const char* a : allowed) known = known || m.first == a;
    if (!known && (!unknown || m.first < *unknown)) unknown = &m.first;
  }
  if (unknown)
    throw EJsonInput("Неизвестный ключ «" + (path.empty() ? *unknown : path + '.' + *unknown) + "»");
}

const TValue& ObjectAt(const TValue& v, const std::string& path) {
  if (v.Kind != TValue::Object) Fail(path, "ожидается объект");
  return v;
}

// A text of the declaration: a JSON string that Windows-1251 can hold.
std::string TextAt(const TValue& v, const std::string& path) {
  if (v.Kind != TValue::String) Fail(path, "ожидается строка");
  const std::string& s = v.Str;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The file ends a text at a zero byte, so it could not come back.
    if (b == 0) Fail(path, "в тексте есть нулевой символ");
    // Beyond the basic plane: nothing 1251 has.
    if (b >= 0xF0)
      Fail(path, "в тексте есть символ, которого нет в кодировке Windows-1251");
  }
  auto cp1251 = codepage::Utf8ToCp1251(s);
  if (!cp1251) Fail(path, "в тексте есть символ, которого нет в кодировке Windows-1251");
  return *cp1251;
}

// An amount: a JSON string "-digits.dddd" with at most four decimals (the
// unit is 1/10000 rouble, so nothing is rounded on the way in).
Money AmountAt(const TValue& v, const std::string& path) {
  if (v.Kind != TValue::String) Fail(path, "ожидается сумма в виде строки, например \"1000.05\"");
  const std::string& s = v.Str;
  std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  std::size_t digits = 0, decimals = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  bool point = i < s.size() && s[i] == '.';
  if (point)
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++decimals;
  const std::string quoted = '"' + s + '"';
  if (i != s.size() || digits == 0 || (point && decimals == 0) || decimals > 4)
    Fail(path, "неверная сумма " + quoted +
                   " (ожидаются цифры, точка и не более четырёх знаков после неё, например \"1000.05\")");
  auto m = Money::Parse(s);
  if (!m) Fail(path, "сумма " + quoted + " вне допустимого диапазона");
  return *m;
}

// A whole JSON number within [lo, hi].
std::int64_t IntegerAt(const TValue& v, const std::string& path, std::int64_t lo, std::int64_t hi) {
  auto range = [&] { return "ожидается целое число от " + std::to_string(lo) + " до " + std::to_string(hi); };
  if (v.Kind != TValue::Number) Fail(path, range());
  const double d = v.Num;
  // Both bounds are exact doubles; NaN fails the comparisons.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || d != std::trunc(d)) Fail(path, range());
  return static_cast<std::int64_t>(d);
}

std::uint16_t WordAt(const TValue& v, const std::string& path) {
  return static_cast<std::uint16_t>(IntegerAt(v, path, 0, std::numeric_limits<std::uint16_t>::max()));
}

template <class Record, std::size_t N>
void RecordFromJson(const TValue& v, const std::string& path, const TextKey<Record> (&keys)[N], Record& record) {
  const TValue& o = ObjectAt(v, path);
  const char* names[N];
  for (std::size_t i = 0; i < N; ++i) names[i] = keys[i].Name;
  OnlyKeys(o, path, names);
  for (const auto& k : keys)
    if (const TValue* f = o.Find(k.Name)) record.*k.Field = TextAt(*f, Join(path, k.Name));
}

void PersonFromJson(const TValue& v, const std::string& path, TPerson& person) {
  const TValue& o = ObjectAt(v, path);
  OnlyKeys(o, path, kPersonKeys);
  if (const TValue* f = o.Find("Info")) RecordFromJson(*f, Join(path, "Info"), kInfoKeys, person.Info);
  if (const TValue* f = o.Find("Doc")) RecordFromJson(*f, Join(path, "Doc"), kDocKeys, person.Doc);
  if (const TValue* f = o.Find("Address")) RecordFromJson(*f, Join(path, "Address"), kAddressKeys, person.Address);
  if (const TValue* f = o.Find("HomePhone")) RecordFromJson(*f, Join(path, "HomePhone"), kPhoneKeys, person.HomePhone);
  if (const TValue* f = o.Find("WorkPhone")) RecordFromJson(*f, Join(path, "WorkPhone"), kPhoneKeys, person.WorkPhone);
}

// is30: the 30 % list, whose entries are taxed at 30 whatever else they say;
// there a missing rate is 30 and any other rate is refused, so that the entry
// does not leave the list on the next load.
void IncomesFromJson(const TValue& v, const std::string& path, bool is30, TIncomeList& list) {
  if (v.Kind != TValue::Array) Fail(path, "ожидается массив");
  for (std::size_t i = 0; i < v.Elements.size(); ++i) {
    const std::string at = path + "[" + std::to_string(i) + "]";
    const TValue& o = ObjectAt(v.Elements[i], at);
    OnlyKeys(o, at, kIncomeKeys);
    TPercent entry;
    if (is30) entry.Rate = kRate30;
    if (const TValue* f = o.Find("Code"))
      entry.Code = static_cast<std::int32_t>(IntegerAt(*f, Join(at, "Code"), std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max()));
    std::string sourceName;
    if (const TValue* f = o.Find("SourceName")) sourceName = TextAt(*f, Join(at, "SourceName"));
    if (const TValue* f = o.Find("Amount")) entry.Amount = AmountAt(*f, Join(at, "Amount"));
    if (const TValue* f = o.Find("TaxWithheld")) entry.TaxWithheld = AmountAt(*f, Join(at, "TaxWithheld"));
    if (const TValue* f = o.Find("Rate")) {
      entry.Rate = AmountAt(*f, Join(at, "Rate"));
      if (is30 && entry.Rate != kRate30)
        Fail(Join(at, "Rate"), "в списке доходов по ставке 30 % ставка должна быть \"30\"");
    }
    if (const TValue* f = o.Find("TaxableAmount")) entry.TaxableAmount = AmountAt(*f, Join(at, "TaxableAmount"));
    list.Add(entry, sourceName);
  }
}

void FromJson(const TValue& o, TDeclClass& decl) {
  OnlyKeys(o, {}, kDeclKeys);
  if (const TValue* f = o.Find("Person")) PersonFromJson(*f, "Person", decl.Person);
  if (const TValue* f = o.Find("AdvanceTax")) decl.AdvanceTax = AmountAt(*f, "AdvanceTax");
  if (const TValue* f = o.Find("ExpectedIncome")) decl.ExpectedIncome = AmountAt(*f, "ExpectedIncome");
  if (const TValue* f = o.Find("InspectionCode")) decl.InspectionCode = TextAt(*f, "InspectionCode");
  if (const TValue* f = o.Find("ExpenseDocSheets")) decl.ExpenseDocSheets = TextAt(*f, "ExpenseDocSheets");
  if (const TValue* f = o.Find("SubmitWay")) decl.SubmitWay = WordAt(*f, "SubmitWay");
  if (const TValue* f = o.Find("Sex")) decl.Sex = WordAt(*f, "Sex");
  if (const TValue* f = o.Find("AddressKind")) decl.AddressKind = WordAt(*f, "AddressKind");
  if (const TValue* f = o.Find("Incomes30")) IncomesFromJson(*f, "Incomes30", true, decl.Incomes30);
  if (const TValue* f = o.Find("IncomesSpecial")) IncomesFromJson(*f, "IncomesSpecial", false, decl.IncomesSpecial);
}

}  // namespace

std::string TooLongMessage() {
  return "описание в JSON длиннее " + std::to_string(kMaxJsonSize >> 20) + " МиБ (" + std::to_string(kMaxJsonSize) +
         " байт); столько не занимает и самая большая декларация";
}

void FromJsonText(std::string& input, TDeclClass& decl) {
  if (input.size() > kMaxJsonSize) throw EJsonInput(TooLongMessage());
  const std::size_t size = input.size();
  const std::size_t bom = input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // RapidJSON's check of UTF-8 takes the rest of a character before it looks
  // at it: up to three bytes past a lead byte at the end, zeros here.
  input.append(3, '\0');
  const TValue doc = Parse(input.data() + bom, size - bom);
  if (doc.Kind != TValue::Object) throw EJsonInput("Декларация в JSON должна быть объектом");
  RefuseDuplicateKeys(doc);
  FromJson(doc, decl);
}

// ---- the text of dump ----------------------------------------------------------

namespace {

// What each byte of a 1251 text becomes: its UTF-8, an escape ("\n",
// "\u001f") or itself, at most six bytes, with the count in the last byte.
// Written eight bytes at a time, so that a text costs a load and a store a
// byte. The bytes from 0x80 are filled when the first of them comes: their
// UTF-8 comes from the code page's tables, which take loading.
class TEscapes {
public:
  TEscapes() {
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned u = 0; u < 0x80; ++u) {
      char e[8] = {};
      std::size_t n = 0;
      const char c = static_cast<char>(u);
      if (u >= 0x20 && c != '"' && c != '\\') {
        e[n++] = c;
      } else {
        e[n++] = '\\';
        switch (c) {
          case '"': e[n++] = '"'; break;
          case '\\': e[n++] = '\\'; break;
          case '\b': e[n++] = 'b'; break;
          case '\f': e[n++] = 'f'; break;
          case '\n': e[n++] = 'n'; break;
          case '\r': e[n++] = 'r'; break;
          case '\t': e[n++] = 't'; break;
          default:
            std::memcpy(e + n, "u00", 3);
            e[n + 3] = kHex[u >> 4];
            e[n + 4] = kHex[u & 15];
            n += 5;
        }
      }
      Set(u, e, n);
    }
  }
  std::uint64_t Of(unsigned char u) {
    if (u >= 0x80 && !high_) [[unlikely]]
      FillHigh();
    return of_[u];
  }

private:
  void FillHigh() {
    for (unsigned u = 0x80; u < 0x100; ++u) {
      // 0x98 is the C1 control U+0098, which a terminal may act on: escaped
      // like the other control characters.
      if (u == 0x98) {
        Set(u, "\\u0098", 6);
        continue;
      }
      const std::string_view utf8 = codepage::Utf8Of(static_cast<unsigned char>(u));
      Set(u, utf8.data(), std::min<std::size_t>(utf8.size(), 6));
    }
    high_ = true;
  }
  void Set(unsigned u, const char* text, std::size_t n) {
    char e[8] = {};
    std::memcpy(e, text, n);
    e[7] = static_cast<char>(n);
    std::memcpy(&of_[u], e, 8);
  }

  std::uint64_t of_[256] = {};
  bool high_ = false;
};

// Eight bytes of text that stay as they are: printable ASCII, no quote, no
// backslash.
inline bool Plain8(std::uint64_t x) {
  constexpr std::uint64_t k01 = 0x0101010101010101u, k80 = 0x8080808080808080u;
  auto hasZero = [](std::uint64_t v) { return (v - k01) & ~v & k80; };
  const std::uint64_t below20 = (x - 0x20 * k01) & ~x & k80;
  return ((x & k80) | below20 | hasZero(x ^ ('"' * k01)) | hasZero(x ^ ('\\' * k01))) == 0;
}

// The piece of an income between two of its values: a short constant text,
// copied whole in a fixed width (no call, no loop) and advanced by its length.
struct TPiece {
  static constexpr std::size_t kWidth = 64;
  char Text[kWidth] = {};
  std::size_t Size = 0;

  explicit TPiece(std::string_view s) : Size(s.size()) {
    if (s.size() > kWidth) throw std::length_error("JSON piece wider than its copy");
    std::memcpy(Text, s.data(), s.size());
  }
  char* Put(char* out) const {
    std::memcpy(out, Text, kWidth);
    return out + Size;
  }
};

// Writes the declaration in the indented form, without building the
// document: keys in order, four blanks a level (or none, compact). The text is
// made in a buffer of its own and handed on a piece at a time.
//
// Not RapidJSON's writer, which the --json lines use around it: that one
// writes "\u001F" where dump has always written "\u001f", leaves U+0098 as
// it is, and writes an empty list as "[]" where dump writes "[\n    ]"; the
// bytes of dump stay what they were.
class TJsonWriter {
public:
  TJsonWriter(const std::function<void(std::string_view)>& sink, bool compact)
      : sink_(sink), buffer_(new char[kSize]), compact_(compact) {
    at_ = buffer_.get();
  }

  void Finish() {
    Room(1);
    if (!compact_) *at_++ = '\n';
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
    if (!compact_) {
      *at_++ = '\n';
      Indent();
    }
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
    at_ += compact_ ? 2 : 3;
  }
  void Text(std::string_view cp1251) {
    Room(1);
    *at_++ = '"';
    TextBody(cp1251);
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
  // A list of incomes, each as Open, Key and the rest would write it: the
  // texts between the values are made once for the depth the list is at.
  void Incomes(const TIncomeList& list);

private:
  // Handed on when this much is made; room for the longest piece beyond it.
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kPiece = 4096;
  static constexpr std::size_t kEscapedRoom = 8;
  static constexpr std::size_t kSize = kChunk + kEscapedRoom * kPiece + 64;
  static constexpr int kMaxIndent = 16;  // four levels deep at most
  // One comma, one line break and the largest indent: 18 bytes.
  static constexpr std::size_t kNext = 2 + kMaxIndent;

  // The text between the quotes, a piece at a time: each byte becomes at
  // most six, and eight are written.
  void TextBody(std::string_view cp1251) {
    for (std::size_t from = 0; from < cp1251.size(); from += kPiece) {
      const std::string_view piece = cp1251.substr(from, kPiece);
      Room(kEscapedRoom * piece.size());
      at_ = Escaped(piece, at_);
    }
  }
  // Makes sure of n bytes (at most a piece's worth).
  void Room(std::size_t n) {
    if (static_cast<std::size_t>(at_ - buffer_.get()) + n > kChunk) Flush();
  }
  char* Escaped(std::string_view cp1251, char* out) {
    const char* p = cp1251.data();
    const char* end = p + cp1251.size();
    bool plain = true;  // so far each byte is itself
    for (; end - p >= 8; p += 8) {
      std::uint64_t x;
      std::memcpy(&x, p, 8);
      if (Plain8(x)) {
        std::memcpy(out, p, 8);
        out += 8;
        continue;
      }
      plain = false;
      for (int i = 0; i < 8; ++i) out = Escaped(p[i], out);
    }
    if (p == end) return out;
    // The rest of a plain text: the last eight bytes, over some written already.
    if (plain && cp1251.size() >= 8) {
      const std::size_t rest = static_cast<std::size_t>(end - p);
      std::uint64_t x;
      std::memcpy(&x, end - 8, 8);
      if (Plain8(x)) {
        std::memcpy(out + rest - 8, end - 8, 8);
        return out + rest;
      }
    }
    for (; p != end; ++p) out = Escaped(*p, out);
    return out;
  }
  char* Escaped(char c, char* out) {
    const std::uint64_t e = escapes_.Of(static_cast<unsigned char>(c));
    std::memcpy(out, &e, 8);
    return out + (e >> 56);
  }
  void Next() {
    if (!first_) *at_++ = ',';
    if (!compact_) {
      *at_++ = '\n';
      Indent();
    }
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
  // The line break and indent of the given depth, as Next and Close write them.
  std::string Break(int depth) const {
    return compact_ ? std::string() : '\n' + std::string(static_cast<std::size_t>(std::min(depth, kMaxIndent / 4)) * 4, ' ');
  }

  const std::function<void(std::string_view)>& sink_;
  std::unique_ptr<char[]> buffer_;
  char* at_;
  bool compact_;
  int depth_ = 0;
  bool first_ = true;
  TEscapes escapes_;
};

void TJsonWriter::Incomes(const TIncomeList& list) {
  Open('[');
  if (!list.empty()) {
    // {"Amount": "…", "Code": …, "Rate": "…", "SourceName": "…",
    //  "TaxWithheld": "…", "TaxableAmount": "…"}, keys in byte order.
    const std::string key = Break(depth_ + 1) + '"';
    const std::string colon = compact_ ? "\":" : "\": ";
    const TPiece first(Break(depth_) + '{' + key + "Amount" + colon + '"');
    const TPiece next(',' + Break(depth_) + '{' + key + "Amount" + colon + '"');
    const TPiece code("\"," + key + "Code" + colon);
    const TPiece rate(',' + key + "Rate" + colon + '"');
    const TPiece name("\"," + key + "SourceName" + colon + '"');
    const TPiece withheld("\"," + key + "TaxWithheld" + colon + '"');
    const TPiece taxable("\"," + key + "TaxableAmount" + colon + '"');
    const TPiece close('"' + Break(depth_) + '}');
    // Most entries share their rate with the one before, and many tax the
    // whole amount: those texts are copied, not made again.
    bool rated = false;
    Money lastRate;
    char rateText[24] = {};
    std::size_t rateSize = 0;
    // The most one entry takes besides its source name.
    constexpr std::size_t kEntry = 8 * TPiece::kWidth + 4 * 24 + 16;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const TPercent& p = list[i];
      const std::string_view source = list.SourceName(i);
      const bool inPlace = source.size() <= kPiece;
      Room(kEntry + (inPlace ? kEscapedRoom * source.size() : 0));
      char* out = (i == 0 ? first : next).Put(at_);
      char amount[24] = {};
      const std::size_t amountSize = p.Amount.ToChars(amount);
      std::memcpy(out, amount, sizeof amount);
      out += amountSize;
      out = code.Put(out);
      out = std::to_chars(out, out + 11, p.Code).ptr;
      out = rate.Put(out);
      if (!rated || p.Rate != lastRate) {
        rated = true;
        lastRate = p.Rate;
        rateSize = p.Rate.ToChars(rateText);
      }
      std::memcpy(out, rateText, sizeof rateText);
      out += rateSize;
      out = name.Put(out);
      if (inPlace) {
        out = Escaped(source, out);
      } else {
        at_ = out;
        TextBody(source);
        Room(kEntry);
        out = at_;
      }
      out = withheld.Put(out);
      out += p.TaxWithheld.ToChars(out);
      out = taxable.Put(out);
      if (p.TaxableAmount == p.Amount) {
        std::memcpy(out, amount, sizeof amount);
        out += amountSize;
      } else {
        out += p.TaxableAmount.ToChars(out);
      }
      at_ = close.Put(out);
    }
    first_ = false;
  }
  Close(']');
}

// The keys of a record in the order the document gives them (byte order).
template <class Record, std::size_t N>
void WriteRecord(TJsonWriter& w, const Record& record, const TextKey<Record> (&keys)[N]) {
  const TextKey<Record>* sorted[N];
  for (std::size_t i = 0; i < N; ++i) sorted[i] = &keys[i];
  // Sorts pointers, leaving the constant table as it is. kInfoKeys starts with Surname, but its
  // members come out as BirthDate, FirstName, INN, Patronymic, Surname.
  std::sort(sorted, sorted + N, [](auto* a, auto* b) { return std::strcmp(a->Name, b->Name) < 0; });
  w.Open('{');
  for (const auto* k : sorted) {
    w.Key(k->Name);
    w.Text(record.*k->Field);
  }
  w.Close('}');
}

void WriteDocument(const TDeclClass& decl, const std::function<void(std::string_view)>& sink, bool compact) {
  TJsonWriter w(sink, compact);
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
  w.Incomes(decl.Incomes30);
  w.Key("IncomesSpecial");
  w.Incomes(decl.IncomesSpecial);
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

}  // namespace

void WriteJsonText(const TDeclClass& decl, const std::function<void(std::string_view)>& sink) {
  WriteDocument(decl, sink, false);
}

std::string CompactJsonText(const TDeclClass& decl) {
  std::string text;
  WriteDocument(decl, [&](std::string_view part) { text.append(part); }, true);
  return text;
}

}  // namespace decljson
