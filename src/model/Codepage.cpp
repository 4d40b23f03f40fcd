#include "model/Codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace codepage {
namespace {

// RAII over one iconv descriptor.
class Iconv {
public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // Throwing here means the destructor does not run, so iconv_close is never given the invalid
    // descriptor.
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  // A copy would close the same descriptor a second time.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Whole text; empty on any character that cannot be converted.
  std::optional<std::string> Convert(std::string_view in) {
    // Returns the descriptor to its initial state, because an earlier failed text may have left it
    // midway.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes per input byte cover the widest UTF-8 character, so running out of room is
    // not a case to handle.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // The call without input writes out anything iconv still holds back; dstLeft is final only
    // after it.
    if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
  }

private:
  iconv_t cd_;
};

// The one byte 1251 leaves undefined stands for the C1 control of the same
// number, as the web's table of 1251 has it, so that every byte a text can
// hold comes back from its UTF-8.
constexpr unsigned char kUndefined = 0x98;
constexpr std::string_view kUndefinedUtf8 = "\xC2\x98";

// One table per direction, built once through iconv: single-byte code pages
// map byte for byte, so per-text iconv calls are not needed.
struct Tables {
  std::array<std::string, 256> toUtf8;
  std::array<char, 256> to866{};
  Tables() {
    Iconv utf8("UTF-8", "CP1251");
    Iconv oem("CP866", "CP1251");
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      std::string_view one(&c, 1);
      toUtf8[b] = utf8.Convert(one).value_or(std::string(kUndefinedUtf8));
      auto o = oem.Convert(one);
      to866[b] = o && o->size() == 1 ? (*o)[0] : '?';
    }
    // What 866 lacks gets its nearest plain character: typographic quotes
    // (common in organisation names), dashes and the ellipsis, and letters
    // that look the same in Latin or Russian.
    static constexpr struct {
      unsigned char from;
      char to;
    } kNearest[] = {
        {0x84, '"'},  {0x93, '"'},  {0x94, '"'},  {0xAB, '"'},  {0xBB, '"'},   // „ “ ” « »
        {0x82, '\''}, {0x91, '\''}, {0x92, '\''}, {0x8B, '\''}, {0x9B, '\''},  // ‚ ‘ ’ ‹ ›
        {0x96, '-'},  {0x97, '-'},  {0xAD, '-'},                              // – — soft hyphen
        {0x85, '.'},                                                          // …
        {0x89, '%'},  {0xA6, '|'},                                            // ‰ ¦
        {0xB2, 'I'},  {0xB3, 'i'},  {0xA3, 'J'},  {0xBC, 'j'},  {0xBD, 'S'},  {0xBE, 's'},  // І і Ј ј Ѕ ѕ
        {0xA5, '\x83'}, {0xB4, '\xA3'},                                       // Ґ ґ as Г г
    };
    for (const auto& n : kNearest) to866[n.from] = n.to;
  }
};

// A function-local static is initialised once even when threads race to it, and the tables are
// only read afterwards.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  const Tables& t = tables();
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (unsigned char c : cp1251) out += t.toUtf8[c];
  return out;
}

// The view points into the static table, so it stays usable after the call.
std::string_view Utf8Of(unsigned char cp1251) { return tables().toUtf8[cp1251]; }

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) return std::string(utf8);
  thread_local Iconv conv("CP1251", "UTF-8");
  // iconv knows no U+0098: the text goes through in the pieces between its
  // occurrences. Its two bytes can be nothing else in valid UTF-8, and a
  // piece that is not valid UTF-8 fails on its own.
  std::string out;
  for (;;) {
    const std::size_t at = utf8.find(kUndefinedUtf8);
    auto piece = conv.Convert(utf8.substr(0, at));
    if (!piece) return std::nullopt;
    out += *piece;
    if (at == std::string_view::npos) return out;
    out += static_cast<char>(kUndefined);
    utf8.remove_prefix(at + kUndefinedUtf8.size());
  }
}

bool IsCp1251Representable(char32_t cp) {
  if (cp < 0x80) return true;
  // Surrogates and values past the Unicode range have no UTF-8 form to test. Others are encoded by
  // hand below: U+0451 (ё) becomes D1 91.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  char buf[4];
  std::size_t n;
  if (cp < 0x800) { buf[0] = char(0xC0 | (cp >> 6)); buf[1] = char(0x80 | (cp & 0x3F)); n = 2; }
  else if (cp < 0x10000) { buf[0] = char(0xE0 | (cp >> 12)); buf[1] = char(0x80 | ((cp >> 6) & 0x3F)); buf[2] = char(0x80 | (cp & 0x3F)); n = 3; }
  else { buf[0] = char(0xF0 | (cp >> 18)); buf[1] = char(0x80 | ((cp >> 12) & 0x3F)); buf[2] = char(0x80 | ((cp >> 6) & 0x3F)); buf[3] = char(0x80 | (cp & 0x3F)); n = 4; }
  return Utf8ToCp1251(std::string_view(buf, n)).has_value();
}

std::string Cp1251ToCp866(std::string_view cp1251) {
  std::string out(cp1251);
  Cp1251ToCp866InPlace(out);
  return out;
}

void Cp1251ToCp866InPlace(std::string& text) {
  const Tables& t = tables();
  // Without the cast, a signed char at or above 0x80 would give a negative index.
  for (char& c : text) c = t.to866[static_cast<unsigned char>(c)];
}

std::string UpperCase1251(std::string_view cp1251) {
  std::string out(cp1251);
  for (char& ch : out) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c -= 32;
    else if (c >= 0xE0) c -= 32;   // а..я -> А..Я
    else if (c == 0xB8) c = 0xA8;  // ё -> Ё
    else {
      // The other Cyrillic letters of 1251 (Ukrainian, Belarusian, Serbian, Macedonian).
      static constexpr unsigned char lower[] = {0x83, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA2, 0xB3, 0xB4, 0xBA, 0xBC, 0xBE, 0xBF};
      // Paired with the table above by position: 0xB3 is at index 8 there and becomes 0xB2 here.
      static constexpr unsigned char upper[] = {0x81, 0x80, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0xA1, 0xB2, 0xA5, 0xAA, 0xA3, 0xBD, 0xAF};
      for (std::size_t i = 0; i < sizeof lower; ++i)
        if (c == lower[i]) { c = upper[i]; break; }
    }
    ch = static_cast<char>(c);
  }
  return out;
}

std::string Trim(std::string_view text) {
  // The bytes are compared as unsigned, so Cyrillic letters are not mistaken for control
  // characters; an all-blank text ends with b == e and gives an empty string.
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::size_t Utf8Length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n;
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
  if (bytes.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return n;
}

}  // namespace codepage
