#include "ui/ErrorBox.h"

#include <new>

#include <QString>

#include "qtsupport/Text1251.h"
#include "ui/Dialogs.h"

void ShowErrorBox(QWidget* parent, const std::exception& error) {
  // Running out of memory has no useful message of its own.
  if (dynamic_cast<const std::bad_alloc*>(&error)) {
    dialogs::Error(parent, QStringLiteral("Недостаточно ресурсов для программы."));
    return;
  }
  // A file name in the message may hold bytes that are not UTF-8.
  dialogs::Error(parent, text1251::ShownFileName(error.what()));
}
