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

// A fraction longer than the box takes that only lost digits from its end
// (in a whole-number box: any fraction, which only a file brings in).
bool Shrunk(const TMaskedEditRule& r, const std::string& t, const std::string& before) {
  const bool whole = r.EditType == edtDigital && r.WholeNumber;
  if (r.EditType != edtCurrency && !whole) return false;
  const std::size_t p = t.find('.'), q = before.find('.');
  if (p == std::string::npos || q == std::string::npos) return false;
  const std::string f = t.substr(p + 1), g = before.substr(q + 1);
  if (f.size() > g.size() || g.substr(0, f.size()) != f) return false;
  const std::string w = t.substr(0, p);
  if (whole)
    return !w.empty() && std::all_of(w.begin(), w.end(), IsDigit) && std::all_of(f.begin(), f.end(), IsDigit) &&
           (r.WholeLength == 0 || w.size() <= r.WholeLength);
  return Money::Parse(t).has_value() && (r.WholeLength == 0 || w.size() <= r.WholeLength);
}

// A whole-number box never loses its point while a digit after it stays:
// Delete, Backspace or a cut over the point alone would multiply the number.
bool PointLost(const TMaskedEditRule& r, const std::string& t, const std::string& before) {
  if (r.EditType != edtDigital || !r.WholeNumber || t.find('.') != std::string::npos) return false;
  const std::size_t q = before.find('.');
  if (q == std::string::npos || q + 1 == before.size() || t.size() >= before.size()) return false;
  // What is left of the whole part alone is never more than it was.
  if (before.compare(0, t.size(), t) == 0) return false;
  for (std::size_t from = 0; from <= t.size(); ++from) {
    const std::size_t gone = before.size() - t.size();
    if (from <= q && q < from + gone && from + gone < before.size() &&
        before.substr(0, from) + before.substr(from + gone) == t)
      return true;
  }
  return false;
}

bool IsBlank(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return static_cast<unsigned char>(ch) <= ' '; });
}

void CheckMasked(const TMaskedEditRule& r, const TPass& p) {
  EDITOR_EXPECT(p.events == (p.shown != p.before ? 1 : 0), p.shown, p.before);
  if (p.cut) return;
  const auto offered = codepage::Utf8ToCp1251(p.offered);
  const auto shown = codepage::Utf8ToCp1251(p.shown);
  const bool blanks = r.EditType == edtCurrency && offered && IsBlank(*offered) &&
                      (r.WholeLength == 0 || offered->size() <= r.WholeLength);
  if (blanks) {
    EDITOR_EXPECT(p.shown.empty(), p.shown, p.offered);
    return;
  }
  const auto before = codepage::Utf8ToCp1251(p.before).value_or(std::string());
  if (offered && (Meets(r, *offered) || Shrunk(r, *offered, before)) && !PointLost(r, *offered, before)) {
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
  if (kind % 5 == 4) {
    TRusEditRule rule;
    TBox box(rule, "", CheckRus);
    while (in.More()) {
      if (!Act(in, box, 40)) box.SetMaxLength(in.Byte() % 40);
    }
    return 0;
  }
  TMaskedEditRule rule;
  TBox* shown = nullptr;
  auto settle = [&] {
    if (in.Byte() % 8 == 0) {
      shown->SetMaxLength(in.Byte() % 24);
      return;
    }
    rule.EditType = static_cast<TEditTypeControlEnum>(in.Byte() % 4);
    rule.WholeLength = Limit(in);
    rule.FractionalLength = Limit(in);
    rule.WholeNumber = in.Byte() % 2 == 0;
  };
  rule.EditType = static_cast<TEditTypeControlEnum>(kind % 4);
  rule.WholeLength = Limit(in);
  rule.FractionalLength = Limit(in);
  rule.WholeNumber = in.Byte() % 2 == 0;
  TBox box(rule, "", [&](const TPass& p) { CheckMasked(rule, p); });
  shown = &box;
  while (in.More()) {
    if (!Act(in, box, 40)) settle();
  }
  return 0;
}
