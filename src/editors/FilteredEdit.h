#pragma once
#include <QLineEdit>

#include <optional>
#include <string>
#include <string_view>

#include "editors/TextRule.h"

class QInputMethodEvent;
class QKeyEvent;

// Base of the input editors: a single-line edit whose content is a
// Windows-1251 text, judged twice by the editor's rules (TTextRule). Each
// typed character is offered to the rules before it reaches the control (a
// character typed over a selection as if the selection had gone already);
// after every change of the text, whatever made it (typing, Delete, cut,
// paste, drag and drop, undo, setText), the rules look at the whole text, and
// what they decide the box shows: the text kept, put back or rewritten. Only
// then does the change event fire.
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

  // Shows a text as it is, without the rules judging it, and takes it as the
  // last accepted text: for a value read from a file that the box would not
  // take typed. The change event fires when the text is new.
  void SetTextAsIs(const QString& text);

  // The one conversion between what the control shows and 1251 bytes.
  static std::optional<std::string> To1251(const QString& text);
  static QString From1251(std::string_view text);

signals:
  // The editor's change event: fires only for changes the editor accepted.
  void Change();

protected:
  virtual TTextRule& Rule() = 0;
  // Runs when the rules have settled a change, before its change events fire.
  virtual void Settled() {}

  // Puts a text into the control as it is, without judging it; the caret
  // goes to `caret` (clamped), or keeps its place.
  void ShowUnjudged(const QString& text, std::optional<int> caret = std::nullopt);

  // A typed character the box refuses before its rules see it.
  virtual bool RefusesTyped(char32_t) { return false; }

  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

private:
  void OnTextChanged();
  // Offers one typed code point to the rules: a selection is typed over, the
  // automatic blank they may ask for goes in, and what is left to insert at
  // the caret (over the selection) is returned, or empty.
  QString TypeOne(char32_t codePoint);
  QString Filter(char32_t codePoint);

  int FCaret = 0;
  bool FSilent = false;
};
