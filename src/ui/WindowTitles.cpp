/*
 * An event filter on the whole application titles a window at the moment it is shown, if its title
 * is still empty then.
 */
#include "ui/WindowTitles.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ui {

namespace {

class TUntitledWindows : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->windowTitle().isEmpty()) w->setWindowTitle(QStringLiteral("Тавелия"));
    }
    // False lets the Show event reach its window as usual.
    return false;
  }
};

}  // namespace

void NameUntitledWindows(QApplication& app) { app.installEventFilter(new TUntitledWindows(&app)); }

}  // namespace ui
