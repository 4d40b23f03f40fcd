#include "editors/FilteredEdit.h"

#include "qtsupport/Text1251.h"


#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Whether the edit would insert the text of a key that is none of its own
// shortcuts: it does for every chord but a plain Ctrl or Ctrl+Shift one
// (Super, Meta, Ctrl+Alt as AltGr, Alt, keypad keys all type), and only for
// printable text.
bool CarriesText(const QKeyEvent& e) {
  const Qt::KeyboardModifiers mods = e.modifiers();
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  const QList<uint> text = e.text().toUcs4();
  return std::any_of(text.begin(), text.end(), [](uint cp) { return !IsControl(cp); });
}

// The box's text for the rules. A lone surrogate is no character: it becomes
// U+FFFD, which the rules refuse like anything else 1251 cannot hold.
std::string Utf8(const QString& text) {
  if (text.isValidUtf16()) return text.toStdString();
  const QList<uint> ucs4 = text.toUcs4();
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), ucs4.size()).toStdString();
}

// Clears a flag on every way out.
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

std::optional<std::string> TFilteredEdit::To1251(const QString& text) { return text1251::To1251(text); }

QString TFilteredEdit::From1251(std::string_view text) { return text1251::From1251(text); }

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

void TFilteredEdit::SetTextAsIs(const QString& text) {
  ShowUnjudged(text, static_cast<int>(text.size()));
  try {
    const int events = Rule().Commit(Utf8(this->text()), false);
    Settled();
    for (int i = 0; i < events; ++i) emit Change();
  } catch (...) {
  }
}

void TFilteredEdit::ShowUnjudged(const QString& text, std::optional<int> caret) {
  const int keep = cursorPosition();
  FSilent = true;
  auto lower = OnExit([this] { FSilent = false; });
  setText(text);
  setCursorPosition(std::clamp(caret.value_or(keep), 0, static_cast<int>(this->text().size())));
}

void TFilteredEdit::OnTextChanged() {
  if (FSilent) return;
  // The caret signal of this change comes after the text signal.
  const int caretBefore = FCaret;
  try {
    TTextRule& rule = Rule();
    const TJudgedText judged = rule.Judge(Utf8(text()), cursorPosition(), caretBefore);
    if (judged.Put) {
      std::optional<int> caret;
      if (judged.Caret) caret = static_cast<int>(*judged.Caret);
      ShowUnjudged(QString::fromStdString(judged.Text), caret);
    }
    // What the box holds now, even where its maxLength cut what was put in.
    const int events = rule.Commit(Utf8(text()), judged.Put);
    Settled();
    for (int i = 0; i < events; ++i) emit Change();
  } catch (...) {
    // Nothing may escape into the event loop; the text stays as it is.
  }
}

QString TFilteredEdit::TypeOne(char32_t codePoint) {
  if (RefusesTyped(codePoint)) return {};
  if (!hasSelectedText()) return Filter(codePoint);
  const int from = selectionStart();
  const int to = from + static_cast<int>(selectedText().size());
  const std::string ch = QString::fromUcs4(&codePoint, 1).toStdString();
  const QString shown = text();
  TTypedOver over;
  TTypedChar typed;
  const QString rest = shown.left(from) + shown.mid(to);
  try {
    over = Rule().TypeOver(Utf8(shown), static_cast<std::size_t>(from), static_cast<std::size_t>(to), ch);
    if (!over.Handled) typed = Rule().Type(Utf8(rest), static_cast<std::size_t>(from), ch);
  } catch (...) {
    return {};
  }
  if (over.Handled) {
    if (!over.Text) return {};
    // Only the span that differs is replaced, as one edit the box can undo.
    const QString next = QString::fromStdString(*over.Text);
    int head = 0;
    while (head < shown.size() && head < next.size() && shown[head] == next[head]) ++head;
    int tail = 0;
    while (tail < shown.size() - head && tail < next.size() - head &&
           shown[shown.size() - 1 - tail] == next[next.size() - 1 - tail])
      ++tail;
    if (head < shown.size() - tail || head < next.size() - tail) {
      setSelection(head, static_cast<int>(shown.size()) - tail - head);
      insert(next.mid(head, next.size() - tail - head));
    }
    deselect();
    setCursorPosition(std::min(static_cast<int>(over.Caret), static_cast<int>(text().size())));
    return {};
  }
  // A refused character leaves the selection as it was.
  if (typed.Put.empty()) return {};
  if (!typed.BlankAt) return QString::fromStdString(typed.Put);
  // The selection goes first, then the character goes in as over no selection.
  del();
  return Filter(codePoint);
}

QString TFilteredEdit::Filter(char32_t codePoint) {
  TTypedChar typed;
  try {
    typed = Rule().Type(Utf8(text()), std::max(cursorPosition(), 0), QString::fromUcs4(&codePoint, 1).toStdString());
  } catch (...) {
    return {};
  }
  if (typed.BlankAt) {
    // The automatic blank is a change like any other, judged as such.
    QString t = text();
    const int at = std::min(static_cast<int>(*typed.BlankAt), static_cast<int>(t.size()));
    t.insert(at, QLatin1Char(' '));
    setText(t);
    setCursorPosition(at + 1);
  }
  return QString::fromStdString(typed.Put);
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
  if (isReadOnly() || !CarriesText(*event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // The edit's own keys (paste, select all, moves) work whatever text the
  // key carries: offer it the key without its text first.
  QKeyEvent bare(event->type(), event->key(), event->modifiers(), QString(), event->isAutoRepeat(),
                 event->count());
  QLineEdit::keyPressEvent(&bare);
  event->accept();
  if (bare.isAccepted()) return;
  // Otherwise the key types its text, one character at a time: each sees
  // the text its predecessor left, whatever modifiers were held.
  for (char32_t cp : event->text().toUcs4()) {
    if (IsControl(cp)) continue;
    const QString put = TypeOne(cp);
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
    const QString put = TypeOne(cp);
    if (!put.isEmpty()) insert(put);
  }
  event->accept();
}
