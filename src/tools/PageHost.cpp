// A stand-in for the main window around one data-entry page: a menu bar, a
// tool bar 55 pixels high and a page column 43 pixels wide, at the main
// window's minimum size of 637 x 473. With --shots it writes a picture of
// each page and each dialog, in both languages, as the screen shows them.
//
//   tavelia-pagehost [--page taxpayer|address|incomes] [--english] [FILE.nrd]
//   tavelia-pagehost --shots FOLDER [--tag NAME]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <iostream>
#include <memory>

#include "qtsupport/Text1251.h"
#include "editors/MaskedEdit.h"
#include "model/DeclClass.h"
#include "pages/AdrsFrame.h"
#include "pages/CodInspForm.h"
#include "pages/CodRegForm.h"
#include "pages/DocTypeForm.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "pages/DoxodTypeForm.h"
#include "pages/PrsnInfFrame.h"
#include "ui/Dialogs.h"
#include "ui/Translations.h"
#include "storage/LoadDeclaration.h"

namespace {

// The declaration holds text as 1251 bytes while the literals here are UTF-8; a text that cannot
// be converted becomes an empty string.
std::string Cp(const char* utf8) { return text1251::To1251(QString::fromUtf8(utf8)).value_or(std::string()); }

// A declaration with something in every box.
void FillExample(TDeclClass& d) {
  TPerson& p = d.Person;
  p.Info = {Cp("Иванов"), Cp("Пётр"), Cp("Сергеевич"), "500100732259", "15.03.1970"};
  p.Doc = {"21", Cp("Паспорт гражданина РФ"), "45 03 123456", "", "20.05.2002"};
  p.Address = {Cp("Germany, 10115 Berlin, Invalidenstrasse 117"), "101000", "77", "", Cp("Москва"), "",
               Cp("Тверская"), "12", "2", "34"};
  p.HomePhone = {"495", "1234567"};
  p.WorkPhone = {"495", "7654321"};
  d.InspectionCode = "7701";
  d.ExpenseDocSheets = "3";
  d.SubmitWay = 2;
  d.Sex = 1;
  d.AddressKind = 1;
  d.AdvanceTax = Money::FromRoubles(1500);
  d.ExpectedIncome = Money::FromUnits(2500005000);
  const char* sources[] = {"ООО «Ромашка»", "ЗАО Северный ветер", "ИП Сидоров А. В.", "ОАО Мосэнерго"};
  for (int i = 0; i < 4; ++i) {
    // The Add call returns the index that Income30 takes. The reference is used only within its
    // own turn and never kept across the next Add, so it does not matter whether adding moves the
    // entries.
    TPercent& e = d.Income30(d.AddIncome30(Cp(sources[i])));
    e.Code = 2000 + 10 * i;
    // Each entry differs, so rows can be told apart in a picture: the last one, i = 3, has code
    // 2030 and 1000050000 + 37037034 = 1037087034 units.
    e.Amount = Money::FromUnits(1000050000 + i * 12345678LL);
    e.TaxableAmount = e.Amount;
    e.TaxWithheld = Money::FromRoubles(30000 + i);
    e.Rate = Money::FromRoubles(30);
  }
  for (int i = 0; i < 2; ++i) {
    TPercent& e = d.IncomeSpecial(d.AddIncomeSpecial(Cp(i ? "Deutsche Bank AG" : "Siemens AG")));
    e.Code = 1010;
    e.Amount = Money::FromRoubles(250000);
    e.TaxableAmount = Money::FromRoubles(250000);
    e.TaxWithheld = Money::FromRoubles(25000);
    e.Rate = Money::FromRoubles(10);
  }
}

// The main window's frame around the page.
class THost : public QMainWindow {
public:
  THost() {
    setMinimumSize(637, 473);
    auto* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    menuBar()->addMenu(QStringLiteral("Язык"));
    menuBar()->addMenu(QStringLiteral("Справка"));
    auto* tools = addToolBar(QStringLiteral("tools"));
    tools->setMovable(false);
    tools->setFixedHeight(55);
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QFrame;
    column->setFixedWidth(43);
    column->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    row->addWidget(column);
    PageHost = new QWidget;
    PageHost->setObjectName(QStringLiteral("PageHost"));
    // Constructed with PageHost as parent, the layout installs itself there; SetPage reaches it
    // later through PageHost->layout().
    new QVBoxLayout(PageHost);
    PageHost->layout()->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the page all the width that the fixed 43-pixel column leaves.
    row->addWidget(PageHost, 1);
    setCentralWidget(central);
    resize(minimumSize());
  }

  // Takes over the page and deletes the one before it, which also removes that one from the
  // layout; the first call deletes a null pointer, which does nothing. The page passed in must be
  // a new one, never the current one, as that would be deleted and then added.
  void SetPage(TFrBase* page) {
    delete Page;
    Page = page;
    PageHost->layout()->addWidget(page);
  }

  // Owned by the central widget; callers pass it as the parent of a new page before handing that
  // page to SetPage.
  QWidget* PageHost;
  TFrBase* Page = nullptr;
};

// Any name other than address and incomes gives the taxpayer page, a mistyped one included. The
// page receives the address of the caller's declaration pointer, not the declaration itself, so
// both callers declare that pointer before the host and it outlives the page.
TFrBase* MakePage(const QString& name, QWidget* host, TDeclClass** decl, bool english) {
  if (name == QLatin1String("address")) return new TFrAdrs(host, decl, english);
  if (name == QLatin1String("incomes")) return new TFrDoxod(host, decl, english);
  return new TFrPrsnInf(host, decl, english);
}

// Handling one event can post others, such as a layout change that asks for a repaint, so the
// queue is emptied several times. The count is fixed: it does not wait for any particular event to
// arrive.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

// What the X server shows of a window, frame included when there is one.
bool Shoot(QWidget* window, const QString& file) {
  // The picture is taken from the screen, so a window lying on top would appear in it; this one is
  // brought to the front and given time to paint first.
  window->raise();
  window->activateWindow();
  Settle();
  QScreen* screen = window->screen();
  const QRect frame = window->frameGeometry();
  // Window 0 stands for the whole screen, from which the frame's rectangle is cut; grabbing the
  // widget itself would leave out the title bar.
  const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  const bool ok = shot.save(file);
  std::cout << (ok ? "wrote " : "FAILED ") << file.toStdString() << " (" << shot.width() << "x" << shot.height()
            << ")\n";
  return ok;
}

// A failed picture or an oversized page does not stop the run: the rest are still written, and the
// result is 1 instead of 0 at the end.
int Shots(const QString& folder, const QString& tag) {
  QDir().mkpath(folder);
  TDeclClass example;
  FillExample(example);
  TDeclClass* decl = &example;
  bool ok = true;
  for (bool english : {false, true}) {
    // Set before this turn's windows are made, so that they are built with the right language
    // already in place.
    ui::SetQtLanguage(english);
    const QString lang = english ? QStringLiteral("en") : QStringLiteral("ru");
    // For example taxpayer-ru-x1.png. The three parts go in with one arg call, so a tag that
    // itself contains %2 is kept as typed.
    auto name = [&](const QString& what) { return QDir(folder).filePath(QStringLiteral("%1-%2-%3.png").arg(what, lang, tag)); };

    // A new host for each language; it goes at the end of the turn and takes its last page along.
    THost host;
    host.show();
    for (const char* page : {"taxpayer", "address", "incomes"}) {
      host.SetPage(MakePage(QString::fromLatin1(page), host.PageHost, &decl, english));
      Settle();
      // The new page may have stretched the window while it was laid out, so it is brought back to
      // its minimum and measured only after settling again.
      host.resize(host.minimumSize());
      Settle();
      // Either side being too large is enough: 640 x 473 fails on width alone. The picture is
      // taken all the same, to show what does not fit.
      if (host.width() > 637 || host.height() > 473) {
        std::cout << "TOO BIG: " << page << " needs " << host.width() << "x" << host.height() << "\n";
        ok = false;
      }
      // With &= Shoot runs even when ok is already false; ok && Shoot(...) would skip every
      // picture after the first failure.
      ok &= Shoot(&host, name(QString::fromLatin1(page)));
    }
    // A page switched to the other language and back again looks the same.
    host.Page->SwitchLanguage();
    // The host still holds the incomes page, the last of the loop, now in the other language: the
    // file marked ru shows it in English.
    ok &= Shoot(&host, name(QStringLiteral("incomes-switched")));
    // The second switch returns the page to this turn's language before the dialogs open over it.
    host.Page->SwitchLanguage();

    // Uses show rather than exec, which would wait for someone to close the dialog. Each dialog
    // lives in a block of its own, so it is destroyed before the next one is made.
    auto dialog = [&](QDialog& d, const QString& what) {
      d.show();
      ok &= Shoot(&d, name(what));
      d.hide();
    };
    {
      TCodRegFrm f(&host);
      f.SelectLine(76);
      dialog(f, QStringLiteral("regions"));
    }
    {
      TDocTypeFrm f(&host);
      dialog(f, QStringLiteral("doctypes"));
    }
    {
      TCodInspFrm f(&host);
      dialog(f, QStringLiteral("taxoffices"));
    }
    {
      TDoxodTypeFrm f(&host);
      f.SelectLine(8);
      dialog(f, QStringLiteral("incomecodes"));
    }
    {
      TIncome_30 f(&host, english);
      // Dialog fields take Unicode text directly, so no Cp here, unlike the declaration's own
      // fields.
      f.EdSourse->setText(QStringLiteral("ООО «Ромашка»"));
      f.EdCodInc->setText(QStringLiteral("2000"));
      f.EdIncome->setText(QStringLiteral("100005"));
      f.EdTaxDisc->setText(QStringLiteral("30001"));
      f.edObl->setText(QStringLiteral("100005"));
      dialog(f, QStringLiteral("income30"));
    }
    {
      TIncome_MS f(&host, english);
      f.EdSourse->setText(QStringLiteral("Siemens AG"));
      f.EdCodInc->setText(QStringLiteral("1010"));
      f.EdTaxRate->setText(QStringLiteral("10"));
      dialog(f, QStringLiteral("incomeMS"));
    }
    {
      // OK without a source name: the dialog says what is missing.
      TIncome_MS f(&host, english);
      // The dialog is shown and painted first, so that the message box has it in the background.
      f.show();
      Settle();
      // Must be in place before accept is called: without it the message box would run exec and
      // the tool would hang until someone pressed OK. It is removed at the end of this block.
      dialogs_testing::TScopedHandler answer([&](QDialog& box) {
        box.show();
        ok &= Shoot(&box, name(QStringLiteral("missing-name")));
        // The handler's result counts as the button pressed, so the box is answered with OK once
        // its picture is taken.
        return int(QMessageBox::Ok);
      });
      f.accept();
    }
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({QStringLiteral("page"), QStringLiteral("taxpayer, address or incomes"), QStringLiteral("name"),
                    QStringLiteral("taxpayer")});
  parser.addOption({QStringLiteral("english"), QStringLiteral("English texts")});
  parser.addOption({QStringLiteral("shots"), QStringLiteral("write pictures into a folder"), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("tag"), QStringLiteral("end of the picture names"), QStringLiteral("name"),
                    QStringLiteral("x1")});
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("a declaration to show"));
  // Prints the help, or a message about an unknown option, and ends the program itself in those
  // cases.
  parser.process(app);

  // With --shots the page, the language option and the file are not looked at: the pictures always
  // come from the example, in both languages.
  if (parser.isSet(QStringLiteral("shots"))) return Shots(parser.value(QStringLiteral("shots")), parser.value(QStringLiteral("tag")));

  const bool english = parser.isSet(QStringLiteral("english"));
  ui::SetQtLanguage(english);
  auto decl = std::make_unique<TDeclClass>();
  // Pages want the address of a pointer, which decl.get() alone cannot give. Declared before the
  // host, it is destroyed after the host and its page.
  TDeclClass* current = decl.get();
  if (!parser.positionalArguments().isEmpty()) {
    // Only the first file is loaded, and further ones are ignored. On failure no window opens and
    // the exit code is 2, apart from the 1 that Shots gives.
    const TLoadResult loaded = LoadDeclaration(*decl, text1251::FileName(parser.positionalArguments().first()));
    if (!loaded.Ok()) {
      std::cerr << loaded.Message << (loaded.Detail.empty() ? "" : " (" + loaded.Detail + ")") << "\n";
      return 2;
    }
  } else {
    FillExample(*decl);
  }
  THost host;
  host.SetPage(MakePage(parser.value(QStringLiteral("page")), host.PageHost, &current, english));
  host.show();
  return app.exec();
}
