// The language, the page column, Check, Export, Help, About, the menu and the keys.
#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <unistd.h>

#include "AppTestSupport.h"
#include "app/VersForm.h"
#include "app/Zast.h"
#include "calc/DeclCheck.h"
#include "controls/FlashButton.h"
#include "help/HelpWindow.h"
#include "model/Codepage.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"

namespace apptest {
namespace {

class Commands : public AppTest {};

// ---- language ---------------------------------------------------------------

struct TTexts {
  // As windowTitle() returns it, with Qt's "[*]" place for the modified mark still in the text.
  QString Title;
  QStringList Buttons;  // FBCre … FlashButton4
  QStringList Menus;    // N1, MNew … MAbout, each with its "&" mnemonic
};

// Collects the texts in a fixed order, which the expected lists below must match item by item. It
// also checks that each button's accessible name equals its text, so every call tests this for the
// language set at that moment.
TTexts TextsOf(TMainForm& w) {
  TTexts t;
  t.Title = w.windowTitle();
  for (TFlashButton* b : {w.FBCre, w.FBOpe, w.FBSav, w.FlashButton7, w.FlashButton8, w.FlashButton9, w.FlashButton5,
                          w.FlashButton4}) {
    t.Buttons << b->text();
    EXPECT_EQ(b->accessibleName(), b->text());
  }
  t.Menus << w.N1->title() << w.MNew->text() << w.MOpen->text() << w.MSave->text() << w.MExport->text()
          << w.MLang->text() << w.MExit->text() << w.N2->title() << w.MView->text() << w.MPrint->text() << w.MCheck->text()
          << w.N3->title() << w.MHelp->text() << w.MAbout->text();
  return t;
}

const QStringList kRussianButtons = {"Создать", "Открыть", "Сохранить", "Просмотр",
                                     "Печать",  "Проверить", "Выгрузка", "Язык"};
const QStringList kEnglishButtons = {"New", "Open", "Save", "View", "Print", "Check", "Export", "Language"};
// Only the second entry, MNew, varies. A new window says "&Создать", but after a switch to English
// and back the item reads "&Новый", so the caller passes the word it expects.
QStringList RussianMenus(const QString& newItem) {
  return {"&Файл",     newItem,   "&Открыть",   "Со&хранить", "&Выгрузка", "&Язык",        "В&ыход", "&Декларация",
          "&Просмотр", "Пе&чать", "Про&верить", "&Помощь",    "&Справка",  "&О программе"};
}
const QStringList kEnglishMenus = {"&File",  "&New",   "&Open",  "&Save", "&Export",       "&Language", "E&xit",
                                   "&Declaration", "&View", "&Print", "&Check", "&Help", "4-NDFL &Help", "&About"};

// QImage's own comparison calls images of different formats unequal even when their pixels match,
// so both sides are brought to ARGB32 first.
bool SameImage(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Compares three snapshots: at the start, in English and back in Russian. The script has no steps
// planned and is there to record dialogs; the last line requires that the switch brought up none.
TEST_F(Commands, TheLanguageButtonSwitchesEveryTextBothWays) {
  TScript script;
  TMainForm& w = Make();
  const TTexts start = TextsOf(w);
  EXPECT_EQ(start.Title, QStringLiteral("Тавелия. 4-НДФЛ[*]"));
  EXPECT_EQ(start.Buttons, kRussianButtons);
  EXPECT_EQ(start.Menus, RussianMenus("&Создать"));
  EXPECT_TRUE(SameImage(w.FlashButton4->Glyph(), w.a7));

  w.FlashButton4->click();
  const TTexts english = TextsOf(w);
  EXPECT_TRUE(w.LangEnglish);
  EXPECT_TRUE(w.Page->LangEnglish);
  EXPECT_EQ(english.Title, QStringLiteral("Tavelia. 4-NDFL[*]"));
  EXPECT_EQ(english.Buttons, kEnglishButtons);
  EXPECT_EQ(english.Menus, kEnglishMenus);
  EXPECT_TRUE(SameImage(w.FlashButton4->Glyph(), w.a8));

  w.FlashButton4->click();
  const TTexts back = TextsOf(w);
  EXPECT_FALSE(w.LangEnglish);
  EXPECT_FALSE(w.Page->LangEnglish);
  EXPECT_EQ(back.Title, start.Title);
  EXPECT_EQ(back.Buttons, kRussianButtons);
  EXPECT_EQ(back.Menus, RussianMenus("&Новый"));
  EXPECT_TRUE(SameImage(w.FlashButton4->Glyph(), w.a7));
  // If a7 and a8 were the same picture, the glyph checks above would pass without the button ever
  // changing its image.
  EXPECT_FALSE(SameImage(w.a7, w.a8));
  EXPECT_TRUE(script.Seen().empty());
}

TEST_F(Commands, QtsOwnButtonsFollowTheLanguage) {
  TScript script;
  TMainForm& w = Make();
  // Builds a new button box on each call. Its Cancel button takes its word from the translator
  // installed at that moment, so the result shows the application's present state and not the
  // retranslation of an older button.
  auto cancelText = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
  };
  EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
  w.FlashButton4->click();
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
  w.FlashButton4->click();
  EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
}

TEST_F(Commands, APageChosenAfterTheSwitchOpensInEnglish) {
  TScript script;
  TMainForm& w = Make();
  w.FlashButton4->click();
  w.FlashButton2->click();
  ASSERT_NE(dynamic_cast<TFrAdrs*>(w.Page), nullptr);
  EXPECT_TRUE(w.Page->LangEnglish);
  // FBCre leads from the address page back to the taxpayer page; the page built on this way must
  // be in English as well.
  w.FBCre->click();
  EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);
  EXPECT_TRUE(w.Page->LangEnglish);
}

// ---- page column --------------------------------------------------------------

TEST_F(Commands, EachPageButtonShowsItsPageAndTheShownOneDoesNothing) {
  TScript script;
  TMainForm& w = Make();
  // The window starts on the taxpayer page, so FlashButton1 stands last: in this order each first
  // click really changes the page. The lambdas capture nothing and so convert to plain function
  // pointers.
  const struct {
    TFlashButton* Button;
    bool (*IsPage)(TFrBase*);
  } column[] = {
      {w.FlashButton2, [](TFrBase* p) { return dynamic_cast<TFrAdrs*>(p) != nullptr; }},
      {w.FlashButton3, [](TFrBase* p) { return dynamic_cast<TFrDoxod*>(p) != nullptr; }},
      {w.FlashButton1, [](TFrBase* p) { return dynamic_cast<TFrPrsnInf*>(p) != nullptr; }},
  };
  for (const auto& c : column) {
    c.Button->click();
    ASSERT_TRUE(c.IsPage(w.Page));
    EXPECT_EQ(w.Page->parentWidget(), w.PnlFRCNT);
    // The search goes through all descendants of the panel, so an old page that was only hidden,
    // or still waiting to be deleted, would make this two.
    EXPECT_EQ(w.PnlFRCNT->findChildren<TFrBase*>().size(), 1);
    TFrBase* shown = w.Page;
    c.Button->click();
    EXPECT_EQ(w.Page, shown) << "the page shown is neither stored nor rebuilt";
  }
}

// A surname typed into the taxpayer page, or null without the page's box.
QLineEdit* TypeSurname(TMainForm& w) {
  auto* fam = Find<QLineEdit>(w.Page, "EdFam");
  // Sent as key events, because setText would not count as an edit made by the user.
  if (fam) TypeText(fam, QStringLiteral("Петров"));
  return fam;
}

// Each case acts while the surname stands in the edit box alone. Afterwards the page must be the
// same object, the declaration's field still empty and the typed text still in the box.
// HasUnsavedChanges must be true all the same, so it has to take account of text not yet stored in
// the declaration.
TEST_F(Commands, WhatLeavesTheTypedSurnameOnlyInThePage) {
  const struct {
    const char* Name;
    std::function<void(TMainForm&, TScript&)> Act;
  } cases[] = {
      {"the shown page's own button", [](TMainForm& w, TScript&) { w.FlashButton1->click(); }},
      {"the language switch", [](TMainForm& w, TScript&) { w.FlashButton4->click(); }},
      {"a cancelled save", [](TMainForm& w, TScript& s) {
         // The step is planned before the click, since the dialog opens and is answered while
         // click() is still running.
         s.CancelFile();
         w.FBSav->click();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    // Make builds the new window first and only then destroys the one from the round before, so no
    // reference to an earlier window may be kept across rounds.
    TMainForm& w = Make();
    TFrBase* page = w.Page;
    QLineEdit* fam = TypeSurname(w);
    ASSERT_NE(fam, nullptr);
    c.Act(w, script);
    EXPECT_EQ(w.Page, page);
    EXPECT_EQ(w.Decl->Person.Info.Surname, std::string());
    EXPECT_EQ(fam->text(), QStringLiteral("Петров"));
    EXPECT_TRUE(w.HasUnsavedChanges());
  }
}

TEST_F(Commands, TheSurnameStaysAcrossAPageSwitch) {
  TScript script;
  TMainForm& w = Make();
  ASSERT_NE(TypeSurname(w), nullptr);
  w.FlashButton2->click();
  // Leaving the page stores it. The declaration keeps its text in code page 1251, so the expected
  // value goes through Cp, while the edit box of the rebuilt page is compared as Unicode.
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Петров"));
  w.FlashButton1->click();
  auto* fam = Find<QLineEdit>(w.Page, "EdFam");
  ASSERT_NE(fam, nullptr);
  EXPECT_EQ(fam->text(), QStringLiteral("Петров"));
}

// ---- menu and keys ----------------------------------------------------------------

TEST_F(Commands, MenuItemsDoWhatTheirButtonsDo) {
  // The items are pointers to members, so one table serves the new window of each round. Shown is
  // the kind of the first dialog only: on an untouched declaration export, view and print all
  // begin with the check window.
  const struct {
    const char* Name;
    QAction* TMainForm::*Item;
    TKind Shown;
  } items[] = {
      {"MCheck", &TMainForm::MCheck, TKind::Check},  {"MExport", &TMainForm::MExport, TKind::Check},
      {"MView", &TMainForm::MView, TKind::Check},    {"MPrint", &TMainForm::MPrint, TKind::Check},
      {"MOpen", &TMainForm::MOpen, TKind::File},     {"MSave", &TMainForm::MSave, TKind::File},
      {"MHelp", &TMainForm::MHelp, TKind::Box},      {"MAbout", &TMainForm::MAbout, TKind::Other},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.Name);
    TScript script;
    TMainForm& w = Make();
    EXPECT_EQ((w.*item.Item)->objectName(), QString::fromLatin1(item.Name));
    (w.*item.Item)->trigger();
    // Stops the test here if no dialog came, since the index on the next line needs at least one
    // entry.
    ASSERT_FALSE(script.Seen().empty());
    EXPECT_EQ(script.Seen()[0].Kind, item.Shown);
  }
}

TEST_F(Commands, TheKeysPeopleExpect) {
  TScript script;
  TMainForm& w = Make();
  w.show();
  w.activateWindow();
  // Qt gives shortcuts to the active window only, so keys sent earlier could be lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
  EXPECT_NE(dynamic_cast<TFrAdrs*>(w.Page), nullptr);
  QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
  EXPECT_NE(dynamic_cast<TFrDoxod*>(w.Page), nullptr);
  TFrBase* shown = w.Page;
  QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(w.Page, shown);
  QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
  EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);

  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);  // open dialog, cancelled
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);  // save dialog, cancelled
  QTest::keyClick(&w, Qt::Key_F1);                       // no help file here
  // One dialog for each of the three keys, in the order pressed. No step was planned, so the
  // script cancelled the two file dialogs and gave the message box OK.
  ASSERT_EQ(script.Seen().size(), 3u);
  EXPECT_EQ(script.Seen()[0].Kind, TKind::File);
  EXPECT_FALSE(script.Seen()[0].Save);
  EXPECT_TRUE(script.Seen()[1].Save);
  EXPECT_EQ(script.Seen()[2].Text, QStringLiteral("Не найден файл справки TAVELIHP.chm"));
  // The added income is an unsaved change, so Ctrl+N has to ask first. No goes on without saving,
  // and the count of zero afterwards shows that an empty declaration has taken the place of the
  // old one.
  AddIncome(w, "ООО Ромашка");
  script.Press(QMessageBox::No);
  QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(w.Decl->Income30Count(), 0);
  // Fails if the question never came, because the planned No would then still be waiting.
  EXPECT_TRUE(script.AllUsed());
}

// ---- check ------------------------------------------------------------------------

QStringList Lines(const TSeen& check) { return check.Text.split('\n'); }

TEST_F(Commands, CheckOfAnUntouchedDeclarationListsWhatIsMissing) {
  TScript script;
  TMainForm& w = Make();
  w.FlashButton9->click();
  ASSERT_EQ(script.Of(TKind::Check).size(), 1u);
  // The lines are compared in order: the heading first, then the seven findings an empty
  // declaration gives.
  EXPECT_EQ(Lines(script.Of(TKind::Check)[0]),
            (QStringList{"Отсутствуют значения следующих обязательных полей:", "Фамилия", "Имя",
                         "Серия и(или) Номер документа", "Дата рождения введена с ошибкой",
                         "Дата выдачи документа введена с ошибкой", "Адрес зарубежом", "Код и Тип документа"}));
  EXPECT_FALSE(w.Decl->CheckPassed);
  EXPECT_TRUE(script.Of(TKind::Box).empty());
}

TEST_F(Commands, CheckOfACompleteDeclarationPassesAndComputesTheTotals) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // Cleared after loading, so that a total above zero at the end must come from the check and not
  // from the file.
  w.Decl->TaxTotal = Money();
  w.FlashButton9->click();
  ASSERT_EQ(script.Of(TKind::Check).size(), 1u);
  EXPECT_EQ(Lines(script.Of(TKind::Check)[0]), QStringList{"Ошибок не обнаружено"});
  EXPECT_TRUE(w.Decl->CheckPassed);
  EXPECT_GT(w.Decl->TaxTotal, Money());
  EXPECT_TRUE(script.Of(TKind::Box).empty());
}

TEST_F(Commands, TotalsOutOfRangeFollowThePassedCheckAndClearIt) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  TPercent& income = w.Decl->Income30(w.Decl->AddIncome30());
  income.Code = 2000;
  income.Rate = *Money::Parse("30");
  // Thirteen nines carry the totals past the limit, yet nothing is wrong with any single field.
  // The check window therefore reports no errors, and the message about the totals comes as a
  // second dialog.
  income.Amount = *Money::Parse("9999999999999");
  income.TaxableAmount = income.Amount;
  w.FlashButton9->click();
  ASSERT_EQ(script.Seen().size(), 2u);
  EXPECT_EQ(Lines(script.Seen()[0]), QStringList{"Ошибок не обнаружено"});
  EXPECT_EQ(script.Seen()[1].Text,
            QStringLiteral("Итоговые суммы превышают предельнодопустимые и не могут быть корректно напечатаны"));
  EXPECT_EQ(script.Seen()[1].Buttons, QMessageBox::Ok);
  // The passed check alone does not leave the mark set: totals out of range take it away again.
  EXPECT_FALSE(w.Decl->CheckPassed);
}

TEST_F(Commands, CheckStoresTheShownPageFirst) {
  TScript script;
  TMainForm& w = Make();
  ASSERT_NE(TypeSurname(w), nullptr);
  w.FlashButton9->click();
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Петров"));
  ASSERT_EQ(script.Of(TKind::Check).size(), 1u);
  // The missing finding proves the order: the page was stored before the check ran. Storing it
  // afterwards would satisfy the surname test above but still list "Фамилия" here.
  EXPECT_FALSE(Lines(script.Of(TKind::Check)[0]).contains("Фамилия"));
}

TEST(CheckFindings, EveryLineTheCheckGivesLeadsToAField) {
  // Declarations that between them make every test of the check fire.
  auto base = [](TDeclClass& d) {
    // Each value is off in its own way: an INN of five digits, dates in 1898 and 1890 with the
    // document issued before the birth, and a post index of three digits. All other fields keep
    // their defaults.
    d.Person.Info.INN = "12345";
    d.Person.Info.BirthDate = "31.12.1898";
    d.Person.Doc.DocIssueDate = "01.01.1890";
    d.Person.Address.PostIndex = "123";
  };
  QStringList seen;
  {
    TDeclClass d;
    base(d);
    // The date is passed in, so the findings do not depend on the day the test is run. This test
    // has no fixture that would set the clock.
    for (const std::string& l : RunCheck(d, TDate{2004, 6, 15}).Lines) seen << QString::fromStdString(l);
  }
  {
    TDeclClass d;
    // These values are well formed, with an INN of twelve digits and readable dates, but the
    // document is issued in 2010, years after the check's date of 15 June 2004.
    d.Person.Info.INN = "123456789012";
    d.Person.Info.BirthDate = "01.01.1970";
    d.Person.Doc.DocIssueDate = "01.01.2010";
    d.Person.Doc.DocCode = "21";
    d.Person.Doc.DocName = "x";
    d.Person.Doc.DocSeriesNumber = "1";
    for (const std::string& l : RunCheck(d, TDate{2004, 6, 15}).Lines) seen << QString::fromStdString(l);
  }
  {
    TDeclClass untouched;  // invalid dates
    for (const std::string& l : RunCheck(untouched, TDate{2004, 6, 15}).Lines) seen << QString::fromStdString(l);
  }
  // The three runs share some of their findings; each must count once for the total below.
  seen.removeDuplicates();
  EXPECT_EQ(seen.size(), 15) << seen.join(" | ").toStdString();  // the heading and all fourteen findings
  for (const QString& line : seen) {
    SCOPED_TRACE(line.toStdString());
    // Both sides are truth values: the heading must have no target, and each of the other fourteen
    // lines must have one. A finding added to the check without a target fails here, named by the
    // trace.
    EXPECT_EQ(FindingTarget(line).has_value(), line != QStringLiteral("Отсутствуют значения следующих обязательных полей:"));
  }
  // The line of a passed check names no field, so it gives an empty optional too.
  EXPECT_FALSE(FindingTarget(QStringLiteral("Ошибок не обнаружено")));
}

TEST_F(Commands, AChosenFindingLeadsToItsField) {
  // Finding is the exact line in the check window, IsPage tells the page that must be shown
  // afterwards, and Box is the object name of the widget that must have the focus there.
  const struct {
    const char* Finding;
    bool (*IsPage)(TFrBase*);
    const char* Box;
  } cases[] = {
      {"Фамилия", [](TFrBase* p) { return dynamic_cast<TFrPrsnInf*>(p) != nullptr; }, "EdFam"},
      {"Адрес зарубежом", [](TFrBase* p) { return dynamic_cast<TFrAdrs*>(p) != nullptr; }, "EdZagrAdrs"},
      {"Дата выдачи документа введена с ошибкой", [](TFrBase* p) { return dynamic_cast<TFrPrsnInf*>(p) != nullptr; },
       "Edit2"},
      // The series box stays disabled until a document type is chosen.
      {"Серия и(или) Номер документа", [](TFrBase* p) { return dynamic_cast<TFrPrsnInf*>(p) != nullptr; }, "BtVD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Finding);
    TScript script;
    TMainForm& w = Make();
    w.show();
    w.FlashButton3->click();  // start elsewhere
    // Runs inside the click on FlashButton9 below, while the check window is up, so the captured
    // references are still valid. It finds the line by its text, as its number depends on the
    // other findings. Once a choice has set the form's result to Accepted, OnCheck hands that on
    // to the main window, which then goes to the field.
    script.OnCheck([&](TErrForm& form) {
      const QTextDocument* doc = form.Memo1->document();
      for (int i = 0; i < doc->blockCount(); ++i)
        if (doc->findBlockByNumber(i).text() == QString::fromUtf8(c.Finding)) form.ChooseLine(i);
    });
    w.FlashButton9->click();
    ASSERT_TRUE(c.IsPage(w.Page));
    QWidget* box = Find<QWidget>(w.Page, c.Box);
    ASSERT_NE(box, nullptr);
    // The window's own focusWidget() also answers when the window is not active, so no wait for
    // activation is needed here.
    EXPECT_EQ(w.focusWidget(), box);
  }
}

// ---- the check window ---------------------------------------------------------------

TEST(CheckWindow, LooksAsItShouldAndADoubleClickOrEnterChoosesAFinding) {
  TErrForm form;
  EXPECT_EQ(form.size(), QSize(357, 250));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  // Before SetLines the memo holds a single space, not an empty text.
  EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral(" "));
  EXPECT_TRUE(form.Memo1->isReadOnly());
  form.SetLines({"Отсутствуют значения следующих обязательных полей:", "Фамилия", "Имя"});
  form.show();
  EXPECT_EQ(form.BitBtn1->size(), QSize(93, 31));
  // Taken in the form's coordinates, whatever widgets lie between the button and the form.
  const QPoint okAt = form.BitBtn1->mapTo(&form, QPoint(0, 0));
  // In whole numbers: 357 / 2 is 178, 93 / 2 is 46, and 178 - 46 gives 132.
  EXPECT_EQ(okAt.x(), 132);  // 357 / 2 - 93 / 2
  EXPECT_GE(okAt.y(), form.height() - 50);
  EXPECT_TRUE(form.BitBtn1->isDefault());

  // The heading is no finding.
  form.ChooseLine(0);
  // -1 stands for no choice made; the window also has to stay open.
  EXPECT_EQ(form.ChosenLine(), -1);
  EXPECT_TRUE(form.isVisible());

  form.Memo1->setFocus();
  // Blocks count from 0 with the heading as block 0, so block 2 is "Имя". Enter chooses the line
  // the text cursor is in.
  QTextCursor at(form.Memo1->document()->findBlockByNumber(2));
  form.Memo1->setTextCursor(at);
  QTest::keyClick(form.Memo1, Qt::Key_Return);
  EXPECT_EQ(form.ChosenLine(), 2);
  EXPECT_EQ(form.ChosenText(), QStringLiteral("Имя"));
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // A second window, since the choice above has already ended the first one.
  TErrForm again;
  again.SetLines({"Отсутствуют значения следующих обязательных полей:", "Фамилия", "Имя"});
  again.show();
  // cursorRect answers in the viewport's coordinates, so the double click below goes to the
  // viewport and not to the memo. The window is shown beforehand so that the text is laid out.
  const QRect line = again.Memo1->cursorRect(QTextCursor(again.Memo1->document()->findBlockByNumber(1)));
  QTest::mouseDClick(again.Memo1->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_EQ(again.ChosenText(), QStringLiteral("Фамилия"));
}

// ---- export -------------------------------------------------------------------------

TEST_F(Commands, ExportWritesBesideTheDeclarationAndSaysWhere) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  w.FlashButton5->click();
  const QString expected = Path("O1234502.001");
  ASSERT_EQ(script.Seen().size(), 2u);
  EXPECT_EQ(script.Seen()[0].Kind, TKind::Check);
  EXPECT_EQ(script.Seen()[1].Text, QStringLiteral("Результат находится в файле: ") + expected);
  const QByteArray bytes = ReadAll(expected);
  // The file is in code page 866, so the expected line is converted twice, from UTF-8 to 1251 and
  // on to 866, and then compared as bytes. Its stamp ends in 0615103005, the fixture's clock of 15
  // June, 10:30:05. The year in the line is 2003 while the clock stands in 2004, so a change to
  // that clock breaks this text.
  const std::string first = codepage::Cp1251ToCp866(Cp("ИдФайл:770712345633*********20030615103005\r\n"));
  EXPECT_TRUE(bytes.startsWith(QByteArray::fromStdString(first))) << bytes.left(60).toStdString();
  EXPECT_TRUE(bytes.endsWith("===\r\n"));
  // The documents folder is only the second choice and must stay empty when the first one works.
  EXPECT_TRUE(QDir(Path("documents")).isEmpty());
}

TEST_F(Commands, ExportGoesIntoTheDocumentsFolderWhenTheDeclarationsFolderCannotBeWritten) {
  // The folder the declaration came from has gone since (as root no mode bits
  // stop a write, so a folder that is not there stands for one that cannot be written).
  QDir(Path("gone")).mkpath(".");
  const QString file = Path("gone/schmidt.nrd");
  ASSERT_TRUE(QFile::copy(ExamplePath(), file));
  TScript script;
  TMainForm& w = Make({file});
  // Removed only after the window has loaded the file: the declaration is then in memory, but the
  // folder it came from no longer exists.
  ASSERT_TRUE(QDir(Path("gone")).removeRecursively());
  w.FlashButton5->click();
  const QString expected = Path("documents/O1234502.001");
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_EQ(script.Of(TKind::Box)[0].Text, QStringLiteral("Результат находится в файле: ") + expected);
  EXPECT_TRUE(QFileInfo::exists(expected));
  // The program's own folder must not serve as another way out.
  EXPECT_FALSE(QFileInfo::exists(program_files::ProgramDir() + "/O1234502.001"));
}

// The open declaration's own file is never the export's: by its name or a hard link.
TEST_F(Commands, ExportNeverWritesOverTheOpenDeclaration) {
  for (bool hardLink : {false, true}) {
    SCOPED_TRACE(hardLink ? "a hard link" : "the declaration carries the name");
    const QString exported = Path("export/O1234502.001");
    ASSERT_TRUE(QDir().mkpath(Path("export")));
    // In the first round the declaration itself has the export's name. In the second it is
    // schmidt.nrd, and the export's name is a hard link to the same data; comparing the two paths
    // would notice only the first case.
    QString open = exported;
    if (hardLink) {
      open = CopyOfExample(QStringLiteral("export/schmidt.nrd"));
      // link() takes names in the system's 8-bit encoding, which encodeName supplies, and returns
      // 0 on success.
      ASSERT_EQ(::link(QFile::encodeName(open).constData(), QFile::encodeName(exported).constData()), 0);
    } else {
      ASSERT_TRUE(QFile::copy(CopyOfExample(), exported));
    }
    const QByteArray before = ReadAll(open);
    TScript script;
    TMainForm& w = Make({open});
    w.FlashButton5->click();
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[1].Icon, QMessageBox::Critical);
    EXPECT_EQ(script.Seen()[1].Text,
              QStringLiteral("Файл выгрузки %1 — это файл самой декларации; выгрузка не записана.").arg(exported));
    // Compares the whole content, so a file emptied or partly written before the refusal would be
    // noticed.
    EXPECT_EQ(ReadAll(open), before);
    // Neither QFile::copy nor link() replaces an existing file, so the name must be free again for
    // the next round.
    QFile::remove(exported);
  }
}

TEST_F(Commands, ExportStopsAfterAFailedCheck) {
  TScript script;
  TMainForm& w = Make();
  w.FlashButton5->click();
  // The check window is the only dialog: neither a result nor an error message may follow it.
  ASSERT_EQ(script.Seen().size(), 1u);
  EXPECT_EQ(script.Seen()[0].Kind, TKind::Check);
  EXPECT_TRUE(QDir(Path("documents")).isEmpty());
}

TEST_F(Commands, AFailedExportGivesTheReasonAndTheFile) {
  // A folder where the file should be: it cannot be replaced.
  ASSERT_TRUE(QDir(Dir.path()).mkpath("O1234502.001"));
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  w.FlashButton5->click();
  ASSERT_EQ(script.Seen().size(), 2u);
  const TSeen& error = script.Seen()[1];
  EXPECT_EQ(error.Icon, QMessageBox::Critical);
  EXPECT_EQ(error.Title, QStringLiteral("Тавелия"));
  EXPECT_TRUE(error.Text.contains("O1234502.001")) << error.Text.toStdString();
  // The message of a successful export begins with "Результат", so this makes sure that the error
  // does not claim a result as well.
  EXPECT_FALSE(error.Text.contains(QStringLiteral("Результат")));
}

// ---- help and about ------------------------------------------------------------------

TEST_F(Commands, HelpWithoutItsFileSaysSo) {
  TScript script;
  TMainForm& w = Make();
  // The fixture's data folder was made for this test and is empty, so the help file cannot be
  // found.
  w.MHelp->trigger();
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  const TSeen box = script.Of(TKind::Box)[0];  // a copy: Of gives a new list each time
  EXPECT_EQ(box.Text, QStringLiteral("Не найден файл справки TAVELIHP.chm"));
  EXPECT_EQ(box.Title, QStringLiteral("Тавелия.4-НДФЛ"));
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
}

TEST_F(Commands, AHelpFileThatCannotBeReadIsReportedByName) {
  // Help is looked for in the fixture's data folder. Here the name exists but the content is no
  // help file, so the message must give the full path and not say that the file is missing.
  QFile bad(Path("data/TAVELIHP.chm"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a help file");
  // Closing writes out the buffered bytes before the program opens the file.
  bad.close();
  TScript script;
  TMainForm& w = Make();
  w.MHelp->trigger();
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_TRUE(script.Of(TKind::Box)[0].Text.contains(Path("data/TAVELIHP.chm")));
  EXPECT_EQ(script.Of(TKind::Box)[0].Title, QStringLiteral("Тавелия.4-НДФЛ"));
}

TEST(AboutWindow, AnyKeyClosesItAndTheGestureShowsTheCredit) {
  {
    TVersFrm about;
    EXPECT_EQ(about.size(), QSize(400, 300));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    about.show();
    QTest::keyClick(&about, Qt::Key_Shift);  // held for the gesture, not a key of its own
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Space);
    EXPECT_FALSE(about.isVisible());
  }
  {
    TVersFrm about;
    about.show();
    QTest::mouseClick(about.Image1, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
  }
  {
    // The gesture opens a message box, which the script records and answers with OK.
    TScript script;
    TVersFrm about;
    about.show();
    // With Ctrl and Shift held, a right click shows the credit and leaves the window open. The
    // plain right click further down closes it, so the two keys alone make the difference.
    QTest::mouseClick(about.Image1, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(about.isVisible());
    ASSERT_EQ(script.BoxTexts().size(), 1);
    EXPECT_EQ(script.BoxTexts()[0], TVersFrm::CreditText());
    EXPECT_FALSE(TVersFrm::CreditText().contains('\n'));
    QTest::mouseClick(about.Image1, Qt::RightButton);
    EXPECT_FALSE(about.isVisible());
  }
}

// ---- names for assistive tools ----------------------------------------------------------

TEST_F(Commands, EveryButtonHasItsNameAndAnAccessibleName) {
  TScript script;
  TMainForm& w = Make();
  const QStringList names = {"FBCre",        "FBOpe",        "FBSav",        "FlashButton7",
                             "FlashButton8", "FlashButton9", "FlashButton5", "FlashButton4",
                             "FlashButton1", "FlashButton2", "FlashButton3"};
  for (const QString& name : names) {
    // findChild goes by object name, so a button whose object name is lost or changed is reported
    // here as null.
    auto* b = w.findChild<TFlashButton*>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    EXPECT_FALSE(b->accessibleName().isEmpty()) << name.toStdString();
  }
  EXPECT_EQ(w.Panel2->height(), 55);
  EXPECT_EQ(w.Panel1->width(), 43);
  // The three page buttons lose one pixel of height each, 40, 39 and 38, so they cannot share one
  // size.
  EXPECT_EQ(w.FlashButton1->size(), QSize(40, 40));
  EXPECT_EQ(w.FlashButton2->size(), QSize(40, 39));
  EXPECT_EQ(w.FlashButton3->size(), QSize(40, 38));
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

TEST_F(Commands, HelpOpensItsWindowAtTheStartTopicAndClosesWithTheProgram) {
  // Replaces the empty data folder from SetUp with the one that holds the help file. It must come
  // before help is asked for; TearDown resets the folder afterwards.
  program_files_testing::SetDataDir(QStringLiteral(TAVELIA_DATA));
  TScript script;
  TMainForm& w = Make();
  w.show();
  w.MHelp->trigger();
  // Help opens as a window of its own, not as a modal dialog, so the script sees nothing.
  EXPECT_TRUE(script.Seen().empty());
  help::THelpWindow* help = help::CurrentHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->isMaximized());
  EXPECT_TRUE(w.close());
  // The pointer is used after the main window has closed, so closing may hide the help window but
  // must not delete it at once.
  EXPECT_FALSE(help->isVisible());
}

}  // namespace
}  // namespace apptest
