#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>

#include "ui/WindowTitles.h"

namespace {

TEST(WindowTitles, AWindowWithoutATitleOfItsOwnIsNamedAfterTheProgramAndNoOtherChanges) {
  static bool installed = false;
  if (!installed) ui::NameUntitledWindows(*qApp);
  installed = true;
  QDialog untitled;
  QMainWindow titled;
  titled.setWindowTitle(QStringLiteral("Tavelia. 4-NDFL — a.nrd"));
  QDialog child(&titled);  // a dialog over a window: a window of its own
  QWidget inner(&untitled);
  auto* button = new QPushButton(QStringLiteral("OK"), &untitled);
  for (QWidget* w : {static_cast<QWidget*>(&untitled), static_cast<QWidget*>(&titled), static_cast<QWidget*>(&child)})
    w->show();
  EXPECT_EQ(untitled.windowTitle(), QStringLiteral("Тавелия"));
  EXPECT_EQ(child.windowTitle(), QStringLiteral("Тавелия"));
  EXPECT_EQ(titled.windowTitle(), QStringLiteral("Tavelia. 4-NDFL — a.nrd"));
  EXPECT_EQ(inner.windowTitle(), QString()) << "a widget inside a window keeps no title";
  EXPECT_EQ(button->windowTitle(), QString());
  // Qt's own display name stays unset: the X11 back end would append it to every title.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}

}  // namespace
