#include <QCoreApplication>

#include "cli/Cli.h"
#include "storage/ProcessSignals.h"

int main(int argc, char** argv) {
  // Failed writes are reported and exit with 2, never a silent death.
  process_signals::IgnoreFileSizeLimitSignal();
  process_signals::IgnoreBrokenPipeSignal();
  QCoreApplication app(argc, argv);
  return cli::Run(QCoreApplication::arguments());
}
