#include "editors/kvDEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPalette>

namespace {

QColor ToQColor(TDateColour colour) {
  switch (colour) {
    case TDateColour::Black: return QColor(0, 0, 0);
    case TDateColour::Blue: return QColor(0, 0, 255);
    case TDateColour::Red: return QColor(255, 0, 0);
  }
  return QColor(255, 0, 0);
}

}  // namespace

const QString TkvDEdit::kEmptyMask = QString::fromUtf8(TkvDEditRule::kEmptyMask.data(),
                                                       static_cast<qsizetype>(TkvDEditRule::kEmptyMask.size()));

TkvDEdit::TkvDEdit(QWidget* parent) : TFilteredEdit(parent) {
  Settled();
  // The starting mask is put in as it is: no change has happened yet.
  ShowUnjudged(kEmptyMask, 0);
}

QColor TkvDEdit::TextColor() const { return palette().color(QPalette::Text); }

void TkvDEdit::Settled() {
  QPalette p = palette();
  p.setColor(QPalette::Text, ToQColor(FRule.Colour()));
  setPalette(p);
}

void TkvDEdit::Recheck() {
  FRule.Recheck();
  Settled();
  emit Change();
}

void TkvDEdit::CaretToStartWhenEmpty() {
  if (text() == kEmptyMask && !hasSelectedText()) setCursorPosition(0);
}

void TkvDEdit::mousePressEvent(QMouseEvent* event) {
  // The base class places the caret from the click, so the correction has to come second.
  TFilteredEdit::mousePressEvent(event);
  CaretToStartWhenEmpty();
}

void TkvDEdit::focusInEvent(QFocusEvent* event) {
  TFilteredEdit::focusInEvent(event);
  // Tab selects the whole text; an empty mask shows the caret at its start instead.
  if (text() == kEmptyMask) {
    // CaretToStartWhenEmpty would leave a selection alone, so it is dropped here first.
    deselect();
    setCursorPosition(0);
  }
}
