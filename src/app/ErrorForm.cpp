/*
 * Shows the lines of a check in a frameless window of fixed size and lets the user pick one.
 * SetLines fills the memo, one text block a line, so a block number is also the line number and
 * block 0 is the heading. The event filter turns a double click or Enter in the memo into
 * ChooseLine, which stores the number and accepts the dialog. The OK button accepts it as well, so
 * the caller tells the two apart by the chosen line, not by the dialog's result.
 */
#include "app/ErrorForm.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/Zast.h"

TErrForm::TErrForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Panel2(new QWidget(this)),
      Memo1(new QPlainTextEdit(Panel2)),
      Panel1(new QWidget(this)) {
  setObjectName(QStringLiteral("ErrForm"));
  setAccessibleName(QStringLiteral("Результат проверки"));
  setFixedSize(357, 250);
  QFont f = font();
  f.setPixelSize(14);
  setFont(f);

  Panel2->setObjectName(QStringLiteral("Panel2"));
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setAccessibleName(QStringLiteral("Результат проверки"));
  Memo1->setReadOnly(true);
  // The keyboard moves through the lines, so that Enter can choose one.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A wrapped line is still one block, so long findings do not shift the numbering.
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // More findings than the window's height must still be reachable.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->setPlainText(QStringLiteral(" "));
  Memo1->installEventFilter(this);
  // Mouse events arrive at the viewport, keys and focus changes at the memo itself, so both are
  // filtered.
  Memo1->viewport()->installEventFilter(this);
  connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, &TErrForm::MarkCurrentLine);
  auto* upper = new QVBoxLayout(Panel2);
  // One pixel left, top and right keeps the memo off the edge that paintEvent draws.
  upper->setContentsMargins(1, 1, 1, 0);
  upper->addWidget(Memo1);

  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(50);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Panel1);
  buttons->setCenterButtons(true);
  BitBtn1 = buttons->button(QDialogButtonBox::Ok);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setFixedSize(93, 31);
  BitBtn1->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* lower = new QVBoxLayout(Panel1);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->addWidget(buttons, 0, Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel2, 1);
  layout->addWidget(Panel1);
  CentreOnScreen(*this);
  BitBtn1->setFocus();
}

void TErrForm::SetLines(const QStringList& lines) {
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
  Memo1->moveCursor(QTextCursor::Start);
  // The cursor may already be at the start, and then moving it need not signal a change, so the
  // mark is set directly.
  MarkCurrentLine();
}

QString TErrForm::ChosenText() const {
  if (FChosenLine < 0) return QString();
  // Reads the memo as it is now, so the text belongs to the choice only until SetLines is called
  // again.
  return Memo1->document()->findBlockByNumber(FChosenLine).text();
}

void TErrForm::ChooseLine(int line) {
  if (line < 1 || line >= Memo1->document()->blockCount()) return;
  FChosenLine = line;
  accept();
}

void TErrForm::MarkCurrentLine() {
  // The line Enter would choose, while the list has the focus.
  QTextEdit::ExtraSelection current;
  current.format.setBackground(palette().color(QPalette::AlternateBase));
  current.format.setProperty(QTextFormat::FullWidthSelection, true);
  current.cursor = Memo1->textCursor();
  // textCursor() returns a copy, so clearing its selection leaves the user's own in place and
  // marks just the caret's line.
  current.cursor.clearSelection();
  Memo1->setExtraSelections(Memo1->hasFocus() ? QList<QTextEdit::ExtraSelection>{current}
                                               : QList<QTextEdit::ExtraSelection>{});
}

bool TErrForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    ChooseLine(Memo1->cursorForPosition(mouse->position().toPoint()).blockNumber());
    // Stops the event here, so the memo does not also select the word under the mouse.
    return true;
  }
  if (watched == Memo1) {
    // Only the mark changes here; the focus event still goes on to the memo through the base
    // class.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) MarkCurrentLine();
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        const int line = Memo1->textCursor().blockNumber();
        // Enter on the heading is the OK button's, as anywhere else.
        if (line < 1) return false;
        ChooseLine(line);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TErrForm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Without a title bar the window needs an edge of its own.
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  // A one-pixel pen draws the right and bottom sides one pixel beyond the rectangle's size, so 357
  // x 250 is drawn as 356 x 249 to stay inside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
