#pragma once

class QApplication;

namespace ui {

// A window that has no title of its own (a dialog, a progress box) shows the
// program's name, "Тавелия", in its title bar. Qt's display name would do it
// too, but the X11 back end then appends that name to every other title.
void NameUntitledWindows(QApplication& app);

}  // namespace ui
