/*
 * Drives the incomes page and its two dialogs as a user would and checks the declaration, the list
 * boxes and the detail fields afterwards. The dialogs are modal, so a test first queues the
 * answers in a TDialogScript and then calls the page's click handler; the steps are used up in the
 * order the dialogs open, including those opened from inside another dialog. The page works on the
 * declaration that the fixture's FDecl points to, and tests with a table of cases point it at a
 * fresh one for each case.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "PagesTestSupport.h"
#include "controls/FlashButton.h"
#include "editors/MaskedEdit.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "storage/DeclFile.h"

namespace {

using namespace pages_test;

// What the user types into an income dialog before pressing OK. An empty
// field is left as the dialog shows it; "-" empties it.
struct TTyped {
  QString Source;
  int CodeLine = -1;  // line of the income-code list to pick, -1: none
  // Filled by position in the tables, in the order income, withheld tax, taxable sum, rate. That
  // differs from the order in which the detail helpers below return the fields, so take care when
  // adding a case.
  QString Income{}, Tax{}, Taxable{}, Rate{};
};

void Type(TMaskedEdit* box, const QString& text) {
  // Leaving the box alone lets a change dialog keep the value it was opened with; clearing it
  // needs the "-" mark.
  if (text.isEmpty()) return;
  box->setText(text == "-" ? QString() : text);
}

// Fills the dialog and presses OK. A code is picked through the dialog's own
// "..." button, so the next step of the script must answer the list.
TDialogScript::TStep Fill(TTyped t) {
  // The typed values are captured by copy, because the step runs later, when the dialog opens, and
  // the argument is gone by then.
  return [t](QDialog& d) {
    // The special-rate dialog passes this cast as well, so one step serves both kinds of income.
    auto* dialog = qobject_cast<TIncome_30*>(&d);
    EXPECT_NE(dialog, nullptr) << d.metaObject()->className();
    if (!dialog) return int(QDialog::Rejected);
    EXPECT_TRUE(dialog->windowTitle().isEmpty());
    Type(dialog->EdSourse, t.Source);
    // The click does not return until the code list has been answered by the following step, so
    // the code is in place before OK is pressed below.
    if (t.CodeLine >= 0) dialog->CodIncBt->click();
    Type(dialog->EdIncome, t.Income);
    Type(dialog->EdTaxDisc, t.Tax);
    Type(dialog->edObl, t.Taxable);
    // Only the special-rate dialog has a rate box; for the 30 % dialog a typed rate is ignored.
    if (auto* ms = qobject_cast<TIncome_MS*>(dialog)) Type(ms->EdTaxRate, t.Rate);
    dialog->BitBtn1->click();
    // When OK is refused the result is still Rejected, and returning it ends the dialog as a
    // cancel would.
    return dialog->result();
  };
}

class IncomesPage : public TPagesTest {
protected:
  std::unique_ptr<TFrDoxod> Page() {
    // Receives the address of the pointer, not the declaration itself, so FDecl has to point at
    // the wanted declaration before the page is made. The last argument chooses English.
    auto page = std::make_unique<TFrDoxod>(nullptr, &FDecl, false);
    page->resize(594, 390);
    return page;
  }
  static QStringList Lines(const QListWidget* list) {
    QStringList l;
    for (int i = 0; i < list->count(); ++i) l << list->item(i)->text();
    return l;
  }
  // Order: code, income, taxable sum, withheld tax.
  static QStringList Details30(const TFrDoxod& p) {
    return {p.EdCodInc->text(), p.EdIncome->text(), p.edObl->text(), p.EdTaxDisc->text()};
  }
  // Order: code, income, rate, taxable sum, withheld tax.
  static QStringList DetailsMS(const TFrDoxod& p) {
    return {p.EdCodSecondInc->text(), p.EdSecondIncome->text(), p.EdSecondTaxRate->text(), p.edOblMS->text(),
            p.EdSecondTaxDisc->text()};
  }
  // The returned reference points into the list; finish with it before the list changes again.
  TPercent& Add30(const char* name, int code) {
    TPercent& e = FDecl->Income30(FDecl->AddIncome30(Cp(name)));
    e.Code = code;
    e.Rate = Money::FromRoubles(30);
    // Ties the amount to the code, so that entries differ: code 2000 gets 200000 roubles.
    e.Amount = Money::FromRoubles(100 * code);
    return e;
  }
};

TEST_F(IncomesPage, NewDeclarationShowsZeroSums) {
  auto page = Page();
  EXPECT_EQ(page->ListBox30->count(), 0);
  EXPECT_EQ(page->EdAv->text(), "0");
  EXPECT_EQ(page->EdFutureInc->text(), "0");
  // No line is selected in an empty list, so the details are blank, whereas the two sums of the
  // page itself show 0.
  EXPECT_EQ(Details30(*page), QStringList(4, QString()));
  page->EdAv->clear();
  page->EdFutureInc->setText("1500.5");
  page->StoreToDecl();
  // An emptied box is stored as zero, not refused.
  EXPECT_EQ(FDecl->AdvanceTax, Money());
  EXPECT_EQ(FDecl->ExpectedIncome, Money::FromUnits(15005000));
}

TEST_F(IncomesPage, AddPutsTheTypedIncomeIntoItsList) {
  const struct {
    const char* Name;
    bool Special;
    TTyped Typed;
    std::int32_t Code;
    Money Amount, Tax, Taxable, Rate;
    QStringList Details;
  } cases[] = {
      {"30 %: rate 30, 250.75 as 250.7500", false, {"ООО Ромашка", 1, "1000.5", "300", "250.75"}, 2000,
       Money::FromUnits(10005000), Money::FromRoubles(300), Money::FromUnits(2507500), Money::FromRoubles(30),
       {"2000", "1000.5", "250.75", "300"}},
      {"30 %: empty sums stay 0", false, {"ИП Сидоров", 0}, 1010, Money(), Money(), Money(), Money::FromRoubles(30),
       {"1010", "0", "0", "0"}},
      {"special: the typed rate", true, {"Siemens AG", 2, "250000", "25000", "250.75", "10"}, 2010,
       Money::FromRoubles(250000), Money::FromRoubles(25000), Money::FromUnits(2507500), Money::FromRoubles(10),
       {"2010", "250000", "10", "250.75", "25000"}},
      {"special: no rate typed is 0", true, {"Siemens AG", 2}, 2010, Money(), Money(), Money(), Money(),
       {"2010", "0", "0", "0", "0"}},
      {"leading blanks stay", false, {"  Фирма ", 0}, 1010, Money(), Money(), Money(), Money::FromRoubles(30),
       {"1010", "0", "0", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeclClass decl;
    // Has to come before Page(), which otherwise would show the fixture's own declaration.
    FDecl = &decl;
    auto page = Page();
    // Two steps for one click: the first fills the dialog, the second answers the code list that
    // the first one opens.
    TDialogScript script({Fill(c.Typed), PickLine(c.Typed.CodeLine)});
    c.Special ? page->FBAddMSClick() : page->FBAdd30Click();
    const TIncomeList& list = c.Special ? decl.IncomesSpecial : decl.Incomes30;
    ASSERT_EQ(list.size(), 1u);
    const TPercent& e = list[0];
    // The list keeps names in 1251, so the typed text is converted before comparing; the list box
    // is compared with the text as typed.
    EXPECT_EQ(list.SourceName(0), text1251::To1251(c.Typed.Source).value());
    EXPECT_EQ(e.Code, c.Code);
    EXPECT_EQ(e.Amount, c.Amount);
    EXPECT_EQ(e.TaxWithheld, c.Tax);
    EXPECT_EQ(e.TaxableAmount, c.Taxable);
    EXPECT_EQ(e.Rate, c.Rate);
    QListWidget* box = c.Special ? page->ListBoxMS : page->ListBox30;
    EXPECT_EQ(Lines(box), QStringList{c.Typed.Source});
    EXPECT_EQ(box->currentRow(), 0);
    EXPECT_EQ(c.Special ? DetailsMS(*page) : Details30(*page), c.Details);
    // The local declaration ends with this pass of the loop, so the pointer goes back to the
    // fixture's object first.
    FDecl = &FDeclObject;
  }
}

TEST_F(IncomesPage, MissingNameOrCodeKeepsTheDialogOpenWithWhatWasTyped) {
  auto page = Page();
  TDialogScript script;
  script.Then([&](QDialog& d) {
    auto& dialog = static_cast<TIncome_30&>(d);
    // A name of blanks alone counts as missing, although leading blanks before a real name are
    // kept.
    dialog.EdSourse->setText("   ");
    dialog.EdIncome->setText("1000");
    dialog.BitBtn1->click();  // no name: a message, the dialog stays
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.EdSourse->setText(QStringLiteral("ООО Ромашка"));
    dialog.BitBtn1->click();  // no code: a message, the dialog stays
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.EdIncome->text(), "1000");
    EXPECT_EQ(dialog.EdSourse->text(), QStringLiteral("ООО Ромашка"));
    dialog.CodIncBt->click();
    dialog.BitBtn1->click();
    return dialog.result();
  });
  // The order follows the dialog step above: message about the name, message about the code, then
  // the code list. Swapping them would hand a message box to the step meant for the list.
  script.Then(AcknowledgeMessage());
  script.Then(AcknowledgeMessage());
  script.Then(PickLine(0));
  page->FBAdd30Click();
  EXPECT_EQ(script.Messages(),
            (std::vector<QString>{QStringLiteral("Укажите наименование источника выплаты"), QStringLiteral("Укажите код дохода")}));
  ASSERT_EQ(FDecl->Income30Count(), 1);
  EXPECT_EQ(FDecl->Income30(0).Amount, Money::FromRoubles(1000));
  EXPECT_EQ(FDecl->Income30(0).Code, 1010);

  // In English the dialog says it in English; Cancel then adds nothing.
  TFrDoxod english(nullptr, &FDecl, true);
  TDialogScript again;
  again.Then([](QDialog& d) {
    static_cast<TIncome_30&>(d).BitBtn1->click();
    // Stands for Cancel after the message was acknowledged.
    return int(QDialog::Rejected);
  });
  again.Then(AcknowledgeMessage());
  english.FBAddMSClick();
  EXPECT_EQ(again.Messages(), std::vector<QString>{QStringLiteral("Enter the name of the income source")});
  EXPECT_EQ(FDecl->IncomeSpecialCount(), 0);
}

// Without the income-code list the dialog says so once, offers nothing, and
// stays usable: the code is then missing, and Cancel leaves everything as it was.
TEST_F(IncomesPage, MissingIncomeCodeListLeavesTheDialogUsable) {
  // Removed before the page exists, so that no earlier reading of the list can hide its absence.
  QFile::remove(DataPath("Sourse2.r5r"));
  auto page = Page();
  TDialogScript script;
  script.Then([](QDialog& d) {
    auto& dialog = static_cast<TIncome_30&>(d);
    dialog.EdSourse->setText(QStringLiteral("ООО Ромашка"));
    // Opens two dialogs in turn, first the message about the file and then the empty list, and
    // both are answered before the click returns.
    dialog.CodIncBt->click();
    EXPECT_TRUE(dialog.EdCodInc->text().isEmpty());
    dialog.BitBtn1->click();
    EXPECT_EQ(dialog.EdSourse->text(), QStringLiteral("ООО Ромашка"));
    return int(QDialog::Rejected);
  });
  script.Then(AcknowledgeMessage());  // the list file is missing
  script.Then([](QDialog& d) {
    auto* list = dynamic_cast<TPickForm*>(&d);
    EXPECT_TRUE(list && list->LineCount() == 0);
    // Accepts the list with nothing in it; the code box must stay empty even so.
    return int(QDialog::Accepted);
  });
  script.Then(AcknowledgeMessage());  // no code
  page->FBAdd30Click();
  // Exactly two, one for the file and one for the code: the missing file is not reported again
  // when OK is pressed.
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_TRUE(script.Messages()[0].contains(QStringLiteral("Sourse2.r5r")));
  EXPECT_EQ(script.Messages()[1], QStringLiteral("Укажите код дохода"));
  EXPECT_EQ(FDecl->Income30Count(), 0);
}

TEST_F(IncomesPage, DeleteSelectsTheLineThatTakesItsPlace) {
  // The selected index stays where it is unless it fell off the end: deleting row 1 of three
  // leaves row 1, now "c" with code 3, while deleting row 2 moves to row 1 with code 2. An emptied
  // list has row -1 and a blank code.
  const struct {
    const char* Name;
    int Count, Selected;
    QStringList Left;
    int SelectedAfter;
    QString CodeShown;
  } cases[] = {
      {"last of three", 3, 2, {"a", "b"}, 1, "2"},
      {"middle of three", 3, 1, {"a", "c"}, 1, "3"},
      {"first of three", 3, 0, {"b", "c"}, 0, "2"},
      {"the only one", 1, 0, {}, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeclClass decl;
    FDecl = &decl;
    const char* names[] = {"a", "b", "c"};
    // Code i + 1 identifies the entry, so the code box shown after the delete tells which one is
    // selected.
    for (int i = 0; i < c.Count; ++i) Add30(names[i], i + 1);
    auto page = Page();
    page->ListBox30->setCurrentRow(c.Selected);
    // No steps are queued, as a delete goes through without asking.
    TDialogScript none;
    page->FBDel30Click();
    EXPECT_EQ(Lines(page->ListBox30), c.Left);
    ASSERT_EQ(decl.Income30Count(), c.Left.size());
    // The names are plain ASCII, so their bytes are the same in 1251 and UTF-8 and need no
    // conversion.
    for (int i = 0; i < decl.Income30Count(); ++i) EXPECT_EQ(decl.Incomes30.SourceName(static_cast<std::size_t>(i)), c.Left[i].toStdString());
    EXPECT_EQ(page->ListBox30->currentRow(), c.SelectedAfter);
    EXPECT_EQ(page->EdCodInc->text(), c.CodeShown);
    FDecl = &FDeclObject;
  }
}

TEST_F(IncomesPage, DeleteAndChangeOnAnEmptyListDoNothing) {
  auto page = Page();
  TDialogScript none;  // no dialog may open
  page->FBDel30Click();
  page->FBChan30Click();
  page->FBDelMSClick();
  page->FBChanMSClick();
  EXPECT_EQ(FDecl->Income30Count(), 0);
}

TEST_F(IncomesPage, ChangeStoresWhatWasTyped) {
  TPercent& e = Add30("a", 1010);
  // These sums belong to the first entry and are set before the second is added, which keeps its
  // own at zero.
  e.TaxWithheld = Money::FromRoubles(30);
  e.TaxableAmount = Money::FromRoubles(100);
  Add30("a", 2000);  // the same name twice: each line is its own entry
  auto page = Page();
  page->ListBox30->setCurrentRow(1);
  {
    // Picks another name and code, clears the income, leaves the tax untouched and types the
    // taxable sum. The amount of this entry was 200000, so the zero expected below comes from
    // clearing the box.
    TDialogScript script({Fill({"b", 2, "-", "", "250.75"}), PickLine(2)});
    page->FBChan30Click();
  }
  EXPECT_EQ(Lines(page->ListBox30), (QStringList{"a", "b"}));
  const TPercent& changed = FDecl->Income30(1);
  EXPECT_EQ(FDecl->Incomes30.SourceName(1), "b");
  EXPECT_EQ(changed.Code, 2010);
  EXPECT_EQ(changed.Amount, Money());  // emptied
  EXPECT_EQ(changed.TaxableAmount, Money::FromUnits(2507500));
  // The 30 % dialog has no rate box, so a change must carry the old rate over.
  EXPECT_EQ(changed.Rate, Money::FromRoubles(30));
  EXPECT_EQ(Details30(*page), (QStringList{"2010", "0", "250.75", "0"}));
  EXPECT_EQ(FDecl->Income30(0).Code, 1010);

  // Cancel, or OK with a blank name, changes nothing.
  const std::string before = SaveDeclarationToBytes(*FDecl);
  {
    TDialogScript script({Cancel()});
    page->FBChan30Click();
  }
  {
    // The name emptied: OK says so and the dialog stays; then the user cancels.
    TDialogScript script({Fill({"-"}), AcknowledgeMessage()});
    page->FBChan30Click();
    EXPECT_EQ(script.Messages(), std::vector<QString>{QStringLiteral("Укажите наименование источника выплаты")});
  }
  // Comparing the saved bytes covers everything the file holds, not just the entry that was
  // opened.
  EXPECT_EQ(SaveDeclarationToBytes(*FDecl), before);
}

TEST_F(IncomesPage, ChangeOfASpecialRateIncome) {
  TPercent& e = FDecl->IncomeSpecial(FDecl->AddIncomeSpecial("Siemens"));
  e.Code = 1010;
  e.Rate = Money::FromRoubles(10);
  auto page = Page();
  // Clears the rate and nothing else. Code line -1 leaves the list closed, so no step for it is
  // queued.
  TDialogScript script({Fill({"", -1, "", "", "", "-"})});
  // No row is chosen beforehand: the page is expected to have selected the first line when it was
  // made.
  page->FBChanMSClick();
  EXPECT_EQ(FDecl->IncomeSpecial(0).Rate, Money());
  EXPECT_EQ(page->EdSecondTaxRate->text(), "0");
}

TEST_F(IncomesPage, ButtonsHaveTheirPictures) {
  auto page = Page();
  for (TFlashButton* b : {page->FBAdd30, page->FBDel30, page->FBChan30, page->FBAddMS, page->FBDelMS, page->FBChanMS}) {
    EXPECT_EQ(b->NumGlyphs(), 5) << b->objectName().toStdString();
    EXPECT_EQ(b->size(), QSize(25, 25));
    EXPECT_TRUE(b->text().isEmpty());
    // With a picture and no text, the accessible name is what a screen reader has to announce.
    EXPECT_FALSE(b->accessibleName().isEmpty());
  }
  // A click on the button runs its handler.
  TDialogScript script({Cancel()});
  // The script must be in place before the click, which does not return until the dialog is
  // closed.
  QTest::mouseClick(page->FBAdd30, Qt::LeftButton);
}

TEST_F(IncomesPage, LanguageTablesBothWays) {
  // Each row gives the label's object name, its Russian text and its English text. The Russian
  // heading for special rates runs over two labels; the English one fits the first, so LbDoxMS2 is
  // empty.
  const std::initializer_list<TLabelText> labels = {
      {"LbDox30", "Доходы, подлежащие налогообложению по ставке 30%", "Income with 30% tax rate"},
      {"LbCodDox30", "Код дохода", "Income code"},
      {"LbSumDox30", "Сумма дохода", "Income value"},
      {"LbObl30", "Облагаемый доход", "Taxable income"},
      {"LbSunTax30", "Сумма удержанного налога", "Paid tax"},
      {"LbDoxMS", "Доходы, в отношении которых в соответствии с международным",
       "Income, which have special tax rate according with international agreement"},
      {"LbDoxMS2", "законодательством применяются особые налоговые ставки", ""},
      {"LbCodDoxMS", "Код дохода", "Income code"},
      {"LbSumDoxMS", "Сумма дохода", "Income value"},
      {"LbStPrMS", "Ставка налога", "Tax rate"},
      {"Label3", "Облагаемый доход", "Taxable income"},
      {"LbSumTaxMS", "Сумма удержанного налога", "Paid tax"},
      {"Label1", "Сумма налога, уплаченная декларантом авансом самостоятельно", "Advance payment"},
      {"Label2", "Сумма предполагаемого дохода", "Supposed future income"},
      {"LbProc", "%", "%"},
  };
  // One entry is added so that the details compared after each switch are not blank.
  Add30("a", 1010);
  for (bool startEnglish : {false, true}) {
    TFrDoxod page(nullptr, &FDecl, startEnglish);
    page.ListBox30->setCurrentRow(0);
    const QStringList details = Details30(page);
    // Three passes check the starting language, the other one, and the starting one again, so text
    // lost by a switch would show on the way back.
    for (int step = 0; step < 3; ++step) {
      const bool en = page.LangEnglish;
      ExpectLabels(page, labels, en);
      // Switching may change labels but not the selection or the shown values.
      EXPECT_EQ(Details30(page), details);
      EXPECT_EQ(page.ListBox30->currentRow(), 0);
      page.SwitchLanguage();
    }
  }
  // The dialogs take the page's language when they are made.
  const std::initializer_list<TLabelText> dialogLabels = {
      {"Label1", "Наименование источника выплаты доходов", "Name of income sources"},
      {"Label2", "Код дохода", "Income code"},
      {"Label3", "Сумма дохода", "Income value"},
      {"Label4", "Сумма удержанного налога", "Paid tax"},
      {"Label5", "Облагаемая сумма дохода", "Taxable income"},
      {"Label6", "Ставка", "Tax rate"},
  };
  for (bool en : {false, true}) {
    TIncome_MS dialog(nullptr, en);
    ExpectLabels(dialog, dialogLabels, en);
    TIncome_30 plain(nullptr, en);
    // The rate label exists only in the special-rate dialog, which is why the table is checked
    // against that one.
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("Label6")), nullptr);
  }
}

}  // namespace
