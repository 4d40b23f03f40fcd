// What a person types or opens is what the pages keep and show: amounts in
// whole-rouble boxes, values read from a file, ё in the address, a loaded
// identity document's number. Typed with key events, pasted through the
// clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "PagesTestSupport.h"
#include "editors/MaskedDocEdit.h"
#include "editors/MaskedEdit.h"
#include "editors/RusEdit.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"
#include "storage/DeclFile.h"

namespace {

using namespace pages_test;

// Types Latin text, digits and the few keys the cases need into the focused box.
void Keys(QWidget* box, const char* keys) {
  box->setFocus();
  for (const char* k = keys; *k; ++k) {
    switch (*k) {
      case '<': QTest::keyClick(box, Qt::Key_Left); break;
      case '>': QTest::keyClick(box, Qt::Key_Right); break;
      case '^': QTest::keyClick(box, Qt::Key_Home); break;
      case '$': QTest::keyClick(box, Qt::Key_End); break;
      case '~': QTest::keyClick(box, Qt::Key_Backspace); break;
      default: QTest::keyClicks(box, QString(QLatin1Char(*k)));
    }
  }
}

// Cyrillic text as a keyboard types it: keyClicks cannot.
void TypeText(QWidget* box, const QString& text) {
  box->setFocus();
  for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void Paste(QLineEdit* box, const QString& text) {
  QApplication::clipboard()->setText(text);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

struct TRoublesCase {
  const char* Name;
  const char* Keys;
  const char* Shown;
};

void PrintTo(const TRoublesCase& c, std::ostream* os) { *os << c.Name; }

class WholeRoubles : public TPagesTest, public ::testing::WithParamInterface<TRoublesCase> {};

// The three whole-rouble boxes: advance tax on the incomes page, tax
// withheld in both income dialogs.
TEST_P(WholeRoubles, KeysNeverMultiplyTheAmount) {
  const TRoublesCase& c = GetParam();
  TFrDoxod page(nullptr, &FDecl, false);
  TIncome_30 dialog30(nullptr, false);
  TIncome_MS dialogMS(nullptr, false);
  for (QWidget* w : {(QWidget*)&page, (QWidget*)&dialog30, (QWidget*)&dialogMS}) w->show();
  for (TMaskedEdit* box : {page.EdAv, dialog30.EdTaxDisc, dialogMS.EdTaxDisc}) {
    SCOPED_TRACE(box->window()->objectName().toStdString() + "." + box->objectName().toStdString());
    box->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
    box->clear();
    Keys(box, c.Keys);
    EXPECT_EQ(box->text(), QString::fromLatin1(c.Shown));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, WholeRoubles, ::testing::Values(
  TRoublesCase{"PointAndKopecks", "1000.50", "1000"},
  TRoublesCase{"OneDecimal", "45000.5", "45000"},
  TRoublesCase{"Comma", "45000,5", "45000"},
  TRoublesCase{"CaretMovedAwayAndBack", "12.5<>3", "123"},
  TRoublesCase{"DigitsTypedInFrontStillGoIn", "12.5^9", "912"},
  TRoublesCase{"BackspaceAfterRefusedPoint", "12.5~3", "13"}
), [](const auto& info) { return std::string(info.param.Name); });

class WholeRoubleBoxes : public TPagesTest {};

// The boxes say why they refuse: a tool tip, and in the dialogs a note beside
// the box, in the interface language; a refused point shows the tool tip.
TEST_F(WholeRoubleBoxes, SayWhyInBothLanguages) {
  for (bool en : {false, true}) {
    SCOPED_TRACE(en ? "en" : "ru");
    const QString note = en ? QStringLiteral("Whole roubles only") : QStringLiteral("Сумма в целых рублях");
    TFrDoxod page(nullptr, &FDecl, en);
    EXPECT_EQ(page.EdAv->toolTip(), note);
    EXPECT_EQ(page.EdAv->accessibleDescription(), note);
    TIncome_MS dialog(nullptr, en);
    EXPECT_EQ(dialog.EdTaxDisc->toolTip(), note);
    EXPECT_EQ(dialog.LbTaxDiscNote->text(), note);
    EXPECT_EQ(dialog.EdTaxRate->toolTip(),
              en ? QStringLiteral("Whole per cent only") : QStringLiteral("Ставка в целых процентах"));
    int refusals = 0;
    QObject::connect(dialog.EdTaxDisc, &TMaskedEdit::FractionRefused, [&] { ++refusals; });
    dialog.show();
    Keys(dialog.EdTaxDisc, "5.5");
    EXPECT_EQ(refusals, 2);
    // The page switched to the other language says it in that one.
    page.SwitchLanguage();
    EXPECT_EQ(page.EdAv->toolTip(), en ? QStringLiteral("Сумма в целых рублях") : QStringLiteral("Whole roubles only"));
  }
}

// A rate typed with a fraction is not taken as ten times the rate.
TEST_F(WholeRoubleBoxes, RateRefusesItsFraction) {
  TIncome_MS dialog(nullptr, false);
  dialog.show();
  Keys(dialog.EdTaxRate, "1.5");
  EXPECT_EQ(dialog.EdTaxRate->text(), "1");
}

class FileValues : public TPagesTest {};

// Values read from a file are shown as they are, stored back untouched, and
// a box edited after all follows its rules.
TEST_F(FileValues, ShownAsStored) {
  FDecl->AdvanceTax = Money::FromUnits(10005000);  // 1000.50
  TPercent& a = FDecl->Income30(FDecl->AddIncome30(Cp("Источник")));
  a.Code = 2000;
  a.Rate = Money::FromRoubles(30);
  a.Amount = Money::FromUnits(1000001234);        // 100000.1234
  a.TaxWithheld = Money::FromUnits(450005000);    // 45000.5
  TPercent& b = FDecl->IncomeSpecial(FDecl->AddIncomeSpecial(Cp("Особый")));
  b.Code = 1010;
  b.Rate = Money::FromUnits(125000);              // 12.5
  b.TaxWithheld = Money::FromUnits(450005000);
  const std::string before = SaveDeclarationToBytes(*FDecl);

  TFrDoxod page(nullptr, &FDecl, false);
  page.show();
  EXPECT_EQ(page.EdAv->text(), "1000.5");
  auto look = [](QStringList expected) {
    return [expected](QDialog& d) {
      auto& dialog = static_cast<TIncome_30&>(d);
      QStringList shown{dialog.EdIncome->text(), dialog.EdTaxDisc->text()};
      if (auto* ms = qobject_cast<TIncome_MS*>(&dialog)) shown << ms->EdTaxRate->text();
      EXPECT_EQ(shown, expected);
      dialog.BitBtn1->click();
      return dialog.result();
    };
  };
  {
    TDialogScript script({look({"100000.1234", "45000.5"})});
    page.FBChan30Click();
  }
  {
    TDialogScript script({look({"0", "45000.5", "12.5"})});
    page.FBChanMSClick();
  }
  page.StoreToDecl();
  EXPECT_EQ(SaveDeclarationToBytes(*FDecl), before);

  // The kopecks can be taken away from the end, never glued on: backspace
  // over the point alone is refused.
  page.EdAv->setFocus();
  QTest::keyClick(page.EdAv, Qt::Key_End);
  QTest::keyClick(page.EdAv, Qt::Key_Left);
  QTest::keyClick(page.EdAv, Qt::Key_Backspace);
  EXPECT_EQ(page.EdAv->text(), "1000.5");
  QTest::keyClick(page.EdAv, Qt::Key_End);
  QTest::keyClick(page.EdAv, Qt::Key_Backspace);
  QTest::keyClick(page.EdAv, Qt::Key_Backspace);
  EXPECT_EQ(page.EdAv->text(), "1000");
  page.StoreToDecl();
  EXPECT_EQ(FDecl->AdvanceTax, Money::FromRoubles(1000));
}

class LoadedDocument : public TPagesTest {};

struct TDocCase {
  const char* Code;
  const char* Stored;  // UTF-8
  TDocumentMaskEnum Mask;
};

// A declaration opened with a document type the list knows: the number box
// is open with that type's mask and the stored text, and one digit can be
// corrected without retyping the number.
TEST_F(LoadedDocument, NumberCanBeCorrected) {
  const TDocCase cases[] = {
      {"21", "45 03 123456", edt99_},
      {"01", "XIV-АБ 123456", edtR_BB},
      {"04", "АБ 123456", edtBB},
      {"10", "X 1", edtNone1},
  };
  for (const TDocCase& c : cases) {
    SCOPED_TRACE(c.Code);
    FDecl->Person.Doc.DocCode = c.Code;
    FDecl->Person.Doc.DocSeriesNumber = Cp(c.Stored);
    TFrPrsnInf page(nullptr, &FDecl, false);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_TRUE(page.EdSD->isEnabled());
    EXPECT_EQ(page.EdSD->EditType(), c.Mask);
    EXPECT_EQ(page.EdSD->text(), QString::fromUtf8(c.Stored));
    page.StoreToDecl();
    EXPECT_EQ(FDecl->Person.Doc.DocSeriesNumber, Cp(c.Stored));
    // The last digit corrected.
    page.EdSD->setFocus();
    QTest::keyClick(page.EdSD, Qt::Key_End);
    QTest::keyClick(page.EdSD, Qt::Key_Backspace);
    QTest::keyClicks(page.EdSD, "9");
    page.StoreToDecl();
    QString corrected = QString::fromUtf8(c.Stored);
    corrected.back() = QLatin1Char('9');
    EXPECT_EQ(FDecl->Person.Doc.DocSeriesNumber, Cp(corrected.toUtf8().constData()));
  }
}

// A code the list lacks leaves the box closed, showing what the file holds.
TEST_F(LoadedDocument, UnknownTypeStaysClosed) {
  for (const char* code : {"", "99", "2"}) {
    SCOPED_TRACE(code);
    FDecl->Person.Doc.DocCode = code;
    FDecl->Person.Doc.DocSeriesNumber = "12 345";
    TFrPrsnInf page(nullptr, &FDecl, false);
    EXPECT_FALSE(page.EdSD->isEnabled());
    EXPECT_EQ(page.EdSD->text(), "12 345");
  }
}

class YoInTheAddress : public TPagesTest {};

// ё and Ё are letters of the Russian address, typed or pasted, and reach the
// declaration as their 1251 bytes.
TEST_F(YoInTheAddress, TypedAndPastedKept) {
  TFrAdrs page(nullptr, &FDecl, false);
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  TypeText(page.EdGor, QStringLiteral("Орёл"));
  EXPECT_EQ(page.EdGor->text(), QStringLiteral("Орёл"));
  Paste(page.EdUl, QStringLiteral("Ёлочная"));
  EXPECT_EQ(page.EdUl->text(), QStringLiteral("Ёлочная"));
  page.StoreToDecl();
  EXPECT_EQ(FDecl->Person.Address.City, "\xCE\xF0\xB8\xEB");
  EXPECT_EQ(FDecl->Person.Address.Street, Cp("Ёлочная"));
  EXPECT_EQ(static_cast<unsigned char>(FDecl->Person.Address.Street[0]), 0xA8);
}

}  // namespace
