#include "app/Zast.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Pictures.h"

namespace {

constexpr int kSplashMilliseconds = 3000;

int& IntervalOverride() {
  static int interval = -1;
  return interval;
}

}  // namespace

TTitlePicture::TTitlePicture(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Image1"));
  setAccessibleName(QStringLiteral("Тавелия. 4-НДФЛ"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTitlePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  pictures::DrawTitle(p, QRectF(rect()));
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame(QPoint(0, 0), window.size());
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

TZastFrm::TZastFrm(QWidget* parent)
    // A plain window rather than a splash screen, which window managers keep
    // above everything: a message of the start-up must come out on top of it.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      Image1(new TTitlePicture(this)),
      Timer1(new QTimer(this)) {
  setObjectName(QStringLiteral("ZastFrm"));
  setAccessibleName(QStringLiteral("Тавелия. 4-НДФЛ"));
  setFixedSize(400, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Image1);
  CentreOnScreen(*this);

  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(IntervalOverride() >= 0 ? IntervalOverride() : kSplashMilliseconds);
  connect(Timer1, &QTimer::timeout, this, &TZastFrm::Timer1Timer);
  Timer1->start();
}

void TZastFrm::Timer1Timer() {
  Timer1->stop();
  FTicked = true;
}

void TZastFrm::WaitForTimer() {
  if (FTicked) return;
  QEventLoop loop;
  connect(Timer1, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The tick may have been handled already by the time the loop starts.
  if (!FTicked) loop.exec();
}

namespace zast_testing {
void SetTimerInterval(int milliseconds) { IntervalOverride() = milliseconds; }
}  // namespace zast_testing
