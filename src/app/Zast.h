#pragma once
#include <QWidget>

class QTimer;

// The title picture of the splash and about windows, painted at the
// window's own pixel ratio.
class TTitlePicture : public QWidget {
  Q_OBJECT
public:
  explicit TTitlePicture(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// Centres a window of its fixed size on the screen the pointer is on.
void CentreOnScreen(QWidget& window);

// The splash window: the title picture, borderless, centred, and a timer
// whose first tick ends the wait of the program's start.
class TZastFrm : public QWidget {
  Q_OBJECT
public:
  explicit TZastFrm(QWidget* parent = nullptr);

  // Processes window events until Timer1 has ticked once.
  void WaitForTimer();
  bool TimerTicked() const { return FTicked; }

  TTitlePicture* Image1;
  QTimer* Timer1;

private:
  void Timer1Timer();

  bool FTicked = false;
};

namespace zast_testing {
// The wait of the splash, in milliseconds, for tests and benchmarks that
// cannot sit through it; a negative value restores the program's 3000.
void SetTimerInterval(int milliseconds);
}  // namespace zast_testing
