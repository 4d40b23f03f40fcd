/*
 * Keeps the splash up while the main window is constructed, then returns that window, already
 * shown, for the caller to own.
 */
#include "app/Startup.h"

#include <QApplication>

#include "app/MainForm.h"
#include "app/Zast.h"

std::unique_ptr<TMainForm> StartProgram(const QStringList& arguments) {
  auto splash = std::make_unique<TZastFrm>();
  splash->show();
  splash->repaint();
  QApplication::processEvents();
  splash->WaitForTimer();
  auto main = std::make_unique<TMainForm>(arguments);
  splash->hide();
  splash.reset();
  main->show();
  return main;
}
