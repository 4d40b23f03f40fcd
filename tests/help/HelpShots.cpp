// Shows the help window on each topic given and saves a picture of the
// whole screen for each, for a person to look at:
//   help_shots FILE.chm OUTDIR TOPIC...
// Run it under a display with a window manager (scripts/help-shots does).
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "help/HelpWindow.h"

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: help_shots FILE.chm OUTDIR TOPIC...\n");
    return 2;
  }
  QDir().mkpath(args[2]);
  for (int i = 3; i < args.size(); ++i) {
    if (!help::ShowHelp(nullptr, args[1], args[i])) {
      std::fprintf(stderr, "cannot show %s\n", qPrintable(args[i]));
      return 1;
    }
    Wait(800);  // the window manager maximises, the window paints
    const QString name = QDir(args[2]).filePath(QStringLiteral("help-%1.png").arg(i - 2, 2, 10, QLatin1Char('0')));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(name)) return 1;
    std::printf("%s\t%s\n", qPrintable(name), qPrintable(args[i]));
  }
  return 0;
}
