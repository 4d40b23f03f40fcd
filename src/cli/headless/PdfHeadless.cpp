#include "cli/headless/PdfHeadless.h"

#include <unistd.h>

#include <QGuiApplication>

#include "cli/Cli.h"
#include "report/FormPdf.h"
#include "report/FormSheets.h"
#include "system/ProcessSignals.h"

namespace {

// Standard error carries the tool's own messages; Qt's notes about the session
// (no runtime folder, and the like) are not the user's concern. Fatal ones still abort.
void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

void WriteForm(TDeclClass& decl, const TDate& today, const std::string& path, const cli::TProgress& progress) {
  if (path == "-") {
    TFormSheets sheets(decl, today);
    WriteFormPdfTo(sheets, STDOUT_FILENO, "стандартный вывод", progress);
    return;
  }
  WriteFormPdf(decl, today, path, progress);
}

}  // namespace

namespace pdf_headless {

int Run(int argc, char** argv) {
  // As in the tool: failed writes are reported, never a silent death.
  process_signals::IgnoreFileSizeLimitSignal();
  process_signals::IgnoreBrokenPipeSignal();
  // Only the form needs fonts and painting; it never needs a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietQt);
  QGuiApplication app(argc, argv);
  cli::SetFormPdfWriter(&WriteForm);
  // The flag stands where the tool's own name stood.
  return cli::Run(argc - 1, argv + 1);
}

}  // namespace pdf_headless
