#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Widget tests never need a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing a test prints reaches a printer of the machine: CUPS is asked at a
  // server that is not there, unless a test names a server of its own.
  qputenv("CUPS_SERVER", "/nonexistent/tavelia-tests/cups.sock");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
