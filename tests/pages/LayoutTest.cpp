// The pages within the main window's smallest page area, and the dialogs,
// as a person sees them: no label cut or covered, no box on another, nothing
// past the edge, and the keyboard's Tab going the way the eye reads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include "PagesTestSupport.h"
#include "editors/MaskedEdit.h"
#include "editors/kvDEdit.h"
#include "pages/AdrsFrame.h"
#include "pages/CodInspForm.h"
#include "pages/CodRegForm.h"
#include "pages/DocTypeForm.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "pages/DoxodTypeForm.h"
#include "pages/PrsnInfFrame.h"
#include "pages/RadioGroup.h"

namespace {

using namespace pages_test;

// The main window at its minimum of 637 x 473, less its menu bar, its tool
// bar of 55 and its page column of 43.
const QSize kPageArea(594, 390);

void Example(TDeclClass& d) {
  d.Person.Info = {Cp("Константинопольский"), Cp("Александр"), Cp("Вячеславович"), "500100732259", "15.03.1970"};
  d.Person.Doc = {"11", Cp("Свидетельство о регистрации ходатайства иммигранта о признании его беженцем"),
                  "45 03 123456", "", "20.05.2002"};
  d.Person.Address.ForeignAddress = std::string(136, 'W');
  d.Person.Address.City = std::string(33, '\xc6');
  for (int i = 0; i < 3; ++i) {
    TPercent& e = d.Income30(d.AddIncome30(std::string(60, 'W')));
    e.Amount = Money::FromUnits(9999999999990000LL);
    e.TaxableAmount = e.Amount;
    e.TaxWithheld = e.Amount;
    e.Code = 9999;
    TPercent& s = d.IncomeSpecial(d.AddIncomeSpecial());
    s = e;
    s.Rate = Money::FromRoubles(99);
  }
  d.AdvanceTax = Money::FromRoubles(999999999999);
  d.ExpectedIncome = Money::FromUnits(9999999999999900LL);
}

// Figures of seven digits, as many a person has: the summary at the foot of
// the incomes page shows every one of them.
void Typical(TDeclClass& d) {
  TPercent& e = d.Income30(d.AddIncome30(Cp("ООО «Ромашка»")));
  e.Code = 2000;
  e.Rate = Money::FromRoubles(30);
  e.Amount = Money::FromUnits(12345678900LL);
  e.TaxableAmount = e.Amount;
  e.TaxWithheld = Money::FromRoubles(370370);
  TPercent& s = d.IncomeSpecial(d.AddIncomeSpecial(Cp("Zeller Werke AG")));
  s.Code = 1010;
  s.Rate = Money::FromRoubles(10);
  s.Amount = Money::FromRoubles(2500000);
  s.TaxableAmount = s.Amount;
  s.TaxWithheld = Money::FromRoubles(250000);
  d.AdvanceTax = Money::FromRoubles(15000);
}

// Picks out what a person reads or works with. Group boxes and plain containers give false, so
// Faults checks the controls inside them but not the containers themselves. Subclasses count too,
// so a radio button passes as a QAbstractButton.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QAbstractItemView*>(w);
}

// Everything wrong with how a window's controls sit, one line each.
QStringList Faults(QWidget* window) {
  QStringList faults;
  // Window coordinates start at 0, 0, so each control is mapped to the window before it is
  // compared with this rectangle or with another control.
  const QRect whole(QPoint(0, 0), window->size());
  std::vector<std::pair<QWidget*, QRect>> controls;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // The search goes through all levels of children. Hidden controls take no room and would give
    // false overlaps, so they are left out.
    if (!w->isVisibleTo(window) || !IsControl(w)) continue;
    // Scroll bars and the inner parts of lists and group boxes are theirs.
    if (w->parentWidget() && qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget())) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!whole.contains(r)) faults << name + " goes past the window's edge";
    // A child can lie inside the window and still stick out of its own parent, which clips it.
    // geometry() is relative to the parent, so it is compared with the parent's size and not with
    // the mapped rectangle.
    if (w->parentWidget() && !QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry()))
      faults << name + " is cut by " + w->parentWidget()->objectName();
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
      // The size hint of a wrapped label is only one possible shape, so its height is asked for at
      // the width it really has. An unwrapped label needs its full hint: one of 80x16 with a hint
      // of 95x16 is reported as "is cut: 80x16 for 95x16".
      const QSize need = l->wordWrap() ? QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width())) : l->sizeHint();
      if (l->width() < need.width() || l->height() < need.height())
        faults << name + QStringLiteral(" is cut: %1x%2 for %3x%4").arg(l->width()).arg(l->height()).arg(need.width()).arg(need.height());
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
      // The caption and, for a radio button, its circle.
      const int indicator = qobject_cast<QRadioButton*>(b) ? b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + 4 : 4;
      // With a caption 60 pixels wide, a push button needs at least 64; a radio button whose
      // circle is 13 wide needs 60 + 13 + 4 = 77.
      if (b->width() < b->fontMetrics().horizontalAdvance(b->text()) + indicator) faults << name + " is cut";
    }
    controls.emplace_back(w, r);
  }
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      // Starting j after i compares each pair once and never a control with itself. A control
      // inside another lies on it by design, so such pairs are passed over. Boxes that only touch
      // are no overlap: one at x 10 and 20 wide ends at pixel 29, and the next may start at 30.
      auto [a, ra] = controls[i];
      auto [b, rb] = controls[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (ra.intersects(rb)) faults << a->objectName() + " overlaps " + b->objectName();
    }
  return faults;
}

class Layout : public TPagesTest {};

TEST_F(Layout, PagesFitTheSmallestWindow) {
  for (auto fill : {Example, Typical})
  for (bool english : {false, true}) {
    TDeclClass decl;
    fill(decl);
    FDecl = &decl;
    std::vector<std::unique_ptr<TFrBase>> pages;
    pages.push_back(std::make_unique<TFrPrsnInf>(nullptr, &FDecl, english));
    pages.push_back(std::make_unique<TFrAdrs>(nullptr, &FDecl, english));
    pages.push_back(std::make_unique<TFrDoxod>(nullptr, &FDecl, english));
    for (auto& page : pages) {
      SCOPED_TRACE(page->objectName().toStdString() + (english ? " en" : " ru"));
      const QSize need = page->minimumSizeHint();
      EXPECT_LE(need.width(), kPageArea.width());
      EXPECT_LE(need.height(), kPageArea.height());
      page->resize(kPageArea);
      page->show();
      QApplication::processEvents();
      EXPECT_EQ(Faults(page.get()), QStringList());
      // Switched to the other language, it still fits.
      page->SwitchLanguage();
      QApplication::processEvents();
      EXPECT_EQ(Faults(page.get()), QStringList());
    }
    FDecl = &FDeclObject;
  }
}

// Unlike the pages, the dialogs are judged at the size they open with. Only the two income dialogs
// take a language; the other four are built the same way in both rounds.
TEST_F(Layout, DialogsShowAllTheyHold) {
  for (bool english : {false, true}) {
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TIncome_30>(nullptr, english));
    dialogs.push_back(std::make_unique<TIncome_MS>(nullptr, english));
    dialogs.push_back(std::make_unique<TCodRegFrm>());
    dialogs.push_back(std::make_unique<TDocTypeFrm>());
    dialogs.push_back(std::make_unique<TCodInspFrm>());
    dialogs.push_back(std::make_unique<TDoxodTypeFrm>());
    for (auto& d : dialogs) {
      SCOPED_TRACE(d->objectName().toStdString());
      d->show();
      QApplication::processEvents();
      EXPECT_EQ(Faults(d.get()), QStringList());
      d->hide();
    }
  }
}

// The widgets Tab visits, in order, from the first one on.
QStringList TabWalk(QWidget* window, QWidget* first, int steps) {
  // Keyboard focus belongs to the active window, so the walk waits for activation before it sets
  // the focus; without it focusWidget() could be null.
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  first->setFocus(Qt::TabFocusReason);
  QStringList walk;
  // The name is noted before Tab is pressed, so the walk starts with the first widget, and 3 steps
  // give 3 names. Where the last press leads is not recorded.
  for (int i = 0; i < steps; ++i) {
    QWidget* now = QApplication::focusWidget();
    walk << (now ? now->objectName() : QStringLiteral("(none)"));
    QTest::keyClick(now ? now : window, Qt::Key_Tab);
  }
  return walk;
}

TEST_F(Layout, TabGoesTheWayTheEyeReads) {
  FDecl->SubmitWay = 2;
  {
    TFrAdrs page(nullptr, &FDecl, false);
    // There are 15 stops and 16 steps: the last name is the first again, which shows that the
    // circle closes.
    EXPECT_EQ(TabWalk(&page, page.EdZagrAdrs, 16),
              (QStringList{"EdZagrAdrs", "EdPostInd", "EdCodReg", "CodRegBt", "EdGor", "EdRay", "EdPunkt", "EdUl", "EdDom",
                           "EdKorp", "EdKv", "EdHPC", "EdHPN", "EdWPC", "EdWPN", "EdZagrAdrs"}));
  }
  {
    TFrPrsnInf page(nullptr, &FDecl, false);
    // A radio group is one stop, at its checked item; the boxes that only show are skipped.
    EXPECT_EQ(TabWalk(&page, page.EdNumInsp, 14),
              (QStringList{"EdNumInsp", "ButNumInsp", "EdPrilDoc", "RadioGroup3_0", "EdINN", "EdFam", "EdIm", "EdOtch",
                           "Edit1", "RadioGroup2_0", "RadioGroup1_2", "BtVD", "Edit2", "EdNumInsp"}));
    // Inside a group the arrows move the choice.
    page.RadioGroup1->Button(2)->setFocus();
    // The key must move both the check mark and the focus. The walk after it shows that the
    // group's Tab stop has moved along, from RadioGroup1_2 to RadioGroup1_3.
    QTest::keyClick(page.RadioGroup1->Button(2), Qt::Key_Down);
    EXPECT_EQ(page.RadioGroup1->ItemIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), page.RadioGroup1->Button(3));
    EXPECT_EQ(TabWalk(&page, page.Edit1, 3), (QStringList{"Edit1", "RadioGroup2_0", "RadioGroup1_3"}));
  }
  {
    TIncome_30 dialog(nullptr, false);
    EXPECT_EQ(TabWalk(&dialog, dialog.EdSourse, 7),
              (QStringList{"EdSourse", "CodIncBt", "EdIncome", "EdTaxDisc", "edObl", "BitBtn1", "BitBtn2"}));
  }
  {
    TIncome_MS dialog(nullptr, false);
    // The same order as in the dialog before, with EdTaxRate as one more stop ahead of the income.
    EXPECT_EQ(TabWalk(&dialog, dialog.EdSourse, 8),
              (QStringList{"EdSourse", "CodIncBt", "EdTaxRate", "EdIncome", "EdTaxDisc", "edObl", "BitBtn1", "BitBtn2"}));
  }
}

// A check finding leads to its box by name: such boxes take the focus.
TEST_F(Layout, FindingsReachTheirBoxByName) {
  TFrPrsnInf taxpayer(nullptr, &FDecl, false);
  TFrAdrs address(nullptr, &FDecl, false);
  for (QWidget* page : {(QWidget*)&taxpayer, (QWidget*)&address})
    for (const char* name : {"EdFam", "EdIm", "EdINN", "Edit1", "Edit2", "BtVD", "EdZagrAdrs", "EdPostInd"}) {
      auto* w = page->findChild<QWidget*>(QString::fromLatin1(name));
      // One list of names serves both pages, so a page passes over the names it does not have.
      if (!w) continue;
      EXPECT_TRUE(w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) << name;
    }
  // These two need only be found by name; they are not stops in the Tab walk of this page.
  EXPECT_NE(taxpayer.findChild<QWidget*>(QStringLiteral("EdVD")), nullptr);
  EXPECT_NE(taxpayer.findChild<QWidget*>(QStringLiteral("EdSD")), nullptr);
}

}  // namespace
