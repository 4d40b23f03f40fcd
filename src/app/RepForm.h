#pragma once
#include <functional>
#include <memory>

#include <QDialog>
#include <QPrinter>
#include <QString>

#include "model/Date.h"

class QLabel;
class QPrintPreviewWidget;
class QPushButton;
class QRadioButton;
class TDeclClass;
class TFormSheets;

// The report window: the printed form on screen one sheet at a time, with the
// sheet's number, three zooms, printing of the sheet shown and the whole form
// as PDF. The Print command makes it without showing it and calls PrintAll.
// Each sheet is laid out the first time it is shown or printed and kept so
// until the window goes. Run ComputeTotals before making one: the number of
// sheets is SheetCount as it stands then.
class TRepForm : public QDialog {
  Q_OBJECT
public:
  // declRef: the main window's declaration field; today: the date the sheets carry.
  TRepForm(QWidget* owner, TDeclClass** declRef, bool langEnglish, const TDate& today);
  ~TRepForm() override;

  void ShowFirstList();
  void ShowSecondList();
  void ButtNextClick();
  void ButtBackClick();
  void UpMyDate();
  void CheckZoom();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void Button2Click();   // prints the sheet shown
  void ButtPdfClick();   // saves the whole form as PDF
  void BitBtn1Click();
  // Lays out and prints every sheet, page 1 first, each as one job of one page
  // on the default printer. With no printer it says so and offers the PDF.
  void PrintAll();

  // The file the PDF save dialog proposes (folder and name), or empty.
  void SetPdfName(const QString& path) { FPdfName = path; }

  TFormSheets& Sheets() { return *FSheets; }

  TDeclClass** FDeclRef;
  int FCurrent = 0;
  bool LangEnglish;
  QPushButton* FFocusButton = nullptr;

  QWidget* Panel1;
  QPushButton* ButtBack;
  QPushButton* ButtNext;
  QPushButton* Button2;
  QPushButton* ButtPdf;
  QPushButton* BitBtn1;
  QWidget* Panel2;
  QPrintPreviewWidget* QRPreview1 = nullptr;  // replaced for every sheet shown
  QWidget* Panel3;
  QLabel* Label1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;

protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

private:
  void ShowSheet();
  void PreviewToWindow();
  void PaintPreview(QPrinter* printer);
  void SetZoomTexts();
  // The sheet's top in view, and its left edge too when asked.
  void ScrollToTop(bool left);
  // Prints sheets first to last; false when nothing could be printed (said already).
  bool PrintSheets(int first, int last);
  void OfferPdf(const QString& reason);
  void SavePdf();
  // Where a message of this window goes: the window while it is shown, else its owner.
  QWidget* MessageParent();
  void Guarded(const std::function<void()>& body);

  std::unique_ptr<TFormSheets> FSheets;
  QPrinter FPreviewPrinter;
  QString FPdfName;
  bool FShown = false;
};

// The one report window while the View or Print command has it, else null.
extern TRepForm* RepForm;

namespace rep_form_testing {
// How long printing or writing the whole form may run before its progress
// dialog shows, in ms (the dialog's own estimate decides within it); a
// negative value restores the program's.
void SetProgressDelay(int ms);
}  // namespace rep_form_testing
