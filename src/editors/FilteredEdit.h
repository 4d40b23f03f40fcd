#pragma once
#include <QLineEdit>

#include <optional>
#include <string>
#include <string_view>

class QInputMethodEvent;
class QKeyEvent;

// Base of the input editors: a single-line edit whose content is a
// Windows-1251 text, judged twice. Each typed character is offered to
// TypedCharacter before it reaches the control; after every change of the
// text, whatever made it (typing, Delete, cut, paste, drag and drop, undo,
// setText), TextChanged looks at the whole text and may put another one in.
//
// Positions and lengths are counted in characters; every character that
// Windows-1251 holds is one UTF-16 unit, so they are byte positions of the
// 1251 text as well. A character that 1251 cannot hold is never typed.
class TFilteredEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TFilteredEdit(QWidget* parent = nullptr);

  // The text as Windows-1251 bytes, the form the declaration keeps.
  std::string Text1251() const;
  void SetText1251(std::string_view text);

  // The one conversion between what the control shows and 1251 bytes.
  static std::optional<std::string> To1251(const QString& text);
  static QString From1251(std::string_view text);

signals:
  // The editor's change event: fires only for changes the editor accepted.
  void Change();

protected:
  // A printable character typed by the user, as a 1251 byte. Returns the
  // byte to insert at the caret, or nothing to drop it. May rewrite the text
  // first (for example to insert a separator); the character then goes in at
  // the caret as it stands afterwards.
  virtual std::optional<char> TypedCharacter(char ch) = 0;
  // Runs after every change of the text.
  virtual void TextChanged() = 0;

  // Puts a text into the control and the caret at `caret` (clamped). The
  // change runs TextChanged again, nested in the current one.
  void PutText(const QString& text, int caret);
  // Puts a text of the same shape into the control without any change pass;
  // the caret keeps its place.
  void RewriteSilently(const QString& text);

  // The caret as it stood before the change now being judged.
  int CaretBeforeChange() const { return FCaretBefore; }
  // 1 inside the outermost change pass, 2 and more inside nested ones.
  int ChangeDepth() const { return FDepth; }

  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

private:
  void OnTextChanged();
  // Offers one typed code point to TypedCharacter; the text to insert, or empty.
  QString Filter(char32_t codePoint);

  int FCaret = 0;
  int FCaretBefore = 0;
  int FDepth = 0;
  bool FSilent = false;
};
