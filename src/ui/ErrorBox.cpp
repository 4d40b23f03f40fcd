#include "app/ErrorBox.h"

#include <QMessageBox>
#include <QString>

void ShowErrorBox(QWidget* parent, const std::exception& error) {
  QMessageBox::critical(parent, QStringLiteral("Тавелия"), QString::fromUtf8(error.what()));
}
