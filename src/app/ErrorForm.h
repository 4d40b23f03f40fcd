#pragma once
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// The check window: the lines of the check, heading first, and an OK button.
// Double-clicking a finding, or Enter on it, closes the window with that
// finding chosen, so that the caller can lead the user to its field.
class TErrForm : public QDialog {
  Q_OBJECT
public:
  explicit TErrForm(QWidget* parent = nullptr);

  void SetLines(const QStringList& lines);
  // The chosen finding's line (1 or more), or -1 when the window was closed
  // without one.
  int ChosenLine() const { return FChosenLine; }
  QString ChosenText() const;
  // What a double click on the line does: a finding closes the window with
  // it chosen; the heading and lines that are not there do nothing.
  void ChooseLine(int line);

  QWidget* Panel2;
  QPlainTextEdit* Memo1;
  QWidget* Panel1;
  QPushButton* BitBtn1;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void MarkCurrentLine();

  int FChosenLine = -1;
};
