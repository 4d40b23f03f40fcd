#include "editors/FilteredEdit.h"

#include "model/Codepage.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Text of a key press that types something: no control characters, and no
// Ctrl/Meta chord (those are the edit shortcuts; Ctrl+Alt is AltGr on Windows).
bool TypesText(const QKeyEvent& e) {
  const QString text = e.text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = e.modifiers();
  if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier)) return false;
  for (char32_t cp : text.toUcs4())
    if (IsControl(cp)) return false;
  return true;
}

// Clears a flag or lowers a counter on every way out.
template <typename F>
struct ScopeExit {
  F f;
  ~ScopeExit() { f(); }
};
template <typename F>
ScopeExit<F> OnExit(F f) { return {f}; }

}  // namespace

TFilteredEdit::TFilteredEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) { FCaret = now; });
  connect(this, &QLineEdit::textChanged, this, &TFilteredEdit::OnTextChanged);
}

std::optional<std::string> TFilteredEdit::To1251(const QString& text) {
  return codepage::Utf8ToCp1251(text.toStdString());
}

QString TFilteredEdit::From1251(std::string_view text) {
  return QString::fromStdString(codepage::Cp1251ToUtf8(text));
}

std::string TFilteredEdit::Text1251() const {
  if (auto bytes = To1251(text())) return *bytes;
  // The change rules never leave such a text; keep what can be kept.
  std::string out;
  for (char32_t cp : text().toUcs4()) {
    auto one = To1251(QString::fromUcs4(&cp, 1));
    out += one ? *one : std::string("?");
  }
  return out;
}

void TFilteredEdit::SetText1251(std::string_view text) { setText(From1251(text)); }

void TFilteredEdit::PutText(const QString& text, int caret) {
  setText(text);
  setCursorPosition(std::clamp(caret, 0, static_cast<int>(this->text().size())));
}

void TFilteredEdit::RewriteSilently(const QString& text) {
  const int caret = cursorPosition();
  FSilent = true;
  auto lower = OnExit([this] { FSilent = false; });
  setText(text);
  setCursorPosition(std::min(caret, static_cast<int>(this->text().size())));
}

void TFilteredEdit::OnTextChanged() {
  if (FSilent) return;
  if (FDepth == 0) FCaretBefore = FCaret;
  ++FDepth;
  auto leave = OnExit([this] { --FDepth; });
  try {
    TextChanged();
  } catch (...) {
    // Nothing may escape into the event loop; the text stays as it is.
  }
}

QString TFilteredEdit::Filter(char32_t codePoint) {
  // The declaration could not store it.
  if (!codepage::IsCp1251Representable(codePoint)) return {};
  const auto byte = To1251(QString::fromUcs4(&codePoint, 1));
  if (!byte || byte->size() != 1) return {};
  std::optional<char> put;
  try {
    put = TypedCharacter((*byte)[0]);
  } catch (...) {
    return {};
  }
  return put ? From1251(std::string(1, *put)) : QString();
}

void TFilteredEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Never reaches the control; a dialog's default button still gets it.
      event->ignore();
      return;
    case Qt::Key_Backspace:
      QLineEdit::keyPressEvent(event);
      return;
    default:
      break;
  }
  // A read-only box is left to the edit itself: the rules may rewrite the
  // text (an automatic blank) before the character goes in.
  if (isReadOnly() || !TypesText(*event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  // One character at a time: each sees the text its predecessor left.
  for (char32_t cp : event->text().toUcs4()) {
    const QString put = Filter(cp);
    if (put.isEmpty()) continue;
    QKeyEvent one(event->type(), event->key(), event->modifiers(), put, event->isAutoRepeat());
    QLineEdit::keyPressEvent(&one);
  }
}

void TFilteredEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (commit.isEmpty() || isReadOnly()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  // Composed text is typed text too: let the composition end (and the text
  // the input method replaces go), then offer the committed characters one
  // by one. A selection the method asks for is placed relative to the
  // unfiltered commit, so it is dropped: the caret stays after what went in.
  QList<QInputMethodEvent::Attribute> attributes = event->attributes();
  attributes.removeIf([](const QInputMethodEvent::Attribute& a) { return a.type == QInputMethodEvent::Selection; });
  QInputMethodEvent rest(event->preeditString(), attributes);
  rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&rest);
  for (char32_t cp : commit.toUcs4()) {
    // A committed line break is Enter, which never reaches the text.
    if (IsControl(cp)) continue;
    const QString put = Filter(cp);
    if (!put.isEmpty()) insert(put);
  }
  event->accept();
}
