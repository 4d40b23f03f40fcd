/*
 * Brings the program up in two stages that main runs in turn: a look at the arguments that needs
 * no QApplication, then the splash and main window, which need one.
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
  // The splash's timer runs from its constructor, so the time spent painting above counts towards
  // the wait.
  splash->WaitForTimer();
  auto main = std::make_unique<TMainForm>(arguments);
  splash->hide();
  splash.reset();
  main->show();
  return main;
}

std::optional<std::string> TerminalAnswer(const std::vector<std::string>& arguments) {
  // Exactly one argument counts: "--help x" gives nullopt and is left to the window.
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--version")
    return std::string("Тавелия. 4-НДФЛ, версия " TAVELIA_VERSION " от " TAVELIA_VERSION_DATE "\n");
  if (arguments[0] == "--help")
    return std::string(
        "Тавелия: декларация 4-НДФЛ за 2003 год.\n"
        "\n"
        "Использование:\n"
        "  tavelia [ФАЙЛ.nrd]    открыть окно программы с декларацией ФАЙЛ.nrd\n"
        "                        (без него — с новой, пустой декларацией)\n"
        "  tavelia -p ФАЙЛ.nrd   то же\n"
        "  tavelia --help        показать эту справку и выйти\n"
        "  tavelia --version     показать версию программы и выйти\n"
        "\n"
        "Та же работа без окна: tavelia-cli --help.\n");
  return std::nullopt;
}
