#pragma once
#include <memory>

#include <QStringList>

class TMainForm;

// The program's start: the splash is shown and painted, window events are
// processed until its timer has ticked, the main window is created over the
// command line while the splash is still up, then the splash goes and the
// main window is shown. The caller runs the event loop.
std::unique_ptr<TMainForm> StartProgram(const QStringList& arguments);
