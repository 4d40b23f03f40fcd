#pragma once
#include <QStringList>

// What the program does before its first window.
namespace start_up {

// Ignores the file-size limit's signal (writes then fail and are reported),
// and removes what killed saves left behind in the folders the program
// writes: the export folder and the folders of the declarations named on
// the command line (arguments as QCoreApplication::arguments() gives them).
void PrepareForSaving(const QStringList& arguments);

}  // namespace start_up
