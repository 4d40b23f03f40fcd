#pragma once
#include <functional>

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// Every modal dialog of the program, its own windows, message boxes and file
// dialogs alike, runs through RunModal. Tests put a handler in its place that
// answers the dialog, so they never block and never sleep.
namespace dialogs {

// Runs the dialog modally and returns its result: a QDialog::DialogCode for
// dialogs, the QMessageBox::StandardButton pressed for message boxes.
int RunModal(QDialog& dialog);

// The language of a message box's buttons. A box speaks one language: the
// program's own questions follow the interface, text and buttons alike; the
// fixed Russian messages (load and save errors, the help file, the export's
// result, the totals' overflow) keep Russian buttons in an English interface.
enum class TButtons { Interface, Russian };

// A message box with the given title, icon and buttons; returns the button
// pressed (Escape and the close box give the escape button, else defaultButton).
QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                    TButtons language = TButtons::Interface);

// The program's error message: title "Тавелия", error icon, OK in Russian.
void Error(QWidget* parent, const QString& text);

struct TFileDialogOptions {
  QString Title;
  QString Folder;       // folder to start in; with Name, the name proposed
  QString Name;
  QString Filter;       // e.g. "4-НДФЛ files (*.nrd)"
  QString DefaultSuffix;
};
// The file chosen, or an empty text when the dialog was cancelled. Choosing
// an existing file to save into asks "replace it?" first (through RunModal,
// in the interface's language); No goes back to the dialog.
QString OpenFileName(QWidget* parent, const TFileDialogOptions& options);
QString SaveFileName(QWidget* parent, const TFileDialogOptions& options);

}  // namespace dialogs

namespace dialogs_testing {

// Called instead of exec() for every modal dialog while installed. For a
// message box return the button to press; for a file dialog call
// selectFile() on it and return QDialog::Accepted, or return Rejected.
using THandler = std::function<int(QDialog& dialog)>;

// Installs a handler for its own lifetime; the previous one comes back after.
class TScopedHandler {
public:
  explicit TScopedHandler(THandler handler);
  ~TScopedHandler();
  TScopedHandler(const TScopedHandler&) = delete;
  TScopedHandler& operator=(const TScopedHandler&) = delete;

private:
  THandler FPrevious;
};

}  // namespace dialogs_testing
