/*
 * Decides, for the mask chosen by EditType, what the text may look like at each moment of editing.
 * TypedCharacter tries one character on a copy of the text before it goes in and may ask for an
 * automatic blank; JudgeChange then has Normalised examine the whole text after a change and
 * keeps, rewrites or puts it back. Both paths use the same shape tests, which accept unfinished
 * text, because a series is entered character by character. The text is in code page 1251, so one
 * byte is one character and caret positions index the string directly.
 */
#include "editors/MaskedDocEditRule.h"

#include "model/Codepage.h"

#include <algorithm>

namespace {

// 188 is CLXXXVIII, nine letters, and still fits; 288 needs ten and is refused.
constexpr std::size_t kLongestRoman = 9;
constexpr std::size_t kNone1Length = 20;
constexpr std::size_t kNone2Length = 14;

// Code page 1251.
constexpr unsigned char kCyrA = 0xC0;       // "А", first capital
constexpr unsigned char kCyrLowerA = 0xE0;  // "а", first lower-case letter
constexpr unsigned char kCyrEl = 0xCB;      // "Л"
constexpr unsigned char kCyrEs = 0xD1;      // "С"
constexpr unsigned char kCyrU = 0xD3;       // "У"
constexpr unsigned char kCyrHa = 0xD5;      // "Х"
constexpr unsigned char kCyrYo = 0xA8;      // "Ё", apart from the other capitals
constexpr unsigned char kCyrLowerYo = 0xB8; // "ё"

using textrule::IsDigit;

// Plain char may be signed, which would make Cyrillic bytes negative and break the range
// comparisons below.
unsigned char Byte(char ch) { return static_cast<unsigned char>(ch); }
bool IsCyrillic(char ch) { return Byte(ch) >= kCyrA || Byte(ch) == kCyrYo || Byte(ch) == kCyrLowerYo; }
bool IsCapital(char ch) { return (Byte(ch) >= kCyrA && Byte(ch) < kCyrLowerA) || Byte(ch) == kCyrYo; }
bool IsBlankOrDigit(char ch) { return ch == ' ' || IsDigit(ch); }
bool IsRomanLetter(char ch) { return std::string_view("CILVX").find(ch) != std::string_view::npos; }

// The lower-case block lies 32 above the capitals, so 0xE0 becomes 0xC0; "ё" lies outside it and
// needs its own case.
char RaiseCyrillic(char ch) {
  if (Byte(ch) == kCyrLowerYo) return static_cast<char>(kCyrYo);
  return Byte(ch) >= kCyrLowerA ? static_cast<char>(Byte(ch) - 32) : ch;
}

// Lower-case letters a series may be typed in: Cyrillic, and the Latin
// letters of Roman numerals.
char RaiseForSeries(char ch) {
  if (std::string_view("cilvx").find(ch) != std::string_view::npos) return static_cast<char>(ch - 32);
  return RaiseCyrillic(ch);
}

// The Roman letter a character of the Roman part stands for, or 0.
char RomanLetterOf(char ch) {
  if (IsRomanLetter(ch)) return ch;
  switch (Byte(ch)) {
    case '1': return 'I';
    case kCyrEl: return 'L';
    case kCyrEs: return 'C';
    case kCyrU: return 'V';
    case kCyrHa: return 'X';
    default: return 0;
  }
}

template <typename Pred>
bool AtMost(std::string_view part, std::size_t most, Pred pred) {
  // An empty part passes, so a group that has not been typed yet is no error.
  return part.size() <= most && std::all_of(part.begin(), part.end(), pred);
}

// At most two capitals, then (after a blank) at most `digits` digits.
bool IsLetterSeries(std::string_view s, std::size_t digits) {
  const std::size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return AtMost(s, 2, IsCapital);
  // A second blank lands in the digit part and fails IsDigit there.
  return AtMost(s.substr(0, blank), 2, IsCapital) && AtMost(s.substr(blank + 1), digits, IsDigit);
}

// At most two characters, then (after a blank) at most seven.
bool IsShaped99(std::string_view s) {
  const std::size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return s.size() <= 2;
  // Only lengths are checked; callers test the characters themselves. A further blank counts as
  // one of the seven.
  return blank <= 2 && s.size() - blank - 1 <= 7;
}

// At most two characters, blank, at most two, and (after a second blank) at most six.
bool IsShaped99_(std::string_view s) {
  const std::size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return s.size() <= 2;
  if (blank > 2) return false;
  const std::string_view rest = s.substr(blank + 1);
  const std::size_t second = rest.find(' ');
  if (second == std::string_view::npos) return rest.size() <= 2;
  return second <= 2 && rest.size() - second - 1 <= 6;
}

bool IsRomanPart(std::string_view part) {
  // An empty part passes: it reads as 0, and 0 is written as an empty string.
  return part.size() <= kLongestRoman && std::all_of(part.begin(), part.end(), IsRomanLetter) &&
         TMaskedDocEditRule::IsCanonicalRoman(part);
}

}  // namespace

// Adds values from left to right, taking a smaller value before a larger one as a subtracted pair:
// XIV gives 10, then 5 - 1, so 14. It is lenient, reading IC as 99 and unknown characters as 0;
// IsCanonicalRoman is what rejects such spellings.
unsigned TMaskedDocEditRule::RomanToInt(std::string_view text) {
  auto value = [](char ch) -> unsigned {
    switch (ch) {
      case 'C': return 100;
      case 'L': return 50;
      case 'X': return 10;
      case 'V': return 5;
      case 'I': return 1;
      default: return 0;
    }
  };
  const std::string s = codepage::Trim(text);
  unsigned total = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned here = value(s[i]);
    const unsigned next = i + 1 < s.size() ? value(s[i + 1]) : 0;
    if (here < next) {
      total += next - here;
      i += 2;
    } else {
      total += here;
      i += 1;
    }
  }
  return total;
}

// Hundreds are just repeated C, so 400 becomes CCCC. Tens and units are then written separately:
// 94 gives XC and IV.
std::string TMaskedDocEditRule::IntToRoman(unsigned value) {
  std::string r(value / 100, 'C');
  const unsigned tens = value % 100;
  if (tens >= 90) r += "XC";
  else if (tens >= 50) { r += 'L'; r.append((tens - 50) / 10, 'X'); }
  else if (tens >= 40) r += "XL";
  else r.append(tens / 10, 'X');
  const unsigned units = value % 10;
  if (units == 9) r += "IX";
  else if (units >= 5) { r += 'V'; r.append(units - 5, 'I'); }
  else if (units == 4) r += "IV";
  else r.append(units, 'I');
  return r;
}

bool TMaskedDocEditRule::IsCanonicalRoman(std::string_view part) {
  // The round trip accepts one spelling per number: IIII reads as 4, comes back as IV and is
  // refused. Surrounding blanks fail too, since RomanToInt trims them but the comparison does not.
  return IntToRoman(RomanToInt(part)) == part;
}

TTextRule::TTyped1251 TMaskedDocEditRule::TypedCharacter(const std::string& text, std::size_t caret,
                                                          char ch) const {
  switch (EditType) {
    case edtR_BB: return TypedRomanSeries(text, caret, ch);
    case edt99:
    case edt99_: return TypedDigitSeries(text, caret, ch);
    case edtBB:
    case edtBB0: return TypedLetterSeries(text, caret, ch);
    case edtNone1:
    case edtNone2: {
      // The candidate keeps any selection: a full field refuses typing.
      const std::size_t most = EditType == edtNone1 ? kNone1Length : kNone2Length;
      if (text.size() + 1 > most) return {};
      return {{}, ch};
    }
  }
  return {};
}

// Roman numeral, "-", two capitals, blank, six digits.
TTextRule::TTyped1251 TMaskedDocEditRule::TypedRomanSeries(std::string t, std::size_t caret, char ch) const {
  // A typed blank is refused in this mask; the one before the digits is only put in automatically.
  if (!(ch == '-' || IsDigit(ch) || IsRomanLetter(RaiseForSeries(ch)) || IsCyrillic(ch))) return {};
  ch = RaiseForSeries(ch);
  const std::size_t dash = t.find('-');

  if (dash == std::string::npos || caret <= dash) {
    // A second dash is refused. The first is not checked against its position here; Normalised
    // judges the text it produces.
    if (ch == '-') return dash == std::string::npos ? TTyped1251{{}, '-'} : TTyped1251{};
    const char roman = RomanLetterOf(ch);
    if (roman == 0) return {};
    t.insert(caret, 1, roman);
    const std::string_view part = std::string_view(t).substr(0, t.find('-'));
    if (part.size() > kLongestRoman || !IsCanonicalRoman(part)) return {};
    return {{}, roman};
  }

  if (!IsDigit(ch) && !IsCapital(ch)) return {};
  TTyped1251 typed;
  // Two characters already stand between dash and caret. In "XIV-АБ" the dash is at 3, so a digit
  // typed at 6 puts the blank at 6 and itself goes to 7.
  if (caret == dash + 3 && t.find(' ') == std::string::npos) {
    t.insert(caret, 1, ' ');
    typed.BlankAt = caret++;
  }
  t.insert(caret, 1, ch);
  // BlankAt stays set even when the character fails: a third letter is refused, but the blank is
  // still requested.
  if (IsLetterSeries(std::string_view(t).substr(dash + 1), 6)) typed.Put = ch;
  return typed;
}

// Two digits, blank, the rest (edt99_: two digits, blank, two digits, blank, six digits).
TTextRule::TTyped1251 TMaskedDocEditRule::TypedDigitSeries(std::string t, std::size_t caret, char ch) const {
  if (!IsBlankOrDigit(ch)) return {};
  TTyped1251 typed;
  if (caret == 2 && t.find(' ') == std::string::npos) {
    t.insert(caret, 1, ' ');
    typed.BlankAt = caret++;
  } else if (EditType == edt99_ && caret == 5) {
    const std::size_t first = t.find(' ');
    if (first != std::string::npos && t.find(' ', first + 1) == std::string::npos) {
      t.insert(caret, 1, ' ');
      typed.BlankAt = caret++;
    }
  }
  // A typed blank only ever triggers the automatic one.
  if (ch == ' ') {
    // A blank typed elsewhere goes in without a shape test here; Normalised still weighs the
    // resulting text. Where the automatic blank was requested, Put stays empty, or two blanks
    // would go in.
    if (!typed.BlankAt) typed.Put = ' ';
    return typed;
  }
  t.insert(caret, 1, ch);
  if (EditType == edt99 ? IsShaped99(t) : IsShaped99_(t)) typed.Put = ch;
  return typed;
}

// Two capitals, blank, six (edtBB0: seven) digits.
TTextRule::TTyped1251 TMaskedDocEditRule::TypedLetterSeries(std::string t, std::size_t caret, char ch) const {
  if (!IsBlankOrDigit(ch) && !IsCyrillic(ch)) return {};
  ch = RaiseCyrillic(ch);
  TTyped1251 typed;
  if (caret == 2 && t.find(' ') == std::string::npos) {
    t.insert(caret, 1, ' ');
    typed.BlankAt = caret++;
  }
  // The automatic blank already stands for the typed one. Any other typed blank is tested as part
  // of the candidate, so "А" may be followed by one, but "АБ " may not.
  if (ch == ' ' && typed.BlankAt) return typed;
  t.insert(caret, 1, ch);
  if (IsLetterSeries(t, EditType == edtBB ? 6 : 7)) typed.Put = ch;
  return typed;
}

// Returns the text in its final form, or nothing if it does not fit the mask. Pasted text gets the
// same letter replacements as typed text, but no blanks are added. Replacements are one for one,
// so the length never changes.
std::optional<std::string> TMaskedDocEditRule::Normalised(const std::string& t) const {
  switch (EditType) {
    case edtR_BB: {
      std::string n = t;
      for (char& ch : n) ch = RaiseForSeries(ch);
      const std::size_t dash = n.find('-');
      // Without a dash find gives npos, and the minimum makes the loop cover the whole text. Only
      // the Roman part is mapped: a Cyrillic "Х" before the dash becomes X, while one after it
      // stays a series letter.
      for (std::size_t i = 0; i < std::min(dash, n.size()); ++i)
        if (const char roman = RomanLetterOf(n[i])) n[i] = roman;
      const std::string_view v(n);
      if (dash == std::string::npos ? IsRomanPart(v)
                                    : IsRomanPart(v.substr(0, dash)) && IsLetterSeries(v.substr(dash + 1), 6))
        return n;
      return std::nullopt;
    }
    case edt99:
      // Digits and blanks have no other form, so the text is returned unchanged or refused.
      if (std::all_of(t.begin(), t.end(), IsBlankOrDigit) && IsShaped99(t)) return t;
      return std::nullopt;
    case edt99_:
      if (std::all_of(t.begin(), t.end(), IsBlankOrDigit) && IsShaped99_(t)) return t;
      return std::nullopt;
    case edtBB:
    case edtBB0: {
      std::string n = t;
      for (char& ch : n) ch = RaiseCyrillic(ch);
      if (IsLetterSeries(n, EditType == edtBB ? 6 : 7)) return n;
      return std::nullopt;
    }
    case edtNone1:
      if (t.size() <= kNone1Length) return t;
      return std::nullopt;
    case edtNone2:
      if (t.size() <= kNone2Length) return t;
      return std::nullopt;
  }
  return std::nullopt;
}

TJudgedText TMaskedDocEditRule::JudgeChange(const std::optional<std::string>& t, std::size_t,
                                            std::size_t caretBefore) const {
  // The caret from before the change is handed over, because the current one belongs to the text
  // being discarded.
  if (!t) return PutBack(caretBefore);
  const auto n = Normalised(*t);
  if (!n) return PutBack(caretBefore);
  // The raised text counts as the change itself; the caret keeps its place.
  if (*n != *t) return Show(*n, std::nullopt);
  return Keep();
}
