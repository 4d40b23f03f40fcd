/*
 * Refuses a typed fraction in a whole-number box: FFractionAt keeps the caret place of a refused
 * point or comma, and digits typed at that place are refused too, until the caret moves or the
 * focus goes.
 */
#include "editors/MaskedEdit.h"

#include <QFocusEvent>
#include <QToolTip>

TMaskedEdit::TMaskedEdit(QWidget* parent) : TFilteredEdit(parent) {
  // The caret leaving the refused fraction's place ends it, whatever moved it.
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
    if (FFractionAt && now != *FFractionAt) FFractionAt.reset();
  });
}

bool TMaskedEdit::RefusesTyped(char32_t cp) {
  if (FRule.EditType != edtDigital || !FRule.WholeNumber) return false;
  if (cp == U'.' || cp == U',') {
    FFractionAt = cursorPosition();
    ExplainRefusal();
    return true;
  }
  // Typing .5 after 1000 meets the same caret place twice, so both characters are refused and 1000
  // stays.
  if (cp >= U'0' && cp <= U'9' && FFractionAt && *FFractionAt == cursorPosition()) {
    ExplainRefusal();
    return true;
  }
  return false;
}

void TMaskedEdit::ExplainRefusal() {
  if (!toolTip().isEmpty() && isVisible())
    QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), toolTip(), this);
  emit FractionRefused();
}

void TMaskedEdit::focusOutEvent(QFocusEvent* event) {
  FFractionAt.reset();
  TFilteredEdit::focusOutEvent(event);
}
