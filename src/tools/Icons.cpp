// tavelia-icons FOLDER: writes FOLDER/<n>x<n>/apps/tavelia.png for the icon theme's sizes.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "app/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavelia-icons FOLDER\n");
    return 2;
  }
  // Must be set before the application object exists, since its constructor picks the platform;
  // offscreen lets the tool draw without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir top(QString::fromLocal8Bit(argv[1]));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QString folder = QStringLiteral("%1x%1").arg(size);
    // mkpath also succeeds when the folder is already there, so a second run overwrites the
    // pictures; the first failure ends the run.
    if (!top.mkpath(folder + QStringLiteral("/apps")) ||
        !pictures::AppIcon(size).save(top.filePath(folder + QStringLiteral("/apps/tavelia.png")))) {
      std::fprintf(stderr, "tavelia-icons: cannot write %s\n", qPrintable(top.filePath(folder)));
      return 1;
    }
  }
  return 0;
}
