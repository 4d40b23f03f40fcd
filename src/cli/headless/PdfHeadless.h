#pragma once

// `tavelia-cli pdf` is served by the window program itself, started without
// a window as `tavelia --pdf-headless pdf ARGUMENTS`: the form needs Qt Gui
// and the report code, which the tool does not load, and so every process
// holds one copy of core. The tool finds the program beside itself.
namespace pdf_headless {

inline constexpr const char* kFlag = "--pdf-headless";

// Runs the command line after the flag (argv[1] is the flag) as tavelia-cli
// runs it, with the form written by the report code; returns the exit code.
int Run(int argc, char** argv);

}  // namespace pdf_headless
