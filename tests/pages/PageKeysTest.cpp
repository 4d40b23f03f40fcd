// The incomes page from the keyboard and through the accessibility interface,
// and the pages' names for assistive tools.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "PagesTestSupport.h"
#include "controls/FlashButton.h"
#include "editors/MaskedEdit.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"

namespace {

using namespace pages_test;

// Uses a declaration of its own instead of the base fixture's, so that a test can start over with
// Fresh as often as it needs. The page is given the address of FDecl, not of the declaration, so
// FDecl must point at a living object while a page exists.
class IncomesKeys : public TPagesTest {
protected:
  void SetUp() override {
    TPagesTest::SetUp();
    Fresh();
  }
  // A new declaration with three incomes in each list, and a page shown over it.
  void Fresh() {
    // The old page goes before the declaration it shows is replaced and freed on the next line.
    FPage.reset();
    FOwn = std::make_unique<TDeclClass>();
    FDecl = FOwn.get();
    // The codes run 2000 to 2002 in the first list and 1010 to 1012 in the second, so a code box
    // alone tells which list and line is shown: 1011 can only be the second special income.
    for (int i = 0; i < 3; ++i) {
      TPercent& a = FDecl->Income30(FDecl->AddIncome30(Cp(i == 0 ? "Альфа" : i == 1 ? "Бета" : "Гамма")));
      a.Code = 2000 + i;
      a.Rate = Money::FromRoubles(30);
      a.Amount = Money::FromRoubles(1000 * (i + 1));
      TPercent& s = FDecl->IncomeSpecial(FDecl->AddIncomeSpecial(Cp(i == 0 ? "Дельта" : i == 1 ? "Эпсилон" : "Дзета")));
      s.Code = 1010 + i;
      s.Rate = Money::FromRoubles(10 + i);
      s.Amount = Money::FromRoubles(500 * (i + 1));
    }
    FPage = std::make_unique<TFrDoxod>(nullptr, &FDecl, false);
    // The same size as kPageArea in LayoutTest.cpp.
    FPage->resize(594, 390);
    FPage->show();
    FPage->activateWindow();
    // Qt reports a focus widget only for an active window, and the tests read the focus and send
    // keys to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
  }
  void TearDown() override {
    // The order matters: first the page that uses FDecl, then FDecl back to the base fixture's
    // object, and only then the declaration itself, so that FDecl is never left pointing at freed
    // memory.
    FPage.reset();
    FDecl = &FDeclObject;
    FOwn.reset();
    TPagesTest::TearDown();
  }

  // The code box of a list's selected entry.
  QString ShownCode(QListWidget* list) const {
    return (list == FPage->ListBox30 ? FPage->EdCodInc : FPage->EdCodSecondInc)->text();
  }

  std::unique_ptr<TDeclClass> FOwn;
  // Declared after FOwn and so destroyed before it, the same order that TearDown keeps.
  std::unique_ptr<TFrDoxod> FPage;
};

// A dialog step that notes which dialog came and cancels it.
TDialogScript::TStep Note(QStringList& seen) {
  // Holds seen by reference, so the list must outlive the script that runs the step. Rejecting the
  // dialog leaves the incomes as they were.
  return [&seen](QDialog& d) {
    seen << QString::fromLatin1(d.metaObject()->className());
    return int(QDialog::Rejected);
  };
}

TEST_F(IncomesKeys, TabWalksEachListThenItsThreeButtons) {
  FPage->ListBox30->setFocus(Qt::TabFocusReason);
  QStringList walk;
  // Ten stops and one step more: the eleventh name has to be the first list again, which proves
  // the round closes.
  for (int i = 0; i < 11; ++i) {
    QWidget* now = QApplication::focusWidget();
    walk << (now ? now->objectName() : QStringLiteral("(none)"));
    QTest::keyClick(now ? now : FPage.get(), Qt::Key_Tab);
  }
  EXPECT_EQ(walk, (QStringList{"ListBox30", "FBAdd30", "FBDel30", "FBChan30", "ListBoxMS", "FBAddMS", "FBDelMS",
                               "FBChanMS", "EdAv", "EdFutureInc", "ListBox30"}));
}

TEST_F(IncomesKeys, InsertAddsEnterAndF2ChangeDeleteDeletes) {
  struct TCase {
    const char* Name;
    bool Special;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // Empty also means that no dialog may come: no step is queued then, and the script fails on an
    // unexpected one. Delete therefore has to work without a question.
    const char* Dialog;  // the dialog that opens, or empty
    // Adding leaves three as well, because Note cancels the dialog.
    int CountAfter;      // lines left in the list
  };
  const TCase cases[] = {
      {"Insert adds", false, Qt::Key_Insert, Qt::NoModifier, "TIncome_30", 3},
      {"Insert adds at special rates", true, Qt::Key_Insert, Qt::NoModifier, "TIncome_MS", 3},
      {"Enter changes", false, Qt::Key_Return, Qt::NoModifier, "TIncome_30", 3},
      {"keypad Enter changes", true, Qt::Key_Enter, Qt::KeypadModifier, "TIncome_MS", 3},
      {"F2 changes", false, Qt::Key_F2, Qt::NoModifier, "TIncome_30", 3},
      {"Delete deletes", false, Qt::Key_Delete, Qt::NoModifier, "", 2},
      {"Delete deletes at special rates", true, Qt::Key_Delete, Qt::NoModifier, "", 2},
      {"Shift+Delete is no command", false, Qt::Key_Delete, Qt::ShiftModifier, "", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A deletion in one case would spoil the counts and codes of the next.
    Fresh();
    QListWidget* list = c.Special ? FPage->ListBoxMS : FPage->ListBox30;
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);  // the second line
    ASSERT_EQ(list->currentRow(), 1);
    QStringList seen;
    {
      // Lives only in this block, so its destructor reports a dialog that never came before the
      // results are compared.
      TDialogScript script;
      if (*c.Dialog) script.Then(Note(seen));
      QTest::keyClick(list, c.Key, c.Modifiers);
    }
    EXPECT_EQ(seen, *c.Dialog ? QStringList{c.Dialog} : QStringList{});
    EXPECT_EQ(list->count(), c.CountAfter);
    EXPECT_EQ(c.Special ? FDecl->IncomeSpecialCount() : FDecl->Income30Count(), c.CountAfter);
    // Whatever the key did, the boxes show the line now selected.
    ASSERT_GE(list->currentRow(), 0);
    // The row in the list is also the index in the declaration. When 2001 is deleted, 2000 and
    // 2002 remain, and a selection on row 1 must then show 2002, not the code of the deleted line.
    const TPercent& shown = c.Special ? FDecl->IncomeSpecial(list->currentRow()) : FDecl->Income30(list->currentRow());
    EXPECT_EQ(ShownCode(list), QString::number(shown.Code));
    EXPECT_EQ(QApplication::focusWidget(), list);
  }
}

TEST_F(IncomesKeys, AFocusedPictureButtonClicksOnSpace) {
  QStringList seen;
  TDialogScript script;
  // Two steps for three buttons: adding and changing each open a dialog, while deleting must open
  // none. Despite the test's name, the change button is pressed with Return.
  script.Then(Note(seen));
  script.Then(Note(seen));
  FPage->FBAddMS->setFocus(Qt::TabFocusReason);
  QTest::keyClick(FPage->FBAddMS, Qt::Key_Space);
  FPage->FBChan30->setFocus(Qt::TabFocusReason);
  QTest::keyClick(FPage->FBChan30, Qt::Key_Return);
  FPage->FBDel30->setFocus(Qt::TabFocusReason);
  QTest::keyClick(FPage->FBDel30, Qt::Key_Space);
  EXPECT_EQ(seen, (QStringList{"TIncome_MS", "TIncome_30"}));
  EXPECT_EQ(FDecl->Income30Count(), 2);
}

// What an assistive tool does: it selects a line, and the boxes must follow.
TEST_F(IncomesKeys, ALineSelectedThroughTheAccessibleListShowsItsEntry) {
  for (QListWidget* list : {FPage->ListBox30, FPage->ListBoxMS}) {
    SCOPED_TRACE(list->objectName().toStdString());
    // Row r of the list carries firstCode + r, so row 2 of ListBox30 must show 2002.
    const int firstCode = list == FPage->ListBox30 ? 2000 : 1010;
    // Qt keeps and frees the interface; the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTableInterface* table = accessible->tableInterface();
    ASSERT_NE(table, nullptr);

    ASSERT_TRUE(table->selectRow(2));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(ShownCode(list), QString::number(firstCode + 2));
    // Selecting a row has to replace the earlier selection, not add to it.
    EXPECT_EQ(list->selectedItems().size(), 1);

    // A line's own toggle action selects it as well.
    QAccessibleInterface* cell = table->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    QAccessibleActionInterface* actions = cell->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Row 2 is selected at this point, so toggling row 1 turns it on and must move the selection
    // there.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(ShownCode(list), QString::number(firstCode + 1));

    // Unselecting the only line leaves it selected, and shown.
    table->unselectRow(1);
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(ShownCode(list), QString::number(firstCode + 1));
  }
}

class PageNames : public TPagesTest {};

TEST_F(PageNames, EachPageIsNamedInTheLanguageShown) {
  TFrPrsnInf taxpayer(nullptr, &FDecl, false);
  TFrAdrs address(nullptr, &FDecl, false);
  TFrDoxod incomes(nullptr, &FDecl, false);
  const struct {
    TFrBase* Page;
    const char* Object;
    const char* Russian;
    const char* English;
  } pages[] = {
      {&taxpayer, "FrPrsnInf", "Сведения о налогоплательщике", "Taxpayer"},
      {&address, "FrAdrs", "Адрес и телефоны", "Address and telephones"},
      {&incomes, "FrDoxod", "Доходы", "Incomes"},
  };
  for (const auto& p : pages) {
    EXPECT_EQ(p.Page->objectName(), QString::fromLatin1(p.Object));
    // Asked for once and used across both switches, so the name has to follow the language without
    // a new interface.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(p.Page);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(p.Russian));
    p.Page->SwitchLanguage();
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(p.English));
    p.Page->SwitchLanguage();
    // The second switch must bring the first name back, this time read from the widget itself.
    EXPECT_EQ(p.Page->accessibleName(), QString::fromUtf8(p.Russian));
  }
}

}  // namespace
