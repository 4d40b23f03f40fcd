#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

class TMainForm;

// The program's start: the splash is shown and painted, window events are
// processed until its timer has ticked, the main window is created over the
// command line while the splash is still up, then the splash goes and the
// main window is shown. The caller runs the event loop.
std::unique_ptr<TMainForm> StartProgram(const QStringList& arguments);

// `tavelia --help` and `tavelia --version` answer on the terminal, without a
// window: the text for standard output (UTF-8), or nothing when the
// arguments (after the program's name) are for the window, whose rule for
// the declaration file then holds as ever.
std::optional<std::string> TerminalAnswer(const std::vector<std::string>& arguments);
