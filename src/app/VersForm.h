#pragma once
#include <QDialog>

class TTitlePicture;

// The about window: the title picture, borderless. Any key or a mouse press
// closes it; a right click with Ctrl and Shift held shows the credit instead.
class TVersFrm : public QDialog {
  Q_OBJECT
public:
  explicit TVersFrm(QWidget* parent = nullptr);

  TTitlePicture* Image1;

  static QString CreditText();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};
