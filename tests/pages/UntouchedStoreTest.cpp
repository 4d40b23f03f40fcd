// A page opened over a declaration and stored without an edit gives the
// declaration's own bytes back, whatever a file from elsewhere holds: the
// unsaved-changes question compares exactly these bytes.
#include <gtest/gtest.h>

#include <memory>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "PagesTestSupport.h"
#include "editors/MaskedEdit.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"
#include "pages/RadioGroup.h"
#include "storage/DeclFile.h"

namespace {

using namespace pages_test;

void Typical(TDeclClass& d) {
  d.Person.Info = {Cp("Иванов"), Cp("Пётр"), Cp("Сергеевич"), "500100732259", "15.03.1970"};
  d.Person.Doc = {"21", Cp("Паспорт гражданина РФ"), "45 03 123456", "", "20.05.2002"};
  d.Person.Address = {"Berlin", "101000", "77", "", Cp("Москва"), "", Cp("Тверская"), "12", "", "34"};
  d.Person.HomePhone = {"495", "1234567"};
  d.InspectionCode = "7701";
  d.SubmitWay = 3;
  d.Sex = 1;
  d.AdvanceTax = Money::FromRoubles(1500);
  d.ExpectedIncome = Money::FromUnits(2500005000);
  TPercent& e = d.Income30(d.AddIncome30(Cp("ООО «Ромашка»")));
  e.Code = 2000;
  e.Rate = Money::FromRoubles(30);
  e.Amount = Money::FromUnits(10005000);
}

// What no box of the pages can show as it is.
void Awkward(TDeclClass& d) {
  TPerson& p = d.Person;
  p.Info.Surname = Cp("Иванов2");                  // a digit in a letters-only box
  p.Info.FirstName = std::string(40, '\xcf');      // longer than the box takes
  p.Info.Patronymic = "  a\r\nb\tc  ";             // breaks and a tab a box drops
  p.Info.INN = "12345678901234";                   // 14 digits in a 12-digit box
  p.Info.BirthDate = "31.02.2000";
  p.Doc.DocCode = "9";
  p.Doc.DocName = std::string(150, 'N') + "   ";
  p.Doc.DocSeriesNumber = std::string(25, '1');
  p.Doc.DocNumber = "N 5";
  p.Doc.DocIssueDate = "1.1.1990";
  p.Address.ForeignAddress = std::string(200, 'x') + "\x98";
  p.Address.PostIndex = "1234567";
  p.Address.RegionCode = "7a";
  p.Address.District = "Moscow";                   // Latin letters: the box clears itself
  p.Address.City = std::string(40, '\xe3');
  p.Address.Settlement = Cp("ул.");
  p.Address.Street = std::string(30, '\xf3');
  p.Address.House = "12345678";
  p.Address.Building = "";
  p.Address.Flat = "12a";
  p.HomePhone = {"123456", "12345678"};
  p.WorkPhone = {" 1", "-5"};
  d.InspectionCode = "77011";
  d.ExpenseDocSheets = "abc";
  d.SubmitWay = 7;
  d.Sex = 5;
  d.AddressKind = 65535;
  d.AdvanceTax = Money::FromUnits(1005000);         // kopecks in a whole-rouble box
  d.ExpectedIncome = Money::FromUnits(12345678901234567LL);  // 13 whole digits, four decimals

  TPercent& a = d.Income30(d.AddIncome30(std::string(70, 'S')));  // longer than the dialog's box
  a.Code = 123456;
  a.Rate = Money::FromRoubles(30);
  a.Amount = Money::FromUnits(2501234);             // 250.1234
  a.TaxWithheld = Money::FromUnits(3005000);        // 300.50 in a whole-rouble box
  a.TaxableAmount = Money::FromRoubles(99999999999999);
  TPercent& b = d.IncomeSpecial(d.AddIncomeSpecial("  \x98 AG"));
  b.Code = -1;
  b.Rate = Money::FromUnits(125000);                // 12.5 in a whole-percent box
  b.Amount = Money::FromRoubles(-100);
  TPercent& c = d.IncomeSpecial(d.AddIncomeSpecial("   "));
  c.Rate = Money::FromRoubles(150);
}

class UntouchedPage : public TPagesTest {};

TEST_F(UntouchedPage, StoresTheDeclarationsOwnBytes) {
  const struct {
    const char* Name;
    void (*Build)(TDeclClass&);
  } cases[] = {{"new", [](TDeclClass&) {}}, {"typical", Typical}, {"awkward", Awkward}};
  for (const auto& c : cases) {
    for (bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (english ? " en" : " ru"));
      TDeclClass decl;
      c.Build(decl);
      TDeclClass* ref = &decl;
      const std::string before = SaveDeclarationToBytes(decl);
      TFrPrsnInf taxpayer(nullptr, &ref, english);
      taxpayer.SwitchLanguage();
      EXPECT_FALSE(taxpayer.HasEdits());
      taxpayer.StoreToDecl();
      TFrAdrs address(nullptr, &ref, english);
      EXPECT_FALSE(address.HasEdits());
      address.StoreToDecl();
      TFrDoxod incomes(nullptr, &ref, english);
      EXPECT_FALSE(incomes.HasEdits());
      incomes.StoreToDecl();
      EXPECT_EQ(SaveDeclarationToBytes(decl), before);
    }
  }
}

// The quick test of the unsaved-changes mark: a page has edits exactly when
// storing it would change the declaration.
TEST_F(UntouchedPage, HasEditsExactlyWhenStoringWouldChangeTheDeclaration) {
  const struct {
    const char* Page;
    const char* Box;
    QString Typed;
  } cases[] = {{"taxpayer", "EdFam", QStringLiteral("Петров")},
               {"address", "EdGor", QStringLiteral("Тверь")},
               {"incomes", "EdAv", QStringLiteral("250")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Page);
    TDeclClass decl;
    Typical(decl);
    TDeclClass* ref = &decl;
    std::unique_ptr<TFrBase> page;
    if (std::string(c.Page) == "taxpayer") page = std::make_unique<TFrPrsnInf>(nullptr, &ref, false);
    if (std::string(c.Page) == "address") page = std::make_unique<TFrAdrs>(nullptr, &ref, false);
    if (std::string(c.Page) == "incomes") page = std::make_unique<TFrDoxod>(nullptr, &ref, false);
    auto* box = page->findChild<QLineEdit*>(QString::fromLatin1(c.Box));
    ASSERT_NE(box, nullptr);
    const QString original = box->text();
    const std::string before = SaveDeclarationToBytes(decl);
    box->setText(c.Typed);
    ASSERT_EQ(box->text(), c.Typed);
    EXPECT_TRUE(page->HasEdits());
    box->setText(original);
    EXPECT_FALSE(page->HasEdits()) << "typed back";
    box->setText(c.Typed);
    page->StoreToDecl();
    EXPECT_NE(SaveDeclarationToBytes(decl), before);
    EXPECT_FALSE(page->HasEdits()) << "stored";
    box->setText(original);
    EXPECT_TRUE(page->HasEdits()) << "the declaration holds the typed value now";
    page->StoreToDecl();
    EXPECT_EQ(SaveDeclarationToBytes(decl), before);
  }
}

TEST_F(UntouchedPage, AChoicePastTheLastItemShowsTheLastAndChangesOnlyWhenPicked) {
  FDecl->SubmitWay = 7;
  FDecl->Sex = 5;
  TFrPrsnInf page(nullptr, &FDecl, false);
  EXPECT_EQ(page.RadioGroup1->ItemIndex(), 3);
  EXPECT_EQ(page.RadioGroup2->ItemIndex(), 1);
  page.RadioGroup2->SetItemIndex(0);
  page.StoreToDecl();
  EXPECT_EQ(FDecl->SubmitWay, 7);
  EXPECT_EQ(FDecl->Sex, 0);
}

TEST_F(UntouchedPage, AnEditedBoxStoresWhatItShows) {
  Awkward(*FDecl);
  TFrPrsnInf taxpayer(nullptr, &FDecl, false);
  taxpayer.EdFam->setText(QStringLiteral("Петров"));
  taxpayer.EdINN->clear();
  taxpayer.StoreToDecl();
  TFrDoxod incomes(nullptr, &FDecl, false);
  incomes.EdAv->setText("200");
  incomes.StoreToDecl();
  EXPECT_EQ(FDecl->Person.Info.Surname, Cp("Петров"));
  EXPECT_EQ(FDecl->Person.Info.INN, "");
  EXPECT_EQ(FDecl->Person.Info.FirstName, std::string(40, '\xcf'));
  EXPECT_EQ(FDecl->AdvanceTax, Money::FromRoubles(200));
  EXPECT_EQ(FDecl->ExpectedIncome, Money::FromUnits(12345678901234567LL));
}

// OK in the change dialog without an edit leaves the entry as it was, also
// where the dialog's boxes cannot show its values; an edited box changes its
// own field only.
TEST_F(UntouchedPage, ChangeDialogKeepsWhatWasNotEdited) {
  Awkward(*FDecl);
  TFrDoxod page(nullptr, &FDecl, false);
  const std::string before = SaveDeclarationToBytes(*FDecl);
  auto ok = [](QDialog& d) {
    static_cast<TIncome_30&>(d).BitBtn1->click();
    return d.result();
  };
  page.ListBoxMS->setCurrentRow(0);
  {
    TDialogScript script({ok});
    page.FBChanMSClick();
  }
  // A name of blanks from the file: OK asks for a name, and the user cancels.
  page.ListBoxMS->setCurrentRow(1);
  {
    TDialogScript script({ok, AcknowledgeMessage()});
    page.FBChanMSClick();
    EXPECT_EQ(script.Messages().size(), 1u);
  }
  {
    TDialogScript script({ok});
    page.FBChan30Click();
  }
  EXPECT_EQ(SaveDeclarationToBytes(*FDecl), before);
  {
    TDialogScript script({[](QDialog& d) {
      auto& dialog = static_cast<TIncome_30&>(d);
      EXPECT_EQ(dialog.EdIncome->text(), "250.1234");
      EXPECT_EQ(dialog.EdTaxDisc->text(), "300.5");
      dialog.EdIncome->setText("5");
      dialog.BitBtn1->click();
      return dialog.result();
    }});
    page.FBChan30Click();
  }
  const TPercent& a = FDecl->Income30(0);
  EXPECT_EQ(a.Amount, Money::FromRoubles(5));
  EXPECT_EQ(a.TaxWithheld, Money::FromUnits(3005000));
  EXPECT_EQ(a.Code, 123456);
  EXPECT_EQ(FDecl->Incomes30.SourceName(0), std::string(70, 'S'));
  EXPECT_EQ(a.TaxableAmount, Money::FromRoubles(99999999999999));
}

// The boxes that show the selected entry show it exactly.
TEST_F(UntouchedPage, DetailBoxesShowTheExactValues) {
  Awkward(*FDecl);
  TFrDoxod page(nullptr, &FDecl, false);
  EXPECT_EQ(page.EdIncome->text(), "250.1234");
  EXPECT_EQ(page.EdTaxDisc->text(), "300.5");
  EXPECT_EQ(page.EdCodInc->text(), "123456");
  EXPECT_EQ(page.edObl->text(), "99999999999999");
  EXPECT_EQ(page.EdSecondTaxRate->text(), "12.5");
  EXPECT_EQ(page.EdCodSecondInc->text(), "-1");
  EXPECT_EQ(page.EdSecondIncome->text(), "-100");
  EXPECT_EQ(page.EdAv->text(), "100.5");
}

}  // namespace
