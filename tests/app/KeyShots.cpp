// Pictures of the main window driven by keys, in both languages, for a
// person to look at: the focus frame on a tool-bar button and on a picture
// button of the incomes page, and a menu opened with F10.
//   key_shots OUTDIR
// Run it under a display (xvfb-run -a -s '-screen 0 1280x1024x24').
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/MainForm.h"
#include "controls/FlashButton.h"
#include "pages/DoxodFrame.h"

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void Press(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(to, &press);
  QApplication::sendEvent(to, &release);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: key_shots OUTDIR\n");
    return 2;
  }
  QDir().mkpath(args[1]);
  TMainForm w;
  w.show();
  w.activateWindow();
  Wait(500);
  int n = 0;
  auto shot = [&](const QString& what) {
    Wait(300);
    const QString name = QDir(args[1]).filePath(QStringLiteral("keys-%1-%2.png").arg(++n, 2, 10, QLatin1Char('0')).arg(what));
    // The window and a margin round it, where the menus open.
    const QRect around = w.frameGeometry().adjusted(-20, -20, 20, 20);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
        .save(name);
  };
  for (const char* language : {"ru", "en"}) {
    if (QString::fromLatin1(language) == QLatin1String("en")) w.FlashButton4->click();
    w.FlashButton1->click();
    w.FlashButton9->setFocus(Qt::TabFocusReason);
    if (!shot(QStringLiteral("%1-toolbar-focus").arg(language))) return 1;
    w.FlashButton3->click();
    auto* page = dynamic_cast<TFrDoxod*>(w.Page);
    if (!page) return 1;
    page->FBAdd30->setFocus(Qt::TabFocusReason);
    if (!shot(QStringLiteral("%1-incomes-focus").arg(language))) return 1;
    Press(page->FBAdd30, Qt::Key_F10);
    if (!shot(QStringLiteral("%1-menu-file").arg(language))) return 1;
    if (QWidget* popup = QApplication::activePopupWidget()) {
      Press(popup, Qt::Key_Right);
      if (!shot(QStringLiteral("%1-menu-declaration").arg(language))) return 1;
      if ((popup = QApplication::activePopupWidget())) Press(popup, Qt::Key_Escape);
    }
    Wait(100);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  return 0;
}
