#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "cli/Cli.h"
#include "cli/PdfModule.h"
#include "common/Text1251.h"
#include "storage/ProcessSignals.h"

namespace {

// Standard error carries the tool's own messages; Qt's notes about the session
// (no runtime folder, and the like) are not the user's concern. Fatal ones still abort.
void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

// The module that writes the form: beside the tool in the build, in its
// library folder when installed. Found before any application object exists.
QString PdfModuleFile() {
  const QString bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  const QString name = QStringLiteral(TAVELIA_PDF_MODULE);
  const QString installed = QDir::cleanPath(bin + QStringLiteral("/" TAVELIA_MODULES_FROM_BIN "/") + name);
  return QFileInfo::exists(bin + '/' + name) ? bin + '/' + name : installed;
}

int RunPdf(int argc, char** argv) {
  // Only the form needs fonts and painting; it never needs a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietQt);
  QLibrary module(PdfModuleFile());
  auto make = reinterpret_cast<pdf_module::TMakeApplication>(module.resolve(pdf_module::kMakeApplication));
  auto write = reinterpret_cast<pdf_module::TWriteFormPdf>(module.resolve(pdf_module::kWriteFormPdf));
  std::unique_ptr<QCoreApplication> app;
  if (make && write) {
    app.reset(make(argc, argv));
    cli::SetFormPdfWriter(write);
  } else {
    // The command line is still checked and the declaration read; only the writing fails.
    app = std::make_unique<QCoreApplication>(argc, argv);
    cli::SetFormPdfWriter(nullptr, QStringLiteral("Не удаётся загрузить модуль, который пишет бланк PDF: %1")
                                       .arg(module.errorString()));
  }
  return cli::Run(text1251::Arguments(argc, argv));
}

}  // namespace

int main(int argc, char** argv) {
  // Failed writes are reported and exit with 2, never a silent death.
  process_signals::IgnoreFileSizeLimitSignal();
  process_signals::IgnoreBrokenPipeSignal();
  if (argc > 1 && std::strcmp(argv[1], "pdf") == 0) return RunPdf(argc, argv);
  QCoreApplication app(argc, argv);
  // File names are taken as the bytes they are.
  return cli::Run(text1251::Arguments(argc, argv));
}
