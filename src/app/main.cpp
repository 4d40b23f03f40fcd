#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include "app/MainForm.h"
#include "app/Pictures.h"
#include "app/Startup.h"
#include "cli/headless/PdfHeadless.h"
#include "app/PrepareForSaving.h"
#include "qtsupport/Text1251.h"
#include "ui/WindowTitles.h"

int main(int argc, char** argv) {
  // tavelia-cli pdf, without a window.
  if (argc > 1 && std::strcmp(argv[1], pdf_headless::kFlag) == 0) return pdf_headless::Run(argc, argv);
  // Before any window or display is needed.
  if (const auto answer = TerminalAnswer(std::vector<std::string>(argv + 1, argv + argc))) {
    const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
    return written && std::fflush(stdout) == 0 ? 0 : 2;
  }

  QApplication app(argc, argv);
  // The user's data folder (where the export goes when the program's folder
  // cannot be written) is named after the program.
  QApplication::setApplicationName(QStringLiteral("tavelia"));
  QApplication::setDesktopFileName(QStringLiteral("tavelia"));
  ui::NameUntitledWindows(app);
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(pictures::AppIcon(size)));
  QApplication::setWindowIcon(icon);

  // A file name keeps its bytes, UTF-8 or not (QApplication::arguments() would not).
  const QStringList arguments = text1251::Arguments(argc, argv);

  // A size limit must fail a save with a message, not kill the program, and a
  // save killed last time must not leave its temporary lying about.
  start_up::PrepareForSaving(arguments);

  const std::unique_ptr<TMainForm> window = StartProgram(arguments.mid(1));
  // Unsaved work is copied from now on; what a killed run left is offered
  // once the window is up, over the file of the command line too.
  window->StartRecovery();
  QTimer::singleShot(0, window.get(), [w = window.get()] { w->OfferRecovery(); });
  return QApplication::exec();
}
