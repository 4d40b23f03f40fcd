#pragma once
#include <functional>
#include <string>

class TDeclClass;
struct TDate;

namespace cli {

// Exit codes of tavelia-cli; over several files the worst of them.
enum ExitCode : int {
  kExitDone = 0,
  kExitFailed = 1,  // the declaration fails the check or its totals are out of range
  kExitError = 2,   // usage error, or a file that cannot be read or written
};

// Runs one command line (argv as main has it, the program first): file names
// are the bytes they are. Writes its output to standard output and its
// messages to standard error, both UTF-8. Links no Qt.
int Run(int argc, const char* const* argv);

// Told before each sheet is written (TPdfProgress of report/FormPdf.h).
using TProgress = std::function<bool(int sheet, int sheets)>;
// What `pdf` writes the form with (WriteFormPdf of report/FormPdf.h; a path
// of "-" writes to standard output). Only the program that has the report
// code sets one: without it, `pdf` fails with the reason given here.
using TWriteFormPdf = void (*)(TDeclClass& decl, const TDate& today, const std::string& path,
                               const TProgress& progress);
void SetFormPdfWriter(TWriteFormPdf writer, const std::string& missing = {});

}  // namespace cli
