#include "ui/ErrorBox.h"

#include <new>

#include <QString>

#include "ui/Dialogs.h"

void ShowErrorBox(QWidget* parent, const std::exception& error) {
  // Running out of memory has no useful message of its own.
  if (dynamic_cast<const std::bad_alloc*>(&error)) {
    dialogs::Error(parent, QStringLiteral("Недостаточно ресурсов для программы."));
    return;
  }
  dialogs::Error(parent, QString::fromUtf8(error.what()));
}
