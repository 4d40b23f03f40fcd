#pragma once
#include <QString>

class QWidget;

namespace help {

// Opens the program's help window, maximised, at the topic of the .chm file;
// returns false, showing nothing, when the file cannot be read.
bool ShowHelp(QWidget* owner, const QString& chmFile, const QString& topic);

}  // namespace help
