#include <cstring>

#include <QCoreApplication>
#include <QGuiApplication>

#include "cli/Cli.h"
#include "storage/ProcessSignals.h"

namespace {

// Standard error carries the tool's own messages; Qt's notes about the session
// (no runtime folder, and the like) are not the user's concern. Fatal ones still abort.
void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
  // Failed writes are reported and exit with 2, never a silent death.
  process_signals::IgnoreFileSizeLimitSignal();
  process_signals::IgnoreBrokenPipeSignal();
  // Only the form needs fonts and painting; it never needs a display.
  if (argc > 1 && std::strcmp(argv[1], "pdf") == 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQt);
    QGuiApplication app(argc, argv);
    return cli::Run(QCoreApplication::arguments());
  }
  QCoreApplication app(argc, argv);
  return cli::Run(QCoreApplication::arguments());
}
