/*
 * Creates the small controls, labels and rows that pages are assembled from, with name, size and
 * input rules set in one place. The widgets come back without a parent, so the caller must put
 * them into a layout that gives them one. Labels and radio groups start without captions; the page
 * fills those in later and can do so again when its language changes. TabChain comes last, once
 * the widgets share a window.
 */
#include "pages/PageLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editors/kvDEdit.h"
#include "pages/PageFields.h"
#include "pages/RadioGroup.h"

namespace page_layout {

TMaskedEdit* MaskedBox(const char* name, TEditTypeControlEnum kind, int chars, int fraction) {
  auto* e = new TMaskedEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->SetEditType(kind);
  e->SetWholeLength(static_cast<std::uint16_t>(chars));
  e->SetFractionalLength(static_cast<std::uint16_t>(fraction));
  // A currency box needs room for the point and the decimals too: 9 whole digits and 2 decimals
  // make 12 characters.
  if (chars > 0) page_fields::SetWidthInChars(e, chars + (kind == edtCurrency ? 1 + fraction : 0));
  return e;
}

TMaskedEdit* DigitBox(const char* name, int chars) { return MaskedBox(name, edtDigital, chars); }

TMaskedEdit* WholeNumberBox(const char* name, int chars) {
  TMaskedEdit* e = DigitBox(name, chars);
  e->SetWholeNumber(true);
  return e;
}

QString WholeRoublesNote(bool english) {
  return english ? QStringLiteral("Whole roubles only") : QStringLiteral("Сумма в целых рублях");
}

QString WholePercentNote(bool english) {
  return english ? QStringLiteral("Whole per cent only") : QStringLiteral("Ставка в целых процентах");
}

QLabel* NoteLabel(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  l->setForegroundRole(QPalette::PlaceholderText);
  return l;
}

TMaskedEdit* AmountBox(const char* name, int whole, int fraction) {
  TMaskedEdit* e = MaskedBox(name, edtCurrency, whole, fraction);
  // Room for kopecks also where the box takes any number of decimals.
  if (fraction == 0) page_fields::SetWidthInChars(e, whole + 3);
  return e;
}

TkvDEdit* DateBox(const char* name) {
  auto* e = new TkvDEdit;
  e->setObjectName(QString::fromLatin1(name));
  page_fields::SetWidthInChars(e, 10);
  return e;
}

QLineEdit* ShowBox(const char* name) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setEnabled(false);
  return e;
}

QPushButton* EllipsisButton(const char* name, QWidget* beside) {
  auto* b = new QPushButton(QStringLiteral("..."));
  b->setObjectName(QString::fromLatin1(name));
  // Without this, a push button in a dialog could become the default and answer Enter in place of
  // OK.
  b->setAutoDefault(false);
  b->setFixedSize(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 14, beside->sizeHint().height());
  return b;
}

QLabel* BuddyLabel(const char* name, QWidget* buddy) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  l->setBuddy(buddy);
  return l;
}

// Works from the label's present text and font, so it has to run again after each change of text.
// The search starts at half the one-line width, about the least two lines could need, and widens
// by 4 pixels: a full width of 300 tries 150, 154 and so on.
void WrapInTwoLines(QLabel* label) {
  label->setWordWrap(true);
  const QFontMetrics fm = label->fontMetrics();
  const QString text = label->text();
  auto height = [&](int width) {
    return fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
  };
  const int full = fm.horizontalAdvance(text) + 2;
  int width = std::max(full / 2, 1);
  while (width < full && height(width) > fm.lineSpacing() * 2) width += 4;
  width = std::min(width, full);
  // A few pixels to spare: the label lays out its lines a little wider than the metrics say.
  label->setFixedSize(width + 6, height(width) + 2);
}

void SetLabel(QLabel* label, const QString& text) {
  label->setText(text);
  if (QWidget* buddy = label->buddy()) buddy->setAccessibleName(text);
}

TRadioGroup* Radios(const char* name, int columns, int items) {
  auto* g = new TRadioGroup;
  g->setObjectName(QString::fromLatin1(name));
  g->SetColumns(columns);
  // The blank captions fix the number of buttons early; TabChain and TKeptChoice::Show both rely
  // on that count.
  g->SetItems(QStringList(items, QString()));
  return g;
}

QFrame* Band(const char* name) {
  auto* f = new QFrame;
  f->setObjectName(QString::fromLatin1(name));
  f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  return f;
}

QHBoxLayout* WithButton(QWidget* box, QWidget* button) {
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addWidget(box);
  row->addWidget(button);
  return row;
}

void TabChain(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  auto link = [&previous](QWidget* w) {
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  };
  for (QWidget* w : widgets) {
    if (auto* g = qobject_cast<TRadioGroup*>(w)) {
      // A box, a group of two buttons and another box are linked as box, first button, second
      // button, box; the group widget itself stays out of the chain.
      for (int i = 0; i < g->Count(); ++i) link(g->Button(i));
    } else {
      link(w);
    }
  }
}

}  // namespace page_layout
