// Random actions on a TkvDEdit with assorted bounds: the box always shows
// the ten-character mask with its two points in place, a finished text of
// that shape is never refused, and the date's marks (colour, IsCorr, SDate)
// follow the text shown.

#include <cstddef>
#include <cstdint>
#include <string>

#include "EditorFuzz.h"
#include "editors/kvDEditRule.h"
#include "model/Date.h"

using namespace editorfuzz;

namespace {

const std::string kMask(TkvDEditRule::kEmptyMask);

bool HasMask(const std::string& shown) {
  const std::string t = codepage::Utf8ToCp1251(shown).value_or(std::string());
  if (t.size() != 10) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((t[i] == '.') != (i == 2 || i == 5)) return false;
    // No letter ever stands in a date.
    if (t[i] != '.' && t[i] != ' ' && (t[i] < '0' || t[i] > '9')) return false;
  }
  return true;
}

std::string Bound(TInput& in) {
  static const char* const kBounds[] = {"01.01.1900", "01.01.2002", "15.03.1970", "31.12.9999",
                                        "29.02.2000", "32.13.1900", "",           "  .  .    "};
  const std::uint8_t b = in.Byte();
  if (b == 0xFF) return in.Text(12);
  return kBounds[b % (sizeof kBounds / sizeof kBounds[0])];
}

void CheckMarks(const TkvDEditRule& r, const std::string& shown) {
  const bool black = r.Colour() == TDateColour::Black;
  EDITOR_EXPECT(r.IsCorr() == black, shown);
  EDITOR_EXPECT(r.SDate() == (black ? shown : kMask), r.SDate(), shown);
  if (r.Colour() == TDateColour::Red) return;
  const auto date = ParseDate(shown);
  const auto lo = ParseDate(r.MinDate);
  const auto hi = ParseDate(r.MaxDate);
  EDITOR_EXPECT(date && lo && hi && shown.find(' ') == std::string::npos, shown);
  EDITOR_EXPECT(black == (*lo <= *date && *date <= *hi), shown, r.MinDate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TInput in(data, size);
  TkvDEditRule rule;
  TBox box(rule, kMask, [&](const TPass& p) {
    EDITOR_EXPECT(p.events == (p.judged.Put ? 2 : 1), p.shown, p.offered);
    CheckMarks(rule, p.shown);
    // What the rules make of a change has the mask's shape; only a box whose
    // length limit once cut the text can hold anything else.
    if (p.judged.Put && p.judged.Text != p.before) EDITOR_EXPECT(HasMask(p.judged.Text), p.judged.Text, p.offered);
    if (!p.cut && HasMask(p.before)) EDITOR_EXPECT(HasMask(p.shown), p.shown, p.offered);
    if (HasMask(p.offered)) EDITOR_EXPECT(p.shown == p.offered, p.shown, p.offered);
  });
  while (in.More()) {
    if (Act(in, box, 14)) continue;
    switch (in.Byte() % 4) {
      case 0: rule.MinDate = Bound(in); break;
      case 1: rule.MaxDate = Bound(in); break;
      case 2:
        rule.Recheck();
        CheckMarks(rule, box.Text());
        break;
      default: box.SetMaxLength(in.Byte() % 4 == 0 ? in.Byte() % 12 : 0); break;
    }
  }
  return 0;
}
