#include "help/HelpWindow.h"

namespace help {

// The help window comes with its own change; until then no file can be shown.
bool ShowHelp(QWidget*, const QString&, const QString&) { return false; }

}  // namespace help
