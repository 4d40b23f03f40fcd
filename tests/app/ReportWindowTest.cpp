// The report window and the View and Print commands, without a printer: the
// tests' main points CUPS_SERVER at no server.
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "AppTestSupport.h"
#include "controls/FlashButton.h"
#include "report/FormSheets.h"
#include "support/Poppler.h"

namespace apptest {
namespace {

// Drives the report window from the main window, where FlashButton7 opens the view and
// FlashButton8 prints. A test first queues on a TScript what to do with the check, the form,
// message boxes and file dialogs, then clicks one of those buttons. The queued handlers run while
// the click is still in progress, so they act on an open window and note what they see in locals
// captured by reference. After the click returns, AllUsed tells whether the queued steps really
// happened, and the notes, the messages and the PDF on disk are compared.
class ReportWindow : public AppTest {
protected:
  // The example with incomes added at 30 %: each sheet of page 2 holds two.
  TMainForm& Example(int moreIncomes = 0) {
    TMainForm& w = Make({CopyOfExample()});
    // Names go on from the two incomes the example already has: Example(3) adds "Источник 3" to
    // "Источник 5", five in all. The sheet count is page 1 plus one sheet per two incomes, rounded
    // up, so five incomes give 1 + 3 = 4.
    for (int i = 0; i < moreIncomes; ++i)
      AddIncome(w, ("Источник " + std::to_string(i + 3)).c_str());
    return w;
  }
};

// The captions in the order of the band's controls serve as a fingerprint of a layout: two lists
// are equal only if the texts and their order are. The kind is tested before the cast, so controls
// of another kind are passed over.
QStringList Captions(const TMyQR& sheet) {
  QStringList out;
  for (const auto& control : sheet.Band().Controls())
    if (control->Kind() == TQRControlKind::Label) out << static_cast<const TQRLabel&>(*control).Caption();
  return out;
}

// Filled by position, both in the language table and in TextsOf, so a change of the field order
// has to be made in all three places.
struct TWindowTexts {
  QString Back, Next, Print, Close, Width, Height, Zoom;
};

// Besides collecting the texts it expects the accessible name of these buttons to equal the text,
// so a caption translated without its accessible name fails here, with the object name in the
// message.
TWindowTexts TextsOf(TRepForm& f) {
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{f.ButtBack, f.ButtNext, f.Button2, f.BitBtn1,
                                                                    f.RadioButton1, f.RadioButton2, f.RadioButton3})
    EXPECT_EQ(b->accessibleName(), b->text()) << b->objectName().toStdString();
  return {f.ButtBack->text(),     f.ButtNext->text(),     f.Button2->text(),     f.BitBtn1->text(),
          f.RadioButton1->text(), f.RadioButton2->text(), f.RadioButton3->text()};
}

TEST_F(ReportWindow, NextAndBackWalkTheSheetsAndTheLabelSaysWhich) {
  const struct {
    const char* Name;
    bool English;
    TWindowTexts Texts;
    const char* Word;
  } languages[] = {
      {"Russian", false, {"Назад", "Дальше", "Печать", "Закрыть", "По ширине", "По высоте", "120%"}, "Страница"},
      {"English", true, {"Back", "Next", "Print", "Close", "Zoom to width", "Zoom to height", "120%"}, "Page"},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.Name);
    TScript script;
    TMainForm& w = Example();
    // The language is switched before the form is opened, so the report window has to come up in
    // English by itself.
    if (language.English) w.FlashButton4->click();
    QStringList labels;
    std::vector<int> current;
    // Only ever and-ed with the new state, so a button found disabled at one of the five notes
    // keeps it false to the end.
    bool enabled = true;
    auto note = [&](TRepForm& f) {
      labels << f.Label1->text();
      current.push_back(f.FCurrent);
      enabled = enabled && f.ButtBack->isEnabled() && f.ButtNext->isEnabled();
    };
    script.OnReport([&](TRepForm& f) {
      EXPECT_EQ(f.Sheets().SheetCount(), 2);
      const TWindowTexts t = TextsOf(f);
      EXPECT_EQ(t.Back, language.Texts.Back);
      EXPECT_EQ(t.Next, language.Texts.Next);
      EXPECT_EQ(t.Print, language.Texts.Print);
      EXPECT_EQ(t.Close, language.Texts.Close);
      EXPECT_EQ(t.Width, language.Texts.Width);
      EXPECT_EQ(t.Height, language.Texts.Height);
      EXPECT_EQ(t.Zoom, language.Texts.Zoom);
      EXPECT_EQ(f.ButtPdf->text(), QStringLiteral("PDF"));
      note(f);
      f.ButtBack->click();  // on page 1: nothing
      note(f);
      f.ButtNext->click();
      note(f);
      f.ButtNext->click();  // on the last sheet: nothing
      note(f);
      f.ButtBack->click();
      note(f);
    });
    w.FlashButton7->click();
    // A handler that never ran would leave its expectations unchecked and the test green; this is
    // what rules that out.
    ASSERT_TRUE(script.AllUsed());
    const QString word = QString::fromUtf8(language.Word);
    // The spacing is part of the text: two blanks after the word, three before the fraction, as in
    // "Page  2   2/2".
    const QString one = word + QStringLiteral("  1   1/2");
    const QString two = word + QStringLiteral("  2   2/2");
    // One entry per note: on opening, Back on the first sheet, Next, Next on the last, Back. The
    // label counts from 1 and FCurrent from 0, so "2/2" goes with 1.
    EXPECT_EQ(labels, (QStringList{one, one, two, two, one}));
    EXPECT_EQ(current, (std::vector<int>{0, 0, 1, 1, 0}));
    EXPECT_TRUE(enabled) << "neither button is disabled at the first or last sheet";
    EXPECT_TRUE(script.Of(TKind::Box).empty());
    EXPECT_TRUE(script.Of(TKind::Check).empty()) << "the example needs no check";
  }
}

TEST_F(ReportWindow, OnlyTheSheetShownIsLaidOutAndASheetIsLaidOutOnce) {
  TScript script;
  TMainForm& w = Example(3);  // five incomes at 30 %: four sheets
  script.OnReport([&](TRepForm& f) {
    TFormSheets& sheets = f.Sheets();
    // An ASSERT in a handler leaves the handler only, not the test; here it keeps the indexes up
    // to 3 below within range.
    ASSERT_EQ(sheets.SheetCount(), 4);
    EXPECT_TRUE(sheets.IsBuilt(0));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(sheets.IsBuilt(i)) << i;
    // Taken before the declaration is altered, to be compared after the sheet has been left and
    // shown again.
    const QStringList page1 = Captions(sheets.Sheet(0));
    ASSERT_TRUE(page1.contains(QStringLiteral("Ш")));
    f.ButtNext->click();
    EXPECT_TRUE(sheets.IsBuilt(1));
    EXPECT_FALSE(sheets.IsBuilt(2));
    const QStringList sheet2 = Captions(sheets.Sheet(1));
    // What the sheets were laid out from changes; a sheet shown again keeps its layout.
    (*f.FDeclRef)->Person.Info.Surname = Cp("Юнг");
    (*f.FDeclRef)->Incomes30.SetSourceName(0, Cp("Другой"));
    // The control experiment: a second set of sheets from the same altered declaration must differ
    // from the saved captions. Without it the equalities below would also hold if the captions did
    // not depend on the altered fields.
    TFormSheets fresh(**f.FDeclRef, TDate{2004, 6, 15});
    ASSERT_NE(Captions(fresh.Build(0)), page1) << "the change shows in a new layout";
    ASSERT_NE(Captions(fresh.Build(1)), sheet2);
    f.ButtBack->click();
    EXPECT_EQ(Captions(sheets.Sheet(0)), page1);
    f.ButtNext->click();
    EXPECT_EQ(Captions(sheets.Sheet(1)), sheet2);
    // Going back and forth between the first two sheets must not lay out the ones behind them.
    EXPECT_FALSE(sheets.IsBuilt(2));
    EXPECT_FALSE(sheets.IsBuilt(3));
  });
  w.FlashButton7->click();
  EXPECT_TRUE(script.AllUsed());
}

TEST_F(ReportWindow, TheZoomChoicesAndEveryNewSheetFittedToTheWidth) {
  TScript script;
  // Four sheets are needed, so that Next, Next, Back further down goes 0, 1, 2, 1 and none of the
  // clicks meets an end.
  TMainForm& w = Example(3);
  script.OnReport([&](TRepForm& f) {
    ASSERT_NE(f.QRPreview1, nullptr);
    EXPECT_TRUE(f.RadioButton1->isChecked());
    EXPECT_EQ(f.QRPreview1->zoomMode(), QPrintPreviewWidget::FitToWidth);
    // The preview is handed one sheet at a time, not the four of the form.
    EXPECT_EQ(f.QRPreview1->pageCount(), 1);
    f.RadioButton2->click();
    EXPECT_EQ(f.QRPreview1->zoomMode(), QPrintPreviewWidget::FitInView);
    f.RadioButton3->click();
    EXPECT_EQ(f.QRPreview1->zoomMode(), QPrintPreviewWidget::CustomZoom);
    // The choice labelled "120%" is a factor of 1.2, compared with a tolerance because it is a
    // floating-point number.
    EXPECT_NEAR(f.QRPreview1->zoomFactor(), 1.2, 1e-9);
    // A sheet change, either way, comes back to the width with its choice.
    for (QPushButton* move : {f.ButtNext, f.ButtNext, f.ButtBack}) {
      // The fit to height is chosen anew before each move; otherwise the return to the width would
      // show only on the first one.
      f.RadioButton2->click();
      ASSERT_EQ(f.QRPreview1->zoomMode(), QPrintPreviewWidget::FitInView);
      const int before = f.FCurrent;
      move->click();
      // A click that did not change the sheet would prove nothing about a sheet change, so the
      // round stops here.
      ASSERT_NE(f.FCurrent, before);
      EXPECT_TRUE(f.RadioButton1->isChecked()) << f.FCurrent;
      EXPECT_FALSE(f.RadioButton2->isChecked()) << f.FCurrent;
      EXPECT_EQ(f.QRPreview1->zoomMode(), QPrintPreviewWidget::FitToWidth) << f.FCurrent;
    }
  });
  w.FlashButton7->click();
  EXPECT_TRUE(script.AllUsed());
}

TEST_F(ReportWindow, OpensMaximisedWithTheMainWindowHiddenAndEscapeClosesIt) {
  TScript script;
  TMainForm& w = Example();
  // Shown first, as a window that was never shown is not visible either and "hidden" would be true
  // for nothing.
  w.show();
  // The state is copied out inside the handler because the report window is gone when the click
  // returns: RepForm is null by then.
  bool hidden = false, maximised = false, current = false, closed = false, paged = false;
  QStringList focused;  // FFocusButton at first, then the focus after Next and after Back
  // A null widget gives an empty name, so a missing focus appears as a failed comparison at the
  // end and not as a crash.
  auto name = [](QWidget* widget) { return widget ? widget->objectName() : QString(); };
  script.OnReport([&](TRepForm& f) {
    hidden = !w.isVisible();
    maximised = f.windowState().testFlag(Qt::WindowMaximized);
    current = RepForm == &f;
    focused << name(f.FFocusButton);
    QTest::keyClick(f.ButtNext, Qt::Key_Return);  // Enter presses the button with the focus
    // FCurrent counts from 0, so 1 is the second sheet.
    paged = f.FCurrent == 1;
    focused << name(f.focusWidget());
    f.ButtBack->click();
    focused << name(f.focusWidget());
    // Sent to the dialog itself and not to a button; QDialog answers Escape with reject, which
    // hides it and sets the result to Rejected.
    QTest::keyClick(&f, Qt::Key_Escape);
    closed = !f.isVisible() && f.result() == QDialog::Rejected;
  });
  w.FlashButton7->click();
  ASSERT_TRUE(script.AllUsed());
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(current);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(paged);
  // The main window that was hidden during the view has to be back once the view is closed.
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(RepForm, nullptr);
  EXPECT_EQ(focused, (QStringList{"ButtNext", "ButtNext", "ButtBack"}));
}

TEST_F(ReportWindow, EveryControlHasItsNameAndAnAccessibleName) {
  TScript script;
  TMainForm& w = Example();
  script.OnReport([&](TRepForm& f) {
    for (const char* name : {"ButtBack", "ButtNext", "Button2", "ButtPdf", "BitBtn1", "Label1", "RadioButton1",
                             "RadioButton2", "RadioButton3", "QRPreview1"}) {
      // Looked up by object name, so the test also fails when a control exists but its name was
      // not set.
      auto* control = f.findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(control, nullptr) << name;
      EXPECT_FALSE(control->accessibleName().isEmpty()) << name;
    }
    EXPECT_EQ(f.Panel1->height(), 49);
    EXPECT_EQ(f.Panel3->height(), 45);
    // Tab order: Next, Back, Print, PDF, Close.
    EXPECT_EQ(f.ButtNext->nextInFocusChain(), f.ButtBack);
    // The focus chain links widgets whether or not they accept focus, so these neighbours must
    // follow one another directly: a widget created in between breaks the link even if Tab would
    // skip it.
    EXPECT_EQ(f.ButtBack->nextInFocusChain(), f.Button2);
    EXPECT_EQ(f.Button2->nextInFocusChain(), f.ButtPdf);
    EXPECT_EQ(f.ButtPdf->nextInFocusChain(), f.BitBtn1);
  });
  w.FlashButton7->click();
  EXPECT_TRUE(script.AllUsed());
}

TEST_F(ReportWindow, ViewShowsTheFormWhateverTheCheckFinds) {
  TScript script;
  // No file is given, so the declaration is empty and the check has something to report.
  TMainForm& w = Make();
  bool shown = false;
  // The handler chooses no line, which lets View go on to the form after the check; choosing one
  // leads elsewhere, as the next test shows.
  script.OnCheck([](TErrForm&) {});
  script.OnReport([&](TRepForm& f) { shown = f.isVisible() && f.Label1->text() == QStringLiteral("Страница  1   1/2"); });
  w.FlashButton7->click();
  ASSERT_TRUE(script.AllUsed());
  // Exactly two windows, the check first and then the report.
  ASSERT_EQ(script.Seen().size(), 2u);
  EXPECT_EQ(script.Seen()[0].Kind, TKind::Check);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(w.Decl->CheckPassed);
}

TEST_F(ReportWindow, AFindingChosenInTheCheckLeadsToItsFieldInsteadOfTheForm) {
  // A pointer to member lets the same steps run for View and for Print, each on a new window.
  for (TFlashButton* TMainForm::*command : {&TMainForm::FlashButton7, &TMainForm::FlashButton8}) {
    TScript script;
    TMainForm& w = Make();
    w.show();
    // Picking a line ends the command: the form must not open, and no printer message may follow.
    script.OnCheck([](TErrForm& form) { form.ChooseLine(1); });  // "Фамилия"
    (w.*command)->click();
    EXPECT_TRUE(script.AllUsed());
    EXPECT_EQ(script.Seen().size(), 1u) << "neither the form nor a message";
    EXPECT_TRUE(w.isVisible());
    // The focus is asked of the page, not of the application, so the result does not depend on
    // whether the test's window is the active one.
    EXPECT_EQ(w.Page->focusWidget(), Find<QLineEdit>(w.Page, "EdFam"));
  }
}

TEST_F(ReportWindow, TotalsOutOfRangeAreToldOnceAndStopPrintingButNotTheView) {
  const QString overflow =
      QStringLiteral("Итоговые суммы превышают предельнодопустимые и не могут быть корректно напечатаны");
  for (const bool print : {false, true}) {
    SCOPED_TRACE(print ? "Print" : "View");
    TScript script;
    TMainForm& w = Example();
    // The reference points to the new income inside the declaration, so the lines below change the
    // declaration itself, past the input fields.
    TPercent& income = w.Decl->Income30(w.Decl->AddIncome30(Cp("Огромный")));
    income.Code = 2000;
    income.Rate = *Money::Parse("30");
    // The single amount is 9 999 999 999 999, and all of it is taxable, so it goes into the totals
    // in full.
    income.Amount = *Money::Parse("9999999999999");
    income.TaxableAmount = income.Amount;
    script.Press(QMessageBox::Ok);
    // Queued for View only: in the Print round no form may open, and a handler left over would
    // fail AllUsed.
    if (!print) script.OnReport([](TRepForm&) {});
    (print ? w.FlashButton8 : w.FlashButton7)->click();
    EXPECT_TRUE(script.AllUsed());
    // The whole list is compared, so a second message, such as the one about a missing printer,
    // would fail as well.
    EXPECT_EQ(script.BoxTexts(), QStringList{overflow}) << "told once; nothing printed, no printer asked for";
    EXPECT_EQ(script.Of(TKind::Report).size(), print ? 0u : 1u);
    EXPECT_FALSE(w.Decl->CheckPassed);
  }
}

TEST_F(ReportWindow, PrintOfADeclarationThatFailsTheCheckPrintsNothing) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  auto* surname = Find<QLineEdit>(w.Page, "EdFam");
  ASSERT_NE(surname, nullptr);
  // Cleared in the input field and not in the declaration, so what was typed last has to reach the
  // check.
  surname->clear();
  w.FlashButton8->click();
  ASSERT_EQ(script.Seen().size(), 1u) << "no printer asked for, no form shown";
  EXPECT_EQ(script.Seen()[0].Kind, TKind::Check);
  EXPECT_TRUE(script.Seen()[0].Text.contains(QStringLiteral("Фамилия")));
  EXPECT_FALSE(w.Decl->CheckPassed);
}

TEST_F(ReportWindow, ThePdfButtonWritesTheWholeFormAndAFailureSaysWhy) {
  TScript script;
  TMainForm& w = Example(3);
  const QString pdf = Path("form.pdf");
  const QString bad = Path("no/such/form.pdf");
  script.OnReport([&](TRepForm& f) {
    // Two exports from one window; the first takes the good path queued below, the second the one
    // in a folder that is not there.
    f.ButtPdf->click();
    f.ButtPdf->click();
  });
  script.Choose(pdf);
  script.Choose(bad);
  w.FlashButton7->click();
  ASSERT_TRUE(script.AllUsed());
  // Five incomes make 1 + 3 sheets, and all four are written although the window has shown only
  // the first.
  EXPECT_EQ(poppler::Info(pdf, "Pages"), QStringLiteral("4"));
  EXPECT_EQ(poppler::Info(pdf, "Page size"), QStringLiteral("595 x 842 pts (A4)"));
  EXPECT_TRUE(poppler::PageLetters(pdf, 1).contains(QStringLiteral("Шмидт")));
  // The fifth income stands alone on the last sheet. It was added as "Источник 5"; the text
  // compared here has no blanks.
  EXPECT_TRUE(poppler::PageLetters(pdf, 4).contains(QStringLiteral("Источник5")));
  const std::vector<TSeen> files = script.Of(TKind::File);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].Save);
  EXPECT_EQ(files[0].Filter, QStringLiteral("PDF (*.pdf)"));
  EXPECT_EQ(files[0].Suffix, QStringLiteral("pdf"));
  EXPECT_EQ(files[0].Proposed, Path("schmidt.pdf")) << "beside the declaration, named after it";
  // The second dialog starts from the path chosen in the first one, no longer from the
  // declaration's name.
  EXPECT_EQ(files[1].Proposed, pdf) << "where the last one went";
  const QStringList boxes = script.BoxTexts();
  // One box for two exports: the successful one says nothing.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].contains(bad)) << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("папка не существует"))) << boxes[0].toStdString();
  EXPECT_EQ(script.Of(TKind::Box)[0].Title, QStringLiteral("Тавелия"));
}

TEST_F(ReportWindow, ThePdfIntoAPipeIsRefusedInWords) {
  TScript script;
  TMainForm& w = Example(1);
  const QString fifo = Path("form.pdf");
  // Opening a pipe for writing alone waits until somebody reads it, and nobody does here, so a
  // program that simply opened it would hang instead of answering.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
  script.OnReport([&](TRepForm& f) { f.ButtPdf->click(); });
  script.Choose(fifo);
  script.Press(QMessageBox::Yes);  // replace it
  w.FlashButton7->click();
  ASSERT_TRUE(script.AllUsed());
  const QStringList boxes = script.BoxTexts();
  // The first box is the question whether to replace the existing name, the second the refusal.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].contains(fifo + ": это не обычный файл, а именованный канал")) << boxes[1].toStdString();
  struct stat st;
  ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
  // The name must still be a pipe: writing a temporary and renaming it over the path would have
  // turned it into an ordinary file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A form of hundreds of sheets written as PDF shows which sheet it is at, in
// the window's language, and lets the window paint meanwhile; Cancel (or Escape) stops
// it with no file written and an earlier PDF of that name as it was.
TEST_F(ReportWindow, TheWholeFormAsPdfShowsItsProgressAndCancelLeavesTheEarlierFile) {
  const QByteArray earlier = "%PDF-1.4 an earlier form";
  const struct {
    const char* Name;
    bool English;
    // Added to the example's two: 2196 makes 2198 incomes, 1099 sheets for them and page 1, so
    // 1100; 236 makes 238, which gives 119 + 1 = 120.
    int MoreIncomes;
    int Sheets;
    int CancelAt;  // sheets done at least before Cancel; 0: let it finish
    const char* What;
    const char* Sheet;  // the label's second line, %1 the sheet
    const char* Cancel;
  } cases[] = {
      {"Russian, cancelled", false, 2196, 1100, 5, "Сохранение бланка в файл PDF", "Лист %1 из 1\u00a0100", "Отмена"},
      {"English, Escape", true, 2196, 1100, 5, "Saving the form as a PDF file", "Sheet %1 of 1,100", "Cancel"},
      {"to the end", false, 236, 120, 0, "Сохранение бланка в файл PDF", "Лист %1 из 120", "Отмена"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    TMainForm& w = Example(c.MoreIncomes);
    if (c.English) w.FlashButton4->click();
    const QString pdf = Path("form.pdf");
    QFile::remove(pdf);
    {
      // The inner block closes the file, so its bytes are on disk before the export begins.
      QFile f(pdf);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(earlier);
    }
    // Kept for its address only, to compare with the parent the watch noted; it must not be
    // dereferenced after the click.
    TRepForm* report = nullptr;
    std::unique_ptr<TProgressWatch> watch;
    script.OnReport([&](TRepForm& f) {
      report = &f;
      EXPECT_EQ(f.Sheets().SheetCount(), c.Sheets);
      // Made before the button is pressed, so that it is already watching when the progress
      // appears.
      watch = std::make_unique<TProgressWatch>(c.CancelAt, c.English);
      f.ButtPdf->click();
    });
    script.Choose(pdf);
    script.Press(QMessageBox::Yes);  // replace the earlier one
    w.FlashButton7->click();
    ASSERT_TRUE(script.AllUsed());
    ASSERT_TRUE(watch);
    // An empty list would let the loop over the labels pass unseen and make last() below invalid.
    ASSERT_FALSE(watch->Labels.isEmpty()) << "the progress was never shown";
    EXPECT_EQ(watch->Title, QStringLiteral("Тавелия"));
    EXPECT_EQ(watch->CancelText, QString::fromUtf8(c.Cancel));
    EXPECT_EQ(watch->Parent, report) << "modal to the report window";
    EXPECT_EQ(watch->Modality, Qt::WindowModal);
    const QString what = QString::fromUtf8(c.What) + QLatin1Char('\n');
    for (const QString& label : watch->Labels) EXPECT_TRUE(label.startsWith(what)) << label.toStdString();
    EXPECT_GT(watch->ParentPainted, 0) << "the window painted while the sheets were written";
    EXPECT_EQ(script.Of(TKind::Box).size(), 1u) << "the question to replace, and no error after a cancel";
    // Hidden entries are asked for because the temporary's name begins with a dot and would not be
    // listed otherwise.
    const QStringList left = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(QStringLiteral(".tavelia-save-")), QStringList()) << "no temporary stays";
    if (c.CancelAt) {
      EXPECT_GE(watch->CancelledAt, c.CancelAt);
      // Fewer than all sheets, so the cancel really cut the work short and did not arrive after
      // the end.
      EXPECT_LT(watch->CancelledAt, c.Sheets);
      // The label names the sheet being worked on, one past those done: cancelled after 5, it
      // reads "Sheet 6 of 1,100".
      EXPECT_EQ(watch->Labels.last(), what + QString::fromUtf8(c.Sheet).arg(watch->CancelledAt + 1));
      EXPECT_EQ(ReadAll(pdf), earlier) << "the earlier PDF stays as it was";
    } else {
      EXPECT_EQ(poppler::Info(pdf, "Pages"), QString::number(c.Sheets));
    }
  }
}

TEST_F(ReportWindow, WithoutAPrinterPrintingSaysSoAndOffersThePdf) {
  // A precondition: with a printer present the program would take another path, and the test stops
  // before it could print anything.
  ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty()) << "the tests reach no print server";
  const struct {
    const char* Name;
    bool English;
    bool FromWindow;  // the report window's "Печать", else the main window's Print
    QMessageBox::StandardButton Answer;
    const char* Text;
    // Pages expected in the PDF; 0 means that no file may appear.
    int Pages;
  } cases[] = {
      {"Print, yes", false, false, QMessageBox::Yes, "Принтер не найден.\nСохранить бланк в файл PDF?", 2},
      {"Print, no", false, false, QMessageBox::No, "Принтер не найден.\nСохранить бланк в файл PDF?", 0},
      {"the window's Print, yes", false, true, QMessageBox::Yes, "Принтер не найден.\nСохранить бланк в файл PDF?", 2},
      {"in English", true, true, QMessageBox::Yes, "No printer found.\nSave the form as a PDF file?", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    TMainForm& w = Example();
    if (c.English) w.FlashButton4->click();
    const QString pdf = Path("form.pdf");
    // The rounds share one folder, so the PDF of the round before would otherwise be found after
    // the answer No.
    QFile::remove(pdf);
    if (c.FromWindow) script.OnReport([](TRepForm& f) { f.Button2->click(); });
    script.Press(c.Answer);
    // The file dialog comes only after Yes; a path queued for No would stay unused and fail
    // AllUsed.
    if (c.Answer == QMessageBox::Yes) script.Choose(pdf);
    (c.FromWindow ? w.FlashButton7 : w.FlashButton8)->click();
    EXPECT_TRUE(script.AllUsed());
    const std::vector<TSeen> boxes = script.Of(TKind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QString::fromUtf8(c.Text));
    EXPECT_EQ(boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(boxes[0].Title, QStringLiteral("Тавелия"));
    if (c.Pages)
      EXPECT_EQ(poppler::Info(pdf, "Pages"), QString::number(c.Pages));
    else
      EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

}  // namespace
}  // namespace apptest
