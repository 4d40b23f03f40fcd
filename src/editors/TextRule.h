#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The rules of an input editor, apart from any widget: what a typed
// character does, and what a changed text becomes. The editor widgets call
// them and do nothing else with their text, so the rules can be driven
// without a window.
//
// Texts come and go as the box shows them, in UTF-8, and are judged as
// Windows-1251, where every limit counts: a text with a character that 1251
// cannot hold is never accepted. Positions count characters; every character
// of 1251 is one UTF-16 unit in the box and one byte in 1251.

// What one typed character does.
struct TTypedChar {
  // A blank that goes in first, at this position; the caret then stands after
  // it. Putting it in is a change like any other.
  std::optional<std::size_t> BlankAt;
  // What goes in at the caret afterwards (UTF-8); empty: the character is dropped.
  std::string Put;
};

// What a character typed over a selection does, where the rules keep the
// text's shape themselves (a date's mask). Not handled: the selection goes
// and the character is typed as over no selection.
struct TTypedOver {
  bool Handled = false;
  // The whole text afterwards (UTF-8); none: the character is refused.
  std::optional<std::string> Text;
  std::size_t Caret = 0;
};

// What the box shows after a change.
struct TJudgedText {
  // The box must show Text instead of what it holds; false: it keeps its text.
  bool Put = false;
  std::string Text;
  // Where the caret goes when Text is put in; none: it keeps its place.
  std::optional<std::size_t> Caret;
};

class TTextRule {
public:
  virtual ~TTextRule() = default;

  // A character `ch` (UTF-8) typed at `caret` into a box that shows `shown`.
  // A selection is not taken away first.
  TTypedChar Type(std::string_view shown, std::size_t caret, std::string_view ch) const;

  // A character `ch` typed over the selection [from, to) of `shown`.
  TTypedOver TypeOver(std::string_view shown, std::size_t from, std::size_t to, std::string_view ch) const;

  // The box shows `shown` after a change, with the caret at `caret`; before
  // the change it stood at `caretBefore`. Says what the box must show instead,
  // if anything; the text the box then holds goes to Commit unjudged.
  TJudgedText Judge(std::string_view shown, std::size_t caret, std::size_t caretBefore) const;

  // The text the box holds once a change is over; `put` tells whether Judge
  // had it put in. Returns how many change events fire for the change.
  virtual int Commit(std::string_view shown, bool put);

  // The text after the previous change.
  const std::string& LastText() const { return FLastText; }

protected:
  explicit TTextRule(std::string lastText = {}) : FLastText(std::move(lastText)) {}

  // One typed character as its 1251 byte, `caret` at most the text's length.
  struct TTyped1251 {
    std::optional<std::size_t> BlankAt;
    std::optional<char> Put;
  };
  virtual TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const = 0;
  // A character typed over [from, to) of a 1251 text; `from` < `to` <= the
  // text's length. The default leaves it to the selection going first.
  virtual TTypedOver TypedOverSelection(const std::string&, std::size_t, std::size_t, char) const { return {}; }
  // `text` is the shown text in 1251, or none when 1251 cannot hold it.
  virtual TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                                  std::size_t caretBefore) const = 0;

  // Answers for JudgeChange.
  static TJudgedText Keep() { return {}; }
  static TJudgedText Show(std::string_view text1251, std::optional<std::size_t> caret);
  TJudgedText PutBack(std::size_t caret) const { return {true, FLastText, caret}; }

private:
  std::string FLastText;
};

namespace textrule {

// The box's UTF-8 text as 1251 bytes; none when some character has no byte.
std::optional<std::string> To1251(std::string_view utf8);
std::string FromCp1251(std::string_view cp1251);

inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace textrule
