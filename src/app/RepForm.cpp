#include "app/RepForm.h"

#include <optional>
#include <stdexcept>

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "qtsupport/Text1251.h"
#include "model/DeclClass.h"
#include "report/FormPdf.h"
#include "report/FormPrinter.h"
#include "report/FormSheets.h"
#include "ui/Dialogs.h"
#include "ui/ErrorBox.h"

TRepForm* RepForm = nullptr;

namespace {

const QString kTitle = QStringLiteral("Тавелия");

QString Tr(bool english, const char* russian, const char* englishText) {
  return QString::fromUtf8(english ? englishText : russian);
}

QPushButton* NewButton(QWidget* parent, const char* name, int width) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setMinimumSize(width, 25);
  return b;
}

// Caption and accessible name are set together, so a screen reader cannot announce an old caption
// after a change.
void SetText(QAbstractButton* b, const QString& text) {
  b->setText(text);
  b->setAccessibleName(text);
}

// Qt prints into a PDF file of no name when no printer exists, which prints nothing.
bool IsPrinter(const QPrinter& printer) { return printer.outputFormat() == QPrinter::NativeFormat; }

// A form of thousands of sheets takes half a minute or more to print or write (2.6 ms
// a sheet for the PDF). Work expected to last longer than this shows its progress.
constexpr int kProgressDelay = 100;
int progressDelay = kProgressDelay;

// The progress of work on every sheet: a dialog modal to the window it is
// given, "Лист 12 из 13 108" under what is being done, and Cancel. While it is
// shown, each step lets the windows paint; the dialog blocks their input.
class TSheetProgress {
public:
  TSheetProgress(QWidget* parent, bool english, const QString& what, int sheets)
      : FDialog(parent),
        FLocale(english ? QLocale::English : QLocale::Russian),
        FEnglish(english),
        FWhat(what),
        FSheets(sheets) {
    FDialog.setObjectName(QStringLiteral("SheetProgress"));
    FDialog.setWindowTitle(kTitle);
    FDialog.setAccessibleName(what);
    FDialog.setWindowModality(Qt::WindowModal);
    FDialog.setAutoReset(false);
    FDialog.setAutoClose(false);
    FDialog.setCancelButtonText(Tr(english, "Отмена", "Cancel"));
    FDialog.setRange(0, sheets);
    FDialog.setMinimumDuration(progressDelay);
    FDialog.setMinimumWidth(FDialog.fontMetrics().averageCharWidth() * 40);
  }

  // Before sheet `sheet` (from 1): false once the user has cancelled.
  bool Step(int sheet) {
    // Twenty times a second is enough for the eye and for a click on Cancel;
    // painting the dialog for every sheet would slow the work by half.
    if (sheet > 1 && FSinceUpdate.isValid() && FSinceUpdate.elapsed() < 50) return !FDialog.wasCanceled();
    FSinceUpdate.start();
    FDialog.setLabelText(FWhat + QLatin1Char('\n') +
                         Tr(FEnglish, "Лист %1 из %2", "Sheet %1 of %2")
                             .arg(FLocale.toString(sheet), FLocale.toString(FSheets)));
    // Once shown, setting the value lets the event loop run (the dialog is modal).
    FDialog.setValue(sheet - 1);
    return !FDialog.wasCanceled();
  }

private:
  QProgressDialog FDialog;
  QLocale FLocale;
  bool FEnglish;
  QString FWhat;
  int FSheets;
  QElapsedTimer FSinceUpdate;
};

}  // namespace

void rep_form_testing::SetProgressDelay(int ms) { progressDelay = ms < 0 ? kProgressDelay : ms; }

// declRef must already lead to a declaration, because FSheets is made from it at once. The pointer
// is kept and followed again whenever a title is needed. No sheet is built here; that waits for
// the first show or for printing.
TRepForm::TRepForm(QWidget* owner, TDeclClass** declRef, bool langEnglish, const TDate& today)
    : QDialog(owner),
      FDeclRef(declRef),
      LangEnglish(langEnglish),
      Panel1(new QWidget(this)),
      Panel2(new QWidget(this)),
      Panel3(new QWidget(this)),
      FSheets(std::make_unique<TFormSheets>(**declRef, today)),
      FPreviewPrinter(QPrinter::HighResolution) {
  setObjectName(QStringLiteral("RepForm"));
  setAccessibleName(Tr(LangEnglish, "Просмотр бланка", "Form preview"));
  setWindowTitle(QString());
  // The design size, for when the window is restored; it opens maximised.
  resize(889, 533);
  setWindowState(windowState() | Qt::WindowMaximized);

  // The buttons stand where the form was designed; a longer caption widens its button.
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(49);
  ButtBack = NewButton(Panel1, "ButtBack", 75);
  ButtNext = NewButton(Panel1, "ButtNext", 75);
  Button2 = NewButton(Panel1, "Button2", 75);
  ButtPdf = NewButton(Panel1, "ButtPdf", 75);
  BitBtn1 = NewButton(Panel1, "BitBtn1", 83);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(40, 0, 8, 0);
  top->setSpacing(0);
  top->addWidget(ButtBack);
  top->addSpacing(13);
  top->addWidget(ButtNext);
  top->addSpacing(61);
  top->addWidget(Button2);
  top->addSpacing(13);
  top->addWidget(ButtPdf);
  top->addSpacing(109);
  top->addWidget(BitBtn1);
  top->addStretch(1);
  // Next comes before Back in the tab order, although Back stands to its left.
  setTabOrder(ButtNext, ButtBack);
  setTabOrder(ButtBack, Button2);
  setTabOrder(Button2, ButtPdf);
  setTabOrder(ButtPdf, BitBtn1);
  connect(ButtBack, &QPushButton::clicked, this, [this] { Guarded([this] { ButtBackClick(); }); });
  connect(ButtNext, &QPushButton::clicked, this, [this] { Guarded([this] { ButtNextClick(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(ButtPdf, &QPushButton::clicked, this, [this] { Guarded([this] { ButtPdfClick(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, &TRepForm::BitBtn1Click);

  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* middle = new QVBoxLayout(Panel2);
  middle->setContentsMargins(0, 0, 0, 0);

  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFixedHeight(45);
  Label1 = new QLabel(Panel3);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setMinimumWidth(224);
  RadioButton1 = new QRadioButton(Panel3);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton2 = new QRadioButton(Panel3);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton3 = new QRadioButton(Panel3);
  RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) r->setMinimumWidth(113);
  // Checked before the toggled signals are connected, so no zoom handler runs during construction.
  RadioButton1->setChecked(true);
  auto* bottom = new QHBoxLayout(Panel3);
  bottom->setContentsMargins(48, 0, 8, 0);
  bottom->setSpacing(0);
  bottom->addWidget(Label1);
  bottom->addWidget(RadioButton1);
  bottom->addSpacing(63);
  bottom->addWidget(RadioButton2);
  bottom->addSpacing(39);
  bottom->addWidget(RadioButton3);
  bottom->addStretch(1);
  // A zoom applies when its choice becomes selected, by the user or by CheckZoom.
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton1Click(); });
  // Changing the choice also fires toggled for the button that loses it; testing on lets just the
  // newly selected zoom apply.
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton2Click(); });
  connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton3Click(); });

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(Panel1);
  rows->addWidget(Panel2, 1);
  rows->addWidget(Panel3);

  // The preview paints through a printer of its own; it never prints, so it
  // need not be the default printer.
  FPreviewPrinter.setOutputFormat(QPrinter::PdfFormat);
  PrepareFormPrinter(FPreviewPrinter, QString::fromStdString(FormPdfTitle(**FDeclRef)));

  // PreviewToWindow uses this pointer without a null test, so it needs a button before the window
  // is first shown.
  FFocusButton = ButtNext;
  SetText(ButtBack, Tr(LangEnglish, "Назад", "Back"));
  SetText(ButtNext, Tr(LangEnglish, "Дальше", "Next"));
  SetText(Button2, Tr(LangEnglish, "Печать", "Print"));
  SetText(ButtPdf, QStringLiteral("PDF"));
  ButtPdf->setToolTip(Tr(LangEnglish, "Сохранить бланк в файл PDF", "Save the form as a PDF file"));
  SetText(BitBtn1, Tr(LangEnglish, "Закрыть", "Close"));
  SetZoomTexts();
  UpMyDate();
}

// Defined here, where TFormSheets is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TRepForm::~TRepForm() = default;

// Later show events return early and keep the current sheet. FShown is set before the sheet is
// built, so a failure is reported once and not again at each show.
void TRepForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FShown) return;
  FShown = true;
  Guarded([this] { ShowFirstList(); });
}

// The base class handles the event first; then activation puts the focus on the navigation button
// used last, so the keyboard carries on from there.
bool TRepForm::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate && FFocusButton) FFocusButton->setFocus(Qt::ActiveWindowFocusReason);
  return handled;
}

// Runs body and reports what it throws, since Qt does not support exceptions leaving a slot or
// event handler. The lines after the try block run on success and failure alike.
void TRepForm::Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    ShowErrorBox(MessageParent(), e);
  } catch (...) {
    ShowErrorBox(MessageParent(), std::runtime_error("Непредвиденная ошибка."));
  }
  // A sheet that failed to show must not leave the way back disabled.
  ButtBack->setEnabled(true);
  ButtNext->setEnabled(true);
}

// A hidden window without an owner also falls to the first branch, so the result is never null.
QWidget* TRepForm::MessageParent() { return isVisible() || !parentWidget() ? this : parentWidget(); }

// ---- sheets and preview -----------------------------------------------------------

void TRepForm::ShowFirstList() {
  FCurrent = 0;
  ShowSheet();
}

// Shows whichever sheet FCurrent names, not just the second: Next from index 2 arrives here with
// 3.
void TRepForm::ShowSecondList() { ShowSheet(); }

void TRepForm::ShowSheet() {
  // A new preview for each sheet: it starts at the sheet's top, zoomed to the width.
  delete QRPreview1;
  // Cleared before Build, so if that throws, the zoom handlers and ScrollToTop find null and not
  // the deleted widget.
  QRPreview1 = nullptr;
  FSheets->Build(FCurrent);
  PreviewToWindow();
  CheckZoom();
}

// Makes the preview if there is none, then repaints it and refreshes the label. Needs FCurrent
// built beforehand, because the repaint renders that sheet.
void TRepForm::PreviewToWindow() {
  if (!QRPreview1) {
    QRPreview1 = new QPrintPreviewWidget(&FPreviewPrinter, Panel2);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    QRPreview1->setAccessibleName(Tr(LangEnglish, "Лист бланка", "Sheet of the form"));
    // The preview takes no keyboard focus, so it stays with the buttons.
    QRPreview1->setFocusPolicy(Qt::NoFocus);
    // A new preview fits the page's width; Qt's own starts with the whole page.
    QRPreview1->setZoomMode(QPrintPreviewWidget::FitToWidth);
    // Fitted to the width, a sheet is seen from its top: Qt keeps the view's
    // centre when the scale changes, which opens a sheet half way down once
    // the window is maximised.
    connect(QRPreview1, &QPrintPreviewWidget::previewChanged, this, [this] {
      // At 120% the mode is a custom zoom, so the test fails and a change there leaves the scroll
      // position alone.
      if (QRPreview1->zoomMode() == QPrintPreviewWidget::FitToWidth) ScrollToTop(true);
    });
    connect(QRPreview1, &QPrintPreviewWidget::paintRequested, this, &TRepForm::PaintPreview);
    Panel2->layout()->addWidget(QRPreview1);
  }
  // This emits paintRequested, so the connection to PaintPreview has to exist by now.
  QRPreview1->updatePreview();
  UpMyDate();
  // Must follow UpMyDate: ButtNextClick and ButtBackClick disable the very button that is focused
  // here, and Qt ignores setFocus on a disabled widget.
  if (isVisible()) FFocusButton->setFocus(Qt::OtherFocusReason);
}

void TRepForm::PaintPreview(QPrinter* printer) {
  QPainter painter(printer);
  FSheets->Render(FCurrent, painter);
}

void TRepForm::UpMyDate() {
  ButtBack->setEnabled(true);
  ButtNext->setEnabled(true);
  SetZoomTexts();
  const int n = FCurrent + 1;
  // One arg call fills both places marked %1: FCurrent 2 of 7 sheets gives n = 3 and "Page  3
  // 3/7".
  Label1->setText(Tr(LangEnglish, "Страница  %1   %1/%2", "Page  %1   %1/%2").arg(n).arg(FSheets->SheetCount()));
  Label1->setAccessibleName(Label1->text());
}

void TRepForm::SetZoomTexts() {
  SetText(RadioButton1, Tr(LangEnglish, "По ширине", "Zoom to width"));
  SetText(RadioButton2, Tr(LangEnglish, "По высоте", "Zoom to height"));
  SetText(RadioButton3, QStringLiteral("120%"));
}

void TRepForm::CheckZoom() {
  // Selecting the choice already selected does nothing: a new preview fits the width by itself.
  RadioButton1->setChecked(true);
}

// There is no preview until the first sheet is shown, hence the null test here and in the other
// zoom handlers.
void TRepForm::RadioButton1Click() {
  if (QRPreview1) QRPreview1->fitToWidth();
}

void TRepForm::RadioButton2Click() {
  if (QRPreview1) QRPreview1->fitInView();
}

void TRepForm::RadioButton3Click() {
  if (!QRPreview1) return;
  QRPreview1->setZoomFactor(1.2);
  // Goes to the sheet's top but leaves the horizontal position as it is.
  ScrollToTop(false);
}

void TRepForm::ScrollToTop(bool left) {
  // QPrintPreviewWidget has no scrolling calls of its own, so its inner graphics view is looked
  // up; if none is found, nothing scrolls.
  auto* view = QRPreview1 ? QRPreview1->findChild<QGraphicsView*>() : nullptr;
  if (!view) return;
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
  if (left) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
}

// On the last sheet nothing happens: with 5 sheets, FCurrent 4 is not below 5 - 1 and stays.
// Otherwise the button is disabled until UpMyDate or Guarded enables it again.
void TRepForm::ButtNextClick() {
  if (FCurrent >= FSheets->SheetCount() - 1) return;
  ButtNext->setEnabled(false);
  FFocusButton = ButtNext;
  ++FCurrent;
  ShowSecondList();
}

void TRepForm::ButtBackClick() {
  if (FCurrent <= 0) return;
  ButtBack->setEnabled(false);
  FFocusButton = ButtBack;
  --FCurrent;
  if (FCurrent == 0)
    ShowFirstList();
  else
    ShowSecondList();
}

void TRepForm::BitBtn1Click() { close(); }

// ---- printing and PDF ---------------------------------------------------------------

void TRepForm::Button2Click() { PrintSheets(FCurrent, FCurrent); }

// Wraps itself in Guarded because it is called from outside the button connections. The result is
// dropped, as PrintSheets has already told the user.
void TRepForm::PrintAll() {
  Guarded([this] { PrintSheets(0, FSheets->SheetCount() - 1); });
}

bool TRepForm::PrintSheets(int first, int last) {
  QPrinter printer(QPrinter::HighResolution);
  if (!IsPrinter(printer)) {
    OfferPdf(Tr(LangEnglish, "Принтер не найден.", "No printer found."));
    return false;
  }
  const QString title = QString::fromStdString(FormPdfTitle(**FDeclRef));
  // One sheet needs no progress; the whole form may be thousands of jobs.
  std::optional<TSheetProgress> progress;
  if (last > first)
    progress.emplace(MessageParent(), LangEnglish, Tr(LangEnglish, "Печать бланка", "Printing the form"),
                     last - first + 1);
  for (int i = first; i <= last; ++i) {
    // Cancelled, no further sheet goes to the printer.
    if (progress && !progress->Step(i - first + 1)) return true;
    FCurrent = i;
    PrepareFormPrinter(printer, QStringLiteral("%1, лист %2").arg(title).arg(i + 1));
    if (!PrintSheet(*FSheets, i, printer)) {
      OfferPdf(Tr(LangEnglish, "Не удалось начать печать на принтере «%1».", "Printing on «%1» could not start.")
                   .arg(printer.printerName()));
      return false;
    }
  }
  return true;
}

void TRepForm::OfferPdf(const QString& reason) {
  const auto answer = dialogs::Message(
      MessageParent(), QMessageBox::Warning, kTitle,
      reason + QLatin1Char('\n') + Tr(LangEnglish, "Сохранить бланк в файл PDF?", "Save the form as a PDF file?"),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) SavePdf();
}

void TRepForm::ButtPdfClick() { SavePdf(); }

void TRepForm::SavePdf() {
  dialogs::TFileDialogOptions options;
  options.Title = Tr(LangEnglish, "Сохранить бланк в PDF", "Save the form as PDF");
  if (!FPdfName.isEmpty()) {
    options.Folder = QFileInfo(FPdfName).absolutePath();
    options.Name = QFileInfo(FPdfName).fileName();
  }
  options.Filter = QStringLiteral("PDF (*.pdf)");
  options.DefaultSuffix = QStringLiteral("pdf");
  const QString name = dialogs::SaveFileName(MessageParent(), options);
  if (name.isEmpty()) return;
  FPdfName = name;
  TSheetProgress progress(MessageParent(), LangEnglish,
                          Tr(LangEnglish, "Сохранение бланка в файл PDF", "Saving the form as a PDF file"),
                          FSheets->SheetCount());
  // A failure names the file and the reason, and a cancel stops the writing;
  // either leaves an earlier file as it was.
  WriteFormPdf(*FSheets, text1251::FileName(name), [&progress](int sheet, int) { return progress.Step(sheet); });
}
