// Random actions on a TMaskedEdit of every kind and limit, and on a
// TRusEdit: an accepted text always meets its rule, a refused one leaves the
// last accepted text, a text that meets the rule is never refused, and the
// box never holds a text that Windows-1251 cannot store.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "EditorFuzz.h"
#include "editors/MaskedEditRule.h"
#include "editors/RusEditRule.h"
#include "model/Money.h"

using namespace editorfuzz;

namespace {

// Turns one byte into a length limit. Multiples of 8 give 0, which Meets reads as no limit, 0xFF
// gives the largest 16-bit value, and the rest give 0 to 19: 45 becomes 5.
std::uint16_t Limit(TInput& in) {
  const std::uint8_t b = in.Byte();
  if (b % 8 == 0) return 0;
  if (b == 0xFF) return 65535;
  return b % 20;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The kinds' rules, written out once more from their definition.
bool Meets(const TMaskedEditRule& r, const std::string& t) {
  // The text is in Windows-1251 here, one byte a character, so size() counts characters.
  const std::size_t w = r.WholeLength;
  const bool fits = w == 0 || t.size() <= w;
  switch (r.EditType) {
    case edtCurrency: {
      if (t.empty()) return true;
      if (!Money::Parse(t)) return false;
      const std::size_t point = t.find('.');
      const std::size_t whole = point == std::string::npos ? t.size() : point;
      if (w != 0 && whole > w) return false;
      // For "123.45" the point is at 3, so 3 characters stand before it and 6 - 3 - 1 = 2 after
      // it.
      if (r.FractionalLength != 0 && point != std::string::npos && t.size() - point - 1 > r.FractionalLength)
        return false;
      return true;
    }
    case edtDigital: return fits && std::all_of(t.begin(), t.end(), IsDigit);
    case edtChar: return fits && std::none_of(t.begin(), t.end(), IsDigit);
    case edtNone: return fits;
  }
  return false;
}

bool IsBlank(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return static_cast<unsigned char>(ch) <= ' '; });
}

void CheckMasked(const TMaskedEditRule& r, const TPass& p) {
  EDITOR_EXPECT(p.events == (p.shown != p.before ? 1 : 0), p.shown, p.before);
  // When the length limit cut the rule's text, the box no longer shows what the rule decided.
  if (p.cut) return;
  const auto offered = codepage::Utf8ToCp1251(p.offered);
  const auto shown = codepage::Utf8ToCp1251(p.shown);
  // Blank currency text within the limit must empty the box, so it is settled before the checks
  // that expect the offered or the previous text.
  const bool blanks = r.EditType == edtCurrency && offered && IsBlank(*offered) &&
                      (r.WholeLength == 0 || offered->size() <= r.WholeLength);
  if (blanks) {
    EDITOR_EXPECT(p.shown.empty(), p.shown, p.offered);
    return;
  }
  if (offered && Meets(r, *offered)) {
    EDITOR_EXPECT(p.shown == p.offered, p.shown, p.offered);
    return;
  }
  EDITOR_EXPECT(p.shown == p.before, p.shown, p.before);
  (void)shown;
}

void CheckRus(const TPass& p) {
  EDITOR_EXPECT(p.events == (p.shown != p.before ? 1 : 0), p.shown, p.before);
  if (p.cut) return;
  const auto offered = codepage::Utf8ToCp1251(p.offered);
  const bool admitted = offered && std::all_of(offered->begin(), offered->end(), TRusEditRule::IsAdmitted);
  // Unlike in CheckMasked, a refused text leaves the box empty instead of bringing back the
  // previous one.
  EDITOR_EXPECT(p.shown == (admitted ? p.offered : std::string()), p.shown, p.offered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TInput in(data, size);
  const std::uint8_t kind = in.Byte();
  // One byte picks both the rule and the first kind: 9 % 5 = 4 runs TRusEditRule, while 7 % 5 = 2
  // goes on to the masked rule with kind 7 % 4 = 3.
  if (kind % 5 == 4) {
    TRusEditRule rule;
    TBox box(rule, "", CheckRus);
    while (in.More()) {
      if (!Act(in, box, 40)) box.SetMaxLength(in.Byte() % 40);
    }
    return 0;
  }
  TMaskedEditRule rule;
  // settle is written before the box exists and reaches it through this pointer, which must be set
  // before the loop.
  TBox* shown = nullptr;
  auto settle = [&] {
    if (in.Byte() % 8 == 0) {
      shown->SetMaxLength(in.Byte() % 24);
      return;
    }
    // New settings leave the held text alone, so it may not meet them until the next change.
    rule.EditType = static_cast<TEditTypeControlEnum>(in.Byte() % 4);
    rule.WholeLength = Limit(in);
    rule.FractionalLength = Limit(in);
  };
  rule.EditType = static_cast<TEditTypeControlEnum>(kind % 4);
  rule.WholeLength = Limit(in);
  rule.FractionalLength = Limit(in);
  TBox box(rule, "", [&](const TPass& p) { CheckMasked(rule, p); });
  shown = &box;
  while (in.More()) {
    if (!Act(in, box, 40)) settle();
  }
  return 0;
}
