#include "cli/DeclJson.h"

#include <locale.h>
#include <stdlib.h>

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

// Reads a document by the rules the tool has always read JSON with: only an
// object or an array at the top; raw control characters in strings and an
// unknown escape ("\q" is "q") are taken; a number is the longest run of its
// characters and must then convert ("1." is 1). Strings are kept as UTF-8,
// a lone half of a surrogate pair as its own three bytes. A refusal names
// the byte offset the tool has always named, and the same words.
class TReader {
public:
  explicit TReader(std::string_view text) : head_(text.data()), at_(text.data()), end_(text.data() + text.size()) {}

  TValue Document() {
    // A UTF-8 byte order mark, once more (the caller has taken off one).
    if (end_ - at_ > 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
    TValue root;
    const char token = NextToken();
    if (token == '[') {
      root.Kind = TValue::Array;
      if (!ParseArray(root)) Throw();
    } else if (token == '{') {
      root.Kind = TValue::Object;
      if (!ParseObject(root)) Throw();
    } else {
      Fail("illegal value");
      Throw();
    }
    EatSpace();
    if (at_ < end_) {
      Fail("garbage at the end of the document");
      Throw();
    }
    return root;
  }

private:
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }
  [[noreturn]] void Throw() {
    throw EJsonInput("Ошибка в JSON (байт " + std::to_string(at_ - head_) + "): " + error_);
  }

  bool EatSpace() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    return at_ < end_;
  }
  // The next structural character, taken; 0 (also taken) for anything else.
  char NextToken() {
    if (!EatSpace()) return 0;
    const char c = *at_++;
    switch (c) {
      case '[': case '{': case ':': case ',': case ']': case '}': case '"': return c;
      default: return 0;
    }
  }

  bool ParseObject(TValue& o) {
    if (++depth_ > kMaxDepth) return Fail("too deeply nested document");
    char token = NextToken();
    while (token == '"') {
      const std::size_t keyAt = static_cast<std::size_t>(at_ - head_) - 1;
      std::string key;
      if (!ParseString(key)) return false;
      if (NextToken() != ':') return Fail("missing name separator");
      if (!EatSpace()) return Fail("unterminated object");
      o.Members.push_back({std::move(key), TValue{}});
      o.Members.back().second.At = keyAt;
      if (!ParseValue(o.Members.back().second)) return false;
      token = NextToken();
      if (token != ',') break;
      token = NextToken();
      if (token == '}') return Fail("object is missing after a comma");
    }
    if (token != '}') return Fail("unterminated object");
    --depth_;
    return true;
  }

  bool ParseArray(TValue& a) {
    if (++depth_ > kMaxDepth) return Fail("too deeply nested document");
    if (!EatSpace()) return Fail("unterminated array");
    if (*at_ == ']') {
      NextToken();
    } else {
      for (;;) {
        if (!EatSpace()) return Fail("unterminated array");
        a.Elements.emplace_back();
        if (!ParseValue(a.Elements.back())) return false;
        const char token = NextToken();
        if (token == ']') break;
        if (token != ',') return Fail(EatSpace() ? "missing value separator" : "unterminated array");
      }
    }
    --depth_;
    return true;
  }

  bool Word(std::string_view rest, TValue& v, TValue::TKind kind) {
    if (end_ - at_ < static_cast<std::ptrdiff_t>(rest.size()) + 1) return Fail("illegal value");
    for (char c : rest)
      if (*at_++ != c) return Fail("illegal value");
    v.Kind = kind;
    return true;
  }

  bool ParseValue(TValue& v) {
    switch (*at_++) {
      case 'n': return Word("ull", v, TValue::Null);
      case 't': return Word("rue", v, TValue::Bool);
      case 'f': return Word("alse", v, TValue::Bool);
      case '"': v.Kind = TValue::String; return ParseString(v.Str);
      case '[': v.Kind = TValue::Array; return ParseArray(v);
      case '{': v.Kind = TValue::Object; return ParseObject(v);
      case ',': return Fail("illegal value");
      case '}': case ']': return Fail("object is missing after a comma");
      default: --at_; v.Kind = TValue::Number; return ParseNumber(v.Num);
    }
  }

  bool ParseNumber(double& out) {
    const char* start = at_;
    bool isInt = true;
    auto digit = [&] { return at_ < end_ && *at_ >= '0' && *at_ <= '9'; };
    if (at_ < end_ && *at_ == '-') ++at_;
    if (at_ < end_ && *at_ == '0') ++at_;
    else while (digit()) ++at_;
    if (at_ < end_ && *at_ == '.') {
      ++at_;
      for (; digit(); ++at_) isInt = isInt && *at_ == '0';
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      isInt = false;
      ++at_;
      if (at_ < end_ && (*at_ == '-' || *at_ == '+')) ++at_;
      while (digit()) ++at_;
    }
    if (at_ >= end_) return Fail("invalid termination by number");
    const std::string_view number(start, static_cast<std::size_t>(at_ - start));
    if (isInt) {
      std::int64_t n;
      const auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
      if (ec == std::errc() && p == number.data() + number.size() && !number.empty()) {
        out = static_cast<double>(n);
        return true;
      }
    }
    // What is left must be a finite double as a whole; a value that rounds
    // to zero from nonzero digits is refused like one too large.
    const std::string copy(number);
    char* stop = nullptr;
    // In the C locale's terms, whatever the user's: "1.5" has a point.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const double d = copy.empty() ? 0 : ::strtod_l(copy.c_str(), &stop, c);
    if (copy.empty() || stop != copy.c_str() + copy.size() || !std::isfinite(d)) return Fail("illegal number");
    if (d == 0)
      for (char c : copy) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return Fail("illegal number");
      }
    out = d;
    return true;
  }

  // The valid UTF-8 character at at_ (no overlong form, no surrogate,
  // nothing past U+10FFFF): its length, or 0.
  std::size_t Utf8Char() const {
    const auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(at_[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    std::ptrdiff_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 3;
      if (lead == 0xE0) lo = 0xA0;
      else if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 4;
      if (lead == 0xF0) lo = 0x90;
      else if (lead == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    if (end_ - at_ < n || b(1) < lo || b(1) > hi) return 0;
    for (std::ptrdiff_t i = 2; i < n; ++i)
      if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return static_cast<std::size_t>(n);
  }

  static void PutCode(std::string& out, unsigned cp) {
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
  }

  // After the opening quote. Escapes are read in a second pass, as the tool
  // always has, so that a bad byte before the first one is named first.
  bool ParseString(std::string& out) {
    const char* start = at_;
    bool escapes = false;
    while (at_ < end_ && *at_ != '"') {
      if (*at_ == '\\') {
        escapes = true;
        break;
      }
      const std::size_t n = Utf8Char();
      if (n == 0) return Fail("invalid UTF8 string");
      at_ += n;
    }
    // Past the closing quote, or past the first backslash.
    ++at_;
    if (at_ >= end_) return Fail("unterminated string");
    if (!escapes) {
      out.assign(start, static_cast<std::size_t>(at_ - start - 1));
      return true;
    }
    at_ = start;
    out.clear();
    unsigned high = 0;  // a high surrogate waiting for its low half
    auto flushHigh = [&] {
      if (high) PutCode(out, high);
      high = 0;
    };
    while (at_ < end_ && *at_ != '"') {
      unsigned cp;
      if (*at_ == '\\') {
        if (!Escape(cp)) return Fail("invalid escape sequence");
      } else {
        const std::size_t n = Utf8Char();
        if (n == 0) return Fail("invalid UTF8 string");
        if (n == 1) {
          cp = static_cast<unsigned char>(*at_);
        } else {
          flushHigh();
          out.append(at_, n);
          at_ += n;
          continue;
        }
        ++at_;
      }
      if (high && cp >= 0xDC00 && cp <= 0xDFFF) {
        PutCode(out, 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00));
        high = 0;
        continue;
      }
      flushHigh();
      if (cp >= 0xD800 && cp <= 0xDBFF) high = cp;
      else PutCode(out, cp);
    }
    flushHigh();
    ++at_;
    if (at_ >= end_) return Fail("unterminated string");
    return true;
  }

  bool Escape(unsigned& cp) {
    ++at_;
    if (at_ >= end_) return false;
    const char e = *at_++;
    switch (e) {
      case 'b': cp = 0x8; return true;
      case 'f': cp = 0xC; return true;
      case 'n': cp = 0xA; return true;
      case 'r': cp = 0xD; return true;
      case 't': cp = 0x9; return true;
      case 'u': {
        cp = 0;
        if (at_ > end_ - 4) return false;
        for (int i = 0; i < 4; ++i, ++at_) {
          const char c = *at_;
          unsigned d;
          if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
          else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
          else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
          else return false;
          cp = cp * 16 + d;
        }
        return true;
      }
      default: cp = static_cast<unsigned char>(e); return true;  // " \ / and any other
    }
  }

  const char* head_;
  const char* at_;
  const char* end_;
  int depth_ = 0;
  const char* error_ = "";
};

TValue Parse(std::string_view text) { return TReader(text).Document(); }

std::string Named(const std::string& key, const char* each, int times);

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
    throw EJsonInput("Ключ «" + Named(firstPath, "\xEF\xBF\xBD", 3) + "» повторяется");
}

// A key may hold a lone half of a surrogate pair (kept as its three bytes),
// which is no character: a message names it as the tool always has, one "?"
// for each such half, or U+FFFD for each of its bytes in the message about a
// repeated key.
bool LoneSurrogateAt(const std::string& s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0;
}
std::string Named(const std::string& key, const char* each, int times) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (!LoneSurrogateAt(key, i)) {
      out += key[i];
      continue;
    }
    for (int k = 0; k < times; ++k) out += each;
    i += 2;
  }
  return out;
}

// ---- JSON to declaration -------------------------------------------------

std::string Join(const std::string& path, const char* key) { return path.empty() ? std::string(key) : path + '.' + key; }

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw EJsonInput("Ключ «" + Named(path, "?", 1) + "»: " + what);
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
    throw EJsonInput("Неизвестный ключ «" + Named(path.empty() ? *unknown : path + '.' + *unknown, "?", 1) + "»");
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
    // Beyond the basic plane, or half of a surrogate pair: nothing 1251 has.
    if (b >= 0xF0 || (b == 0xED && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xA0))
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
    auto entry = std::make_unique<TPercent>();
    if (is30) entry->Rate = kRate30;
    if (const TValue* f = o.Find("Code"))
      entry->Code = static_cast<std::int32_t>(IntegerAt(*f, Join(at, "Code"), std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
    if (const TValue* f = o.Find("SourceName")) entry->SourceName = TextAt(*f, Join(at, "SourceName"));
    if (const TValue* f = o.Find("Amount")) entry->Amount = AmountAt(*f, Join(at, "Amount"));
    if (const TValue* f = o.Find("TaxWithheld")) entry->TaxWithheld = AmountAt(*f, Join(at, "TaxWithheld"));
    if (const TValue* f = o.Find("Rate")) {
      entry->Rate = AmountAt(*f, Join(at, "Rate"));
      if (is30 && entry->Rate != kRate30)
        Fail(Join(at, "Rate"), "в списке доходов по ставке 30 % ставка должна быть \"30\"");
    }
    if (const TValue* f = o.Find("TaxableAmount")) entry->TaxableAmount = AmountAt(*f, Join(at, "TaxableAmount"));
    list.push_back(std::move(entry));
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

void FromJsonText(std::string_view text, TDeclClass& decl) {
  if (text.size() > kMaxJsonSize) throw EJsonInput(TooLongMessage());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const TValue doc = Parse(text);
  if (doc.Kind != TValue::Object) throw EJsonInput("Декларация в JSON должна быть объектом");
  RefuseDuplicateKeys(doc);
  FromJson(doc, decl);
}

// ---- the text of dump ----------------------------------------------------------

namespace {

// Writes the declaration in the indented form, without building the
// document: keys in order, four blanks a level (or none, compact). The text is
// made in a buffer of its own and handed on a piece at a time.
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
  void Element() {
    Room(kNext);
    Next();
  }
  void Text(const std::string& cp1251) {
    Room(1);
    *at_++ = '"';
    // A piece at a time: each byte becomes at most six ("\u00XX").
    for (std::size_t from = 0; from < cp1251.size(); from += kPiece) {
      const std::string_view piece = std::string_view(cp1251).substr(from, kPiece);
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

  const std::function<void(std::string_view)>& sink_;
  std::unique_ptr<char[]> buffer_;
  char* at_;
  bool compact_;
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
  for (const auto& p : list) {
    w.Element();
    w.Open('{');
    w.Key("Amount");
    w.Amount(p->Amount);
    w.Key("Code");
    w.Number(p->Code);
    w.Key("Rate");
    w.Amount(p->Rate);
    w.Key("SourceName");
    w.Text(p->SourceName);
    w.Key("TaxWithheld");
    w.Amount(p->TaxWithheld);
    w.Key("TaxableAmount");
    w.Amount(p->TaxableAmount);
    w.Close('}');
  }
  w.Close(']');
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
