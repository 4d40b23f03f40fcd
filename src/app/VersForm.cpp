/*
 * A fixed-size dialog filled by one picture, which both input handlers close through accept(). The
 * credit message is the exception: it opens over the window and leaves it up.
 */
#include "app/VersForm.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/Zast.h"
#include "ui/Dialogs.h"

TVersFrm::TVersFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), Image1(new TTitlePicture(this)) {
  setObjectName(QStringLiteral("VersFrm"));
  setAccessibleName(QStringLiteral("О программе"));
  setFixedSize(400, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Image1);
  // Comes after setFixedSize, as the position is worked out from the window's size.
  CentreOnScreen(*this);
}

QString TVersFrm::CreditText() {
  return QStringLiteral("Тавелию. 4-НДФЛ написала и нарисовала команда Тавелии.");
}

void TVersFrm::keyPressEvent(QKeyEvent* event) {
  // Holding Ctrl or Shift for the credit is not yet a key press.
  switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      event->accept();
      return;
    default:
      event->accept();
      // Escape lands here too, so it ends the dialog as accepted, not rejected as QDialog's own
      // handler would.
      accept();
  }
}

void TVersFrm::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const Qt::KeyboardModifiers credit = Qt::ControlModifier | Qt::ShiftModifier;
  // Both modifiers must be down, and further ones do no harm: Ctrl+Shift+Alt shows the credit,
  // Ctrl alone closes the window.
  if (event->button() == Qt::RightButton && (event->modifiers() & credit) == credit) {
    dialogs::Message(this, QMessageBox::Information, QStringLiteral("Тавелия"), CreditText(), QMessageBox::Ok,
                     QMessageBox::NoButton, dialogs::TButtons::Russian);
    return;
  }
  accept();
}
