// Random actions on a TMaskedDocEdit under every mask: an accepted text
// always has the mask's shape, a refused one leaves the last accepted text,
// a text of the right shape is never refused, and the box never holds a text
// that Windows-1251 cannot store.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <set>
#include <string>

#include "EditorFuzz.h"
#include "editors/MaskedDocEditRule.h"

using namespace editorfuzz;

namespace {

// Each 1251 byte as its class: 9 digit, _ blank, A capital, - hyphen, x other.
std::string Classes(const std::string& t) {
  std::string c;
  for (char ch : t) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= '0' && b <= '9') c += '9';
    else if (b == ' ') c += '_';
    else if ((b >= 0xC0 && b <= 0xDF) || b == 0xA8) c += 'A';  // Ё is a capital too
    else if (b == '-') c += '-';
    else c += 'x';
  }
  return c;
}

// Roman parts the series takes: hundreds as that many C, then the usual
// tens and units, nine letters at most; and the empty part.
const std::set<std::string>& RomanParts() {
  static const std::set<std::string> parts = [] {
    static const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    std::set<std::string> s;
    for (int h = 0; h <= 9; ++h)
      for (const char* t : tens)
        for (const char* u : units) {
          const std::string p = std::string(h, 'C') + t + u;
          if (p.size() <= 9) s.insert(p);
        }
    return s;
  }();
  return parts;
}


bool HasShape(TDocumentMaskEnum mask, const std::string& t) {
  static const std::regex d99("9{0,2}(_[9_]{0,7})?");
  static const std::regex d99_("9{0,2}(_9{0,2}(_[9_]{0,6})?)?");
  static const std::regex bb("A{0,2}(_9{0,6})?");
  static const std::regex bb0("A{0,2}(_9{0,7})?");
  const std::string c = Classes(t);
  switch (mask) {
    case edt99: return std::regex_match(c, d99);
    case edt99_: return std::regex_match(c, d99_);
    case edtBB: return std::regex_match(c, bb);
    case edtBB0: return std::regex_match(c, bb0);
    case edtR_BB: {
      const std::size_t dash = t.find('-');
      if (!RomanParts().count(t.substr(0, dash))) return false;
      return dash == std::string::npos || std::regex_match(c.substr(dash + 1), bb);
    }
    case edtNone1: return t.size() <= 20;
    case edtNone2: return t.size() <= 14;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TInput in(data, size);
  TMaskedDocEditRule rule;
  rule.EditType = static_cast<TDocumentMaskEnum>(in.Byte() % 7);
  TBox box(rule, "", [&](const TPass& p) {
    EDITOR_EXPECT(p.events == (p.shown != p.before ? 1 : 0), p.shown, p.before);
    if (p.cut) return;
    const auto offered = codepage::Utf8ToCp1251(p.offered);
    const auto shown = codepage::Utf8ToCp1251(p.shown);
    if (offered && HasShape(rule.EditType, *offered)) {
      EDITOR_EXPECT(p.shown == p.offered, p.shown, p.offered);
      return;
    }
    // Refused, or raised to capitals and Roman letters letter for letter.
    if (p.shown == p.before) return;
    EDITOR_EXPECT(HasShape(rule.EditType, *shown), p.shown, p.offered);
    EDITOR_EXPECT(offered && offered->size() == shown->size(), p.shown, p.offered);
  });
  while (in.More()) {
    if (Act(in, box, 24)) continue;
    if (in.Byte() % 4 == 0) box.SetMaxLength(in.Byte() % 24);
    else rule.EditType = static_cast<TDocumentMaskEnum>(in.Byte() % 7);
  }
  return 0;
}
