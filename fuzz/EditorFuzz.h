#pragma once
// A line edit as the editors' rules see it, driven by fuzz input: a text,
// a caret, a selection and a length limit, and the user's actions on them
// (typing, pasting over a selection, Delete, Backspace, cut, setText). After
// every change the box runs the rules' cycle the way TFilteredEdit does:
// judge, show what they decide, commit, and the target checks the outcome.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editors/TextRule.h"
#include "model/Codepage.h"

namespace editorfuzz {

// EDITOR_FUZZ_TRACE=1 prints every change, for reading a finding.
inline bool Trace() {
  static const bool on = std::getenv("EDITOR_FUZZ_TRACE") != nullptr;
  return on;
}

// Stops the run with the broken expectation and the texts involved.
[[noreturn]] inline void Fail(const char* what, std::string_view text, std::string_view other = {}) {
  std::fprintf(stderr, "editor rule broken: %s\n  text: \"%.*s\"\n  other: \"%.*s\"\n", what,
               static_cast<int>(text.size()), text.data(), static_cast<int>(other.size()), other.data());
  std::abort();
}
#define EDITOR_EXPECT(cond, ...) \
  do {                           \
    if (!(cond)) ::editorfuzz::Fail(#cond, __VA_ARGS__); \
  } while (0)

// The fuzz bytes, read from the front; zeros once they run out.
class TInput {
public:
  TInput(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  bool More() const { return FPos < FSize; }
  std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // One character, mostly from those the rules care about, some that 1251
  // lacks, and control characters.
  std::string Char() {
    static constexpr const char* kAlphabet[] = {
      "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " ", ".", ",", "-", "/", "+",
      "C", "I", "L", "V", "X", "c", "i", "l", "v", "x", "a", "q", "Z", "А", "Б", "Я",
      "Л", "С", "У", "Х", "а", "б", "я", "л", "с", "у", "х", "Ё", "ё", "Ђ", "€", "№",
      "™", "\xC2\xA0", "\xC2\xAD", "\t", "\x01", "\x7F", "\xC2\x98", "ß", "中", "\xEF\xBF\xBD",
      "😀", "ā", "ё", "0"};
    const std::uint8_t b = Byte();
    // The top byte value spells a code point of the basic plane, two bytes more.
    if (b == 0xFF) {
      const char32_t hi = Byte();
      const char32_t cp = 0x80 + ((hi << 8) | Byte()) % (0x10000 - 0x80);
      return Utf8Of(cp);
    }
    return kAlphabet[b % (sizeof kAlphabet / sizeof kAlphabet[0])];
  }
  // Up to `most` characters.
  std::string Text(std::size_t most) {
    const std::size_t n = Byte() % (most + 1);
    std::string s;
    for (std::size_t i = 0; i < n && More(); ++i) s += Char();
    return s;
  }
  // Raw bytes, not necessarily UTF-8.
  std::string Raw(std::size_t most) {
    const std::size_t n = Byte() % (most + 1);
    std::string s;
    for (std::size_t i = 0; i < n && More(); ++i) s += static_cast<char>(Byte());
    return s;
  }

private:
  static std::string Utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
    } else {
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // no surrogates in UTF-8
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
  }

  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

// Characters of a UTF-8 text, and where the n-th begins.
inline std::size_t Chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
inline std::size_t Offset(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars-- == 0) break;
  return i;
}
inline std::string Left(std::string_view s, std::size_t chars) { return std::string(s.substr(0, Offset(s, chars))); }
inline std::string From(std::string_view s, std::size_t chars) { return std::string(s.substr(Offset(s, chars))); }

// One finished change, for the target to check.
struct TPass {
  std::string before;     // the last accepted text before the change
  std::string offered;    // the text the change produced, as the rules saw it
  TJudgedText judged;
  std::string shown;      // what the box holds afterwards
  int events = 0;
  bool cut = false;       // the length limit cut what the rules put in
};

class TBox {
public:
  TBox(TTextRule& rule, std::string start, std::function<void(const TPass&)> check)
      : FRule(rule), FText(std::move(start)), FCheck(std::move(check)) {
    FCursor = Chars(FText);
  }

  const std::string& Text() const { return FText; }
  std::size_t Cursor() const { return FCursor; }
  void SetMaxLength(std::size_t most) { FMaxLength = most == 0 ? 32767 : most; }

  // setText from code: the caret goes to the end.
  void SetText(const std::string& text) {
    const std::string t = Cut(text);
    FAnchor.reset();
    if (t == FText) return;
    FText = t;
    FCursor = Chars(FText);
    Changed(FCursor);
  }

  void Select(std::size_t start, std::size_t length) {
    const std::size_t n = Chars(FText);
    start = std::min(start, n);
    length = std::min(length, n - start);
    FAnchor = start;
    FCursor = start + length;
    if (length == 0) FAnchor.reset();
  }
  void MoveCursor(std::size_t at) {
    FCursor = std::min(at, Chars(FText));
    FAnchor.reset();
  }

  // Paste, typing and drops: the selection goes, the text comes in at the
  // caret as far as the length limit lets it.
  void Insert(const std::string& text) {
    const auto [from, to] = Selection();
    const std::string rest = Left(FText, from) + From(FText, to);
    const std::size_t room = FMaxLength > Chars(rest) ? FMaxLength - Chars(rest) : 0;
    const std::string in = Left(text, room);
    const std::string t = Left(FText, from) + in + From(FText, to);
    const std::size_t caretBefore = FCursor;
    FAnchor.reset();
    FCursor = from + Chars(in);
    if (t == FText) return;
    FText = t;
    Changed(caretBefore);
  }

  void Backspace() { Erase(true); }
  void Delete() { Erase(false); }
  // Cut is Delete of the selection.
  void CutSelection() {
    if (FAnchor) Erase(false);
  }

  // A typed character, with the automatic blank the rules may put in first.
  // Over a selection it is offered as if the selection had gone, unless the
  // rules type over it themselves; a refused one leaves the selection.
  void Type(const std::string& ch) {
    if (FAnchor) {
      const auto [from, to] = Selection();
      const TTypedOver over = FRule.TypeOver(FText, from, to, ch);
      if (over.Handled) {
        if (!over.Text) return;
        EDITOR_EXPECT(Chars(*over.Text) == Chars(FText), *over.Text, FText);
        Select(0, Chars(FText));
        Insert(*over.Text);
        MoveCursor(over.Caret);
        return;
      }
      const std::string rest = Left(FText, from) + From(FText, to);
      const TTypedChar typed = FRule.Type(rest, from, ch);
      if (typed.Put.empty()) return;
      if (!typed.BlankAt) {
        Insert(typed.Put);
        return;
      }
      Delete();
    }
    const TTypedChar typed = FRule.Type(FText, FCursor, ch);
    if (!typed.Put.empty()) {
      EDITOR_EXPECT(Chars(typed.Put) == 1, typed.Put, ch);
      EDITOR_EXPECT(codepage::Utf8ToCp1251(typed.Put).has_value(), typed.Put, ch);
    }
    if (typed.BlankAt) {
      EDITOR_EXPECT(*typed.BlankAt <= Chars(FText), FText, ch);
      const std::size_t at = *typed.BlankAt;
      SetText(Left(FText, at) + " " + From(FText, at));
      MoveCursor(at + 1);
    }
    if (!typed.Put.empty()) Insert(typed.Put);
  }

private:
  std::pair<std::size_t, std::size_t> Selection() const {
    if (!FAnchor) return {FCursor, FCursor};
    return {std::min(*FAnchor, FCursor), std::max(*FAnchor, FCursor)};
  }

  void Erase(bool backward) {
    auto [from, to] = Selection();
    if (from == to) {
      if (backward) {
        if (from == 0) return;
        --from;
      } else {
        if (to == Chars(FText)) return;
        ++to;
      }
    }
    const std::size_t caretBefore = FCursor;
    FAnchor.reset();
    FText = Left(FText, from) + From(FText, to);
    FCursor = from;
    Changed(caretBefore);
  }

  std::string Cut(const std::string& text) const { return Left(text, FMaxLength); }

  // The cycle TFilteredEdit runs after every change of the text.
  void Changed(std::size_t caretBefore) {
    TPass pass;
    pass.before = FRule.LastText();
    pass.offered = FText;
    pass.judged = FRule.Judge(FText, FCursor, caretBefore);
    if (pass.judged.Put) {
      FText = Cut(pass.judged.Text);
      pass.cut = FText != pass.judged.Text;
      FCursor = std::min(pass.judged.Caret.value_or(FCursor), Chars(FText));
    }
    pass.events = FRule.Commit(FText, pass.judged.Put);
    pass.shown = FText;
    EDITOR_EXPECT(FRule.LastText() == FText, FRule.LastText(), FText);
    EDITOR_EXPECT(codepage::Utf8ToCp1251(FText).has_value(), FText);
    // What the rules settled on they take again as it is. (A text put back
    // may have been accepted under other settings, which it need not meet.)
    if (Trace()) {
      std::fprintf(stderr, "before \"%s\" offered \"%s\" caret %zu<-%zu put %d \"%s\" shown \"%s\" events %d\n",
                   pass.before.c_str(), pass.offered.c_str(), FCursor, caretBefore, pass.judged.Put,
                   pass.judged.Text.c_str(), FText.c_str(), pass.events);
    }
    if (FText != pass.before && !pass.cut) {
      const TJudgedText again = FRule.Judge(FText, FCursor, FCursor);
      EDITOR_EXPECT(!again.Put, FText, again.Text);
    }
    FCheck(pass);
  }

  TTextRule& FRule;
  std::string FText;
  std::size_t FCursor = 0;
  std::optional<std::size_t> FAnchor;
  std::size_t FMaxLength = 32767;
  std::function<void(const TPass&)> FCheck;
};

// One user action read from the input; returns false for "change the
// settings" (kind, limits, the box's length limit), which the target reads itself.
inline bool Act(TInput& in, TBox& box, std::size_t longestText) {
  switch (in.Byte() % 12) {
    case 0:
    case 1:
    case 2: box.Type(in.Char()); return true;
    case 3: box.Insert(in.Text(longestText)); return true;
    case 4: box.SetText(in.Text(longestText)); return true;
    case 5: {
      const std::size_t start = in.Byte() % 24;
      box.Select(start, in.Byte() % 24);
      return true;
    }
    case 6: box.MoveCursor(in.Byte() % 24); return true;
    case 7: box.Backspace(); return true;
    case 8: box.Delete(); return true;
    case 9: box.CutSelection(); return true;
    default: return false;
  }
}

}  // namespace editorfuzz
