#pragma once
#include <QString>
#include <QStringList>

#include "cli/PdfModule.h"

namespace cli {

// Exit codes of tavelia-cli.
enum ExitCode : int {
  kExitDone = 0,
  kExitFailed = 1,  // the declaration fails the check or its totals are out of range
  kExitError = 2,   // usage error, or a file that cannot be read or written
};

// Runs one command; args as text1251::Arguments gives them (the program
// first), so that file names keep their bytes. Writes its output to standard output and its messages to
// standard error, both UTF-8.
int Run(const QStringList& args);

// What `pdf` writes the form with: the module's WriteFormPdf, once main has
// loaded it. Without one, `pdf` fails with the reason given here.
void SetFormPdfWriter(pdf_module::TWriteFormPdf writer, const QString& missing = {});

}  // namespace cli
