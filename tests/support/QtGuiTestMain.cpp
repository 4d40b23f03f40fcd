#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Painting and fonts need a QGuiApplication, never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
