/*
 * Keeps the series and number of an identity document in the shape chosen by FEditType.
 * TypedCharacter hands a typed character to the handler of its mask, which returns the character
 * to put in, perhaps a replaced one, or nothing to refuse it. A handler may first put a separating
 * blank into the box itself, so text and caret have to be read again afterwards. TextChanged
 * judges the whole text through IsAcceptable, which also normalises letters, and goes back to
 * FLastText when the text does not fit. The shape tests accept unfinished texts, since the field
 * is judged while it is being filled.
 */
#include "editors/MaskedDocEdit.h"

#include "model/Codepage.h"

#include <algorithm>

namespace {

// 188 is CLXXXVIII, nine letters, and still fits; 288 needs ten and is refused.
constexpr std::size_t kLongestRoman = 9;
constexpr std::size_t kNone1Length = 20;
constexpr std::size_t kNone2Length = 14;

// Code page 1251.
constexpr unsigned char kCyrA = 0xC0;          // "А", first capital
constexpr unsigned char kCyrLowerA = 0xE0;     // "а", first lower-case letter
// These four capitals are read as L, C, V and X in the Roman part (RomanLetterOf).
constexpr unsigned char kCyrEl = 0xCB;         // "Л"
constexpr unsigned char kCyrEs = 0xD1;         // "С"
constexpr unsigned char kCyrU = 0xD3;          // "У"
constexpr unsigned char kCyrHa = 0xD5;         // "Х"

// Where char is signed, Cyrillic letters are negative, and comparing them with 0xC0 directly would
// fail.
unsigned char Byte(char ch) { return static_cast<unsigned char>(ch); }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsCyrillic(char ch) { return Byte(ch) >= kCyrA; }
bool IsCapital(char ch) { return Byte(ch) >= kCyrA && Byte(ch) < kCyrLowerA; }
bool IsBlankOrDigit(char ch) { return ch == ' ' || IsDigit(ch); }
bool IsRomanLetter(char ch) { return std::string_view("CILVX").find(ch) != std::string_view::npos; }

char RaiseCyrillic(char ch) {
  // Capitals lie 0xE0 - 0xC0 = 32 below their lower-case letters.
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
  return part.size() <= most && std::all_of(part.begin(), part.end(), pred);
}

// At most two capitals, then (after a blank) at most `digits` digits.
bool IsLetterSeries(std::string_view s, std::size_t digits) {
  // The first blank divides the series from the number; a second one falls among the digits and is
  // refused. Unfinished texts such as "", "А" or "АБ 12" pass.
  const std::size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return AtMost(s, 2, IsCapital);
  return AtMost(s.substr(0, blank), 2, IsCapital) && AtMost(s.substr(blank + 1), digits, IsDigit);
}

// At most two characters, then (after a blank) at most seven.
bool IsShaped99(std::string_view s) {
  // Only lengths are tested here and in IsShaped99_; the characters are the caller's concern.
  const std::size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return s.size() <= 2;
  return blank <= 2 && s.size() - blank - 1 <= 7;
}

// At most two characters, blank, at most two, and (after a second blank) at most six.
bool IsShaped99_(std::string_view s) {
  const std::size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return s.size() <= 2;
  if (blank > 2) return false;
  const std::string_view rest = s.substr(blank + 1);
  const std::size_t second = rest.find(' ');
  // In "45 12 123456" the rest is "12 123456": the second blank is at 2, and 9 - 2 - 1 = 6 digits
  // follow.
  if (second == std::string_view::npos) return rest.size() <= 2;
  return second <= 2 && rest.size() - second - 1 <= 6;
}

bool IsRomanPart(std::string_view part) {
  return part.size() <= kLongestRoman && std::all_of(part.begin(), part.end(), IsRomanLetter) &&
         TMaskedDocEdit::IsCanonicalRoman(part);
}

}  // namespace

TMaskedDocEdit::TMaskedDocEdit(QWidget* parent) : TFilteredEdit(parent) {}

unsigned TMaskedDocEdit::RomanToInt(std::string_view text) {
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
    // A subtractive pair is consumed whole, so its larger letter is not counted again: XIV is 10,
    // then 5 - 1 = 4, together 14.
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

std::string TMaskedDocEdit::IntToRoman(unsigned value) {
  std::string r(value / 100, 'C');
  // This is the remainder below 100, not the tens digit: 78 gives L, then (78 - 50) / 10 = 2 times
  // X, and the units add VIII. Zero gives the empty text.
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

bool TMaskedDocEdit::IsCanonicalRoman(std::string_view part) {
  // Going there and back rejects odd spellings: IIII is 4 and returns as IV, and IXV is 14 and
  // returns as XIV. Outer blanks are trimmed for the value only, so a padded part differs as well.
  return IntToRoman(RomanToInt(part)) == part;
}

// `at` and `caret` are positions in the box's text; callers pass a caret one past the blank, so
// the typed character lands behind it.
void TMaskedDocEdit::InsertBlank(int at, int caret) {
  QString t = text();
  t.insert(at, QLatin1Char(' '));
  PutText(t, caret);
}

std::optional<char> TMaskedDocEdit::TypedCharacter(char ch) {
  switch (FEditType) {
    case edtR_BB: return TypedRomanSeries(ch);
    case edt99:
    case edt99_: return TypedDigitSeries(ch);
    case edtBB:
    case edtBB0: return TypedLetterSeries(ch);
    case edtNone1:
    case edtNone2: {
      // The candidate keeps any selection: a full field refuses typing.
      const std::size_t most = FEditType == edtNone1 ? kNone1Length : kNone2Length;
      if (static_cast<std::size_t>(text().size()) + 1 > most) return std::nullopt;
      return ch;
    }
  }
  return std::nullopt;
}

// Roman numeral, "-", two capitals, blank, six digits.
std::optional<char> TMaskedDocEdit::TypedRomanSeries(char ch) {
  if (!(ch == '-' || IsDigit(ch) || IsRomanLetter(ch) || IsRomanLetter(RaiseForSeries(ch)) || IsCyrillic(ch)))
    return std::nullopt;
  ch = RaiseForSeries(ch);
  std::string t = Text1251();
  std::size_t caret = std::min<std::size_t>(cursorPosition(), t.size());
  std::size_t dash = t.find('-');

  // A caret right before the dash still belongs to the numeral.
  if (dash == std::string::npos || caret <= dash) {
    if (ch == '-') return dash == std::string::npos ? std::optional<char>('-') : std::nullopt;
    const char roman = RomanLetterOf(ch);
    if (roman == 0) return std::nullopt;
    std::string candidate = t;
    // The numeral must be canonical after every keystroke, wherever the letter goes in: V after XI
    // gives XIV and is taken, V after IX is refused.
    candidate.insert(caret, 1, roman);
    const std::string part = candidate.substr(0, candidate.find('-'));
    if (part.size() > kLongestRoman || !IsCanonicalRoman(part)) return std::nullopt;
    return roman;
  }

  if (!IsDigit(ch) && !IsCapital(ch)) return std::nullopt;
  // In "XIV-АБ" the dash is at 3, so caret 6 is just behind the second capital, where the blank
  // belongs.
  if (caret == dash + 3 && t.find(' ') == std::string::npos) {
    InsertBlank(static_cast<int>(caret), static_cast<int>(caret) + 1);
    t = Text1251();
    caret = std::min<std::size_t>(cursorPosition(), t.size());
    dash = t.find('-');
    // The series test below cuts the text behind the dash, so a dash before the caret is needed
    // after the insertion as well.
    if (dash == std::string::npos || caret <= dash) return std::nullopt;
  }
  std::string candidate = t;
  candidate.insert(caret, 1, ch);
  if (!IsLetterSeries(std::string_view(candidate).substr(dash + 1), 6)) return std::nullopt;
  return ch;
}

// Two digits, blank, the rest (edt99_: two digits, blank, six digits).
std::optional<char> TMaskedDocEdit::TypedDigitSeries(char ch) {
  if (!IsBlankOrDigit(ch)) return std::nullopt;
  bool blankPut = false;
  // Typing 1 after "45" first makes "45 " with the caret at 3, then the 1 goes in there.
  if (cursorPosition() == 2 && !text().contains(QLatin1Char(' '))) {
    InsertBlank(2, 3);
    blankPut = true;
  }
  if (FEditType == edt99_ && cursorPosition() == 5) {
    const qsizetype first = text().indexOf(QLatin1Char(' '));
    // The second blank goes in only while there is exactly one: "45 12" becomes "45 12 " before
    // the next digit.
    if (first >= 0 && text().indexOf(QLatin1Char(' '), first + 1) < 0) {
      InsertBlank(5, 6);
      blankPut = true;
    }
  }
  // A typed blank only ever triggers the automatic one.
  if (ch == ' ') return blankPut ? std::nullopt : std::optional<char>(' ');
  std::string candidate = Text1251();
  candidate.insert(std::min<std::size_t>(cursorPosition(), candidate.size()), 1, ch);
  const bool fits = FEditType == edt99 ? IsShaped99(candidate) : IsShaped99_(candidate);
  if (!fits) return std::nullopt;
  return ch;
}

// Two capitals, blank, six (edtBB0: seven) digits.
std::optional<char> TMaskedDocEdit::TypedLetterSeries(char ch) {
  if (!IsBlankOrDigit(ch) && !IsCyrillic(ch)) return std::nullopt;
  ch = RaiseCyrillic(ch);
  bool blankPut = false;
  if (cursorPosition() == 2 && !text().contains(QLatin1Char(' '))) {
    InsertBlank(2, 3);
    blankPut = true;
  }
  // The automatic blank already stands for the typed one; letting this through would double it.
  if (ch == ' ' && blankPut) return std::nullopt;
  std::string candidate = Text1251();
  candidate.insert(std::min<std::size_t>(cursorPosition(), candidate.size()), 1, ch);
  if (!IsLetterSeries(candidate, FEditType == edtBB ? 6 : 7)) return std::nullopt;
  return ch;
}

bool TMaskedDocEdit::IsAcceptable(std::string& t) {
  switch (FEditType) {
    case edtR_BB: {
      std::string n = t;
      for (char& ch : n) ch = RaiseForSeries(ch);
      // Without a dash the whole text is the numeral. Look-alikes are replaced only before the
      // dash, so a Cyrillic "С" in the series stays as it is: "хiv-ас" becomes "XIV-АС".
      const std::size_t romanEnd = std::min(n.find('-'), n.size());
      for (std::size_t i = 0; i < romanEnd; ++i)
        if (const char roman = RomanLetterOf(n[i])) n[i] = roman;
      if (n != t) {
        // The box is rewritten before the verdict; if the text is then refused, PutBack replaces
        // it anyway.
        RewriteSilently(From1251(n));
        t = n;
      }
      const std::size_t dash = n.find('-');
      if (dash == std::string::npos) return IsRomanPart(n);
      return IsRomanPart(std::string_view(n).substr(0, dash)) &&
             IsLetterSeries(std::string_view(n).substr(dash + 1), 6);
    }
    case edt99:
      return std::all_of(t.begin(), t.end(), IsBlankOrDigit) && IsShaped99(t);
    case edt99_:
      return std::all_of(t.begin(), t.end(), IsBlankOrDigit) && IsShaped99_(t);
    case edtBB:
    case edtBB0: {
      std::string n = t;
      for (char& ch : n) ch = RaiseCyrillic(ch);
      if (n != t) {
        RewriteSilently(From1251(n));
        t = n;
      }
      return IsLetterSeries(n, FEditType == edtBB ? 6 : 7);
    }
    case edtNone1: return t.size() <= kNone1Length;
    case edtNone2: return t.size() <= kNone2Length;
  }
  return false;
}

void TMaskedDocEdit::PutBack(const QString& text) {
  // While this is set, TextChanged does not judge the text being restored; otherwise a last text
  // that no longer fits the mask could be put back over and over.
  FReverting = true;
  PutText(text, CaretBeforeChange());
  FReverting = false;
}

void TMaskedDocEdit::TextChanged() {
  if (!FReverting) {
    auto t = To1251(text());
    // A text that does not convert to code page 1251 is refused whole.
    if (!t || !IsAcceptable(*t)) PutBack(FLastText);
  }
  // The normalised text counts as one change; a refused one as none.
  if (text() != FLastText) emit Change();
  // Set after the signal, so directly connected receivers of Change run while FLastText still
  // holds the previous text.
  FLastText = text();
}
