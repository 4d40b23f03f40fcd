/*
 * Judges the text of an amount, number or free-text box at two moments. TypedCharacter looks at
 * one typed character and may refuse or replace it; JudgeChange then looks at the whole changed
 * text, however it came about, next to the last accepted one. A text that breaks the kind or the
 * limits is put back, except when it only carries on an over-long fraction that was already there.
 * Both moments share the limit tests, in which 0 means no limit.
 */
#include "editors/MaskedEditRule.h"

#include "model/Codepage.h"
#include "model/Money.h"

#include <algorithm>

namespace {

constexpr char kDecimalSeparator = '.';

using textrule::IsDigit;

bool AllDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), IsDigit); }

// The digits before the point (all of them when there is none).
std::size_t WholePart(const std::string& t) { return std::min(t.find(kDecimalSeparator), t.size()); }

// Whether `text` is `last` with one run of characters taken out.
bool IsOneDeletion(const std::string& text, const std::string& last) {
  if (text.size() >= last.size()) return false;
  std::size_t head = 0;
  while (head < text.size() && text[head] == last[head]) ++head;
  // The common head is as long as possible, so what is left of the text must equal the end of
  // `last`: for 1000.5 and 10005 the head is 1000 and the tail 5.
  const std::size_t tail = text.size() - head;
  return text.compare(head, tail, last, last.size() - tail, tail) == 0;
}

}  // namespace

bool TMaskedEditRule::IsAmountWithinLimits(const std::string& text) const {
  if (!Money::Parse(text)) return false;
  const std::size_t sep = text.find(kDecimalSeparator);
  const std::size_t whole = sep == std::string::npos ? text.size() : sep;
  if (WholeLength != 0 && whole > WholeLength) return false;
  // For 123.45 the point is at 3, which leaves 6 - 3 - 1 = 2 digits of fraction.
  if (FractionalLength != 0 && sep != std::string::npos && text.size() - sep - 1 > FractionalLength)
    return false;
  return true;
}

TTextRule::TTyped1251 TMaskedEditRule::TypedCharacter(const std::string& t, std::size_t caret, char ch) const {
  // Length tests count the whole text: a selection is not taken away first.
  switch (EditType) {
    case edtCurrency: {
      if (ch == ',' || ch == '.') {
        if (t.find(kDecimalSeparator) != std::string::npos) return {};
        // A comma is stored as the point. The limits are not tested here: a point typed into 12345
        // after the 2 makes a fraction of three digits, which only JudgeChange measures.
        return {{}, kDecimalSeparator};
      }
      if (!IsDigit(ch)) return {};
      // The caret must not lie beyond the text, or substr throws.
      const std::string candidate = t.substr(0, caret) + ch + t.substr(caret);
      if (!IsAmountWithinLimits(candidate)) return {};
      return {{}, ch};
    }
    case edtDigital:
      // In a whole-number box the fraction does not use up the limit: with WholeLength 5, 1000.5
      // still takes one more digit. A digit typed into that fraction passes here, and JudgeChange
      // puts it back.
      if (!IsDigit(ch) || !FitsLength((WholeNumber ? WholePart(t) : t.size()) + 1)) return {};
      return {{}, ch};
    case edtChar:
      if (IsDigit(ch) || !FitsLength(t.size() + 1)) return {};
      return {{}, ch};
    case edtNone:
      if (!FitsLength(t.size() + 1)) return {};
      return {{}, ch};
  }
  return {};
}

bool TMaskedEditRule::IsRefused(const std::string& t) const {
  switch (EditType) {
    case edtCurrency:
      if (codepage::Trim(t).empty()) {
        // Blanks are emptied afterwards; only the limit applies here.
        return WholeLength != 0 && t.size() > WholeLength;
      }
      return !IsAmountWithinLimits(t);
    case edtDigital:
      // Only the length is measured without outer blanks; a blank still fails the digit test. The
      // empty text passes.
      return !FitsLength(codepage::Trim(t).size()) || !std::all_of(t.begin(), t.end(), IsDigit);
    case edtChar:
      return !FitsLength(t.size()) || std::any_of(t.begin(), t.end(), IsDigit);
    case edtNone:
      return !FitsLength(t.size());
  }
  return true;
}

bool TMaskedEditRule::IsShrunkFraction(const std::string& t, const std::string& last) const {
  const bool wholeNumber = EditType == edtDigital && WholeNumber;
  if (EditType != edtCurrency && !wholeNumber) return false;
  const std::size_t point = t.find(kDecimalSeparator);
  const std::size_t lastPoint = last.find(kDecimalSeparator);
  if (point == std::string::npos || lastPoint == std::string::npos) return false;
  const std::string whole = t.substr(0, point), fraction = t.substr(point + 1);
  const std::string lastFraction = last.substr(lastPoint + 1);
  // The new fraction must be a beginning of the old one. Equal fractions pass too, so the whole
  // part can be edited while an over-long fraction stays.
  if (lastFraction.compare(0, fraction.size(), fraction) != 0 || fraction.size() > lastFraction.size()) return false;
  // An empty fraction counts as digits, so 1000. is accepted on the way from 1000.5 to 1000.
  if (wholeNumber) return !whole.empty() && AllDigits(whole) && AllDigits(fraction) && FitsLength(whole.size());
  // FractionalLength is left out on purpose of this test: exceeding it is what the exception
  // allows.
  return Money::Parse(t) && (WholeLength == 0 || whole.size() <= WholeLength);
}

bool TMaskedEditRule::LosesPointOnly(const std::string& t, const std::string& last) const {
  if (EditType != edtDigital || !WholeNumber) return false;
  const std::size_t lastPoint = last.find(kDecimalSeparator);
  // With nothing after the point, as in 1000., no digit can join the whole part, so the point may
  // go.
  if (lastPoint == std::string::npos || lastPoint + 1 == last.size()) return false;
  if (t.find(kDecimalSeparator) != std::string::npos) return false;
  // Backspace, Delete or cut over the point that leave a digit after it.
  return IsOneDeletion(t, last) && last.compare(0, t.size(), t) != 0;
}

TJudgedText TMaskedEditRule::JudgeChange(const std::optional<std::string>& t, std::size_t,
                                         std::size_t caretBefore) const {
  if (!t) return PutBack(caretBefore);
  // A last text that does not convert counts as empty; it then has no point, and neither fraction
  // rule applies.
  const std::string last = textrule::To1251(LastText()).value_or(std::string());
  // This must come before IsRefused: 10005 made from 1000.5 is all digits and would pass there.
  if (LosesPointOnly(*t, last)) return PutBack(caretBefore);
  if (IsRefused(*t) && !IsShrunkFraction(*t, last)) return PutBack(caretBefore);
  if (EditType == edtCurrency && !t->empty() && codepage::Trim(*t).empty()) return Show("", caretBefore);
  return Keep();
}
