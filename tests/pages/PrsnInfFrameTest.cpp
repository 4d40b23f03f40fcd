/*
 * Drives the taxpayer page through its widgets and checks both what it shows and what StoreToDecl
 * writes into the shared FDecl. Pages are built afresh over that one declaration, so a value
 * reaches the next page only after a store. Selection dialogs are answered by a TDialogScript,
 * which has to exist before the click that opens the dialog. Comparisons of a whole page go
 * through Shown, a snapshot of box texts and group choices.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "PagesTestSupport.h"
#include "editors/MaskedDocEdit.h"
#include "editors/MaskedEdit.h"
#include "editors/kvDEdit.h"
#include "pages/PrsnInfFrame.h"
#include "pages/RadioGroup.h"

namespace {

using namespace pages_test;

class TaxpayerPage : public TPagesTest {
protected:
  // The page is shown before it is returned: a child of an unshown window reports isVisible() as
  // false whatever its own state, which would make the check on EdND meaningless.
  std::unique_ptr<TFrPrsnInf> Page(bool english = false) {
    auto page = std::make_unique<TFrPrsnInf>(nullptr, &FDecl, english);
    page->resize(594, 390);
    page->show();
    return page;
  }
  // Every box's text and every group's choice, to compare two pages.
  static QStringList Shown(const TFrPrsnInf& p) {
    QStringList s;
    // The casts give the braced list a single element type, without which the loop does not
    // compile. The object name in front of each text lets a failed comparison say which box
    // differs.
    for (const QLineEdit* e : {(QLineEdit*)p.EdNumInsp, (QLineEdit*)p.EdPrilDoc, (QLineEdit*)p.EdINN, (QLineEdit*)p.EdFam,
                               (QLineEdit*)p.EdIm, (QLineEdit*)p.EdOtch, (QLineEdit*)p.Edit1, p.EdCodD, p.EdVD,
                               (QLineEdit*)p.EdSD, (QLineEdit*)p.EdND, (QLineEdit*)p.Edit2})
      s << e->objectName() + "=" + e->text();
    for (const TRadioGroup* g : {p.RadioGroup1, p.RadioGroup2, p.RadioGroup3})
      s << g->objectName() + "=" + QString::number(g->ItemIndex());
    return s;
  }
};

TEST_F(TaxpayerPage, NewDeclarationShowsEmptyBoxesAndFirstChoices) {
  auto page = Page();
  for (QLineEdit* e : {(QLineEdit*)page->EdINN, (QLineEdit*)page->EdFam, (QLineEdit*)page->EdNumInsp, page->EdVD})
    EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
  // A date box without a date still holds its mask, so it is compared with kEmptyMask and not with
  // an empty text.
  EXPECT_EQ(page->Edit1->text(), TkvDEdit::kEmptyMask);
  EXPECT_EQ(page->Edit2->text(), TkvDEdit::kEmptyMask);
  for (TRadioGroup* g : {page->RadioGroup1, page->RadioGroup2, page->RadioGroup3}) EXPECT_EQ(g->ItemIndex(), 0);
  // With no document type chosen the number box is closed; picking a type opens it.
  EXPECT_FALSE(page->EdSD->isEnabled());
  EXPECT_FALSE(page->EdND->isVisible());
  // The upper bound of the issue date is the day these tests take as today: 15.06.2004 is accepted
  // further down and 16.06.2004 refused.
  EXPECT_EQ(page->Edit2->maxDate(), QStringLiteral("15.06.2004"));
  EXPECT_EQ(page->Edit1->maxDate(), QStringLiteral("01.01.1989"));
}

TEST_F(TaxpayerPage, StoredValuesComeBackInANewPage) {
  {
    TDialogScript script({PickLine(13)});
    auto page = Page();
    page->EdNumInsp->setText("7701");
    page->EdPrilDoc->setText("12");
    page->EdINN->setText("500100732259");
    page->EdFam->setText(QStringLiteral("Иванов-Петров"));
    page->EdIm->setText(QStringLiteral("Пётр"));
    page->EdOtch->setText(QStringLiteral("Сергеевич"));
    page->Edit1->setText("15.03.1970");
    // The type is picked before the number is typed, because picking a type empties EdSD and sets
    // its mask.
    page->BtVDClick();
    page->EdSD->setText("45 03 123456");
    page->Edit2->setText("20.05.2002");
    page->RadioGroup1->SetItemIndex(3);
    page->RadioGroup2->SetItemIndex(1);
    page->RadioGroup3->SetItemIndex(1);
    page->StoreToDecl();
  }
  // Texts are held in the declaration as 1251 bytes, hence Cp around the expected literal.
  EXPECT_EQ(FDecl->Person.Info.Surname, Cp("Иванов-Петров"));
  EXPECT_EQ(FDecl->Person.Doc.DocCode, "21");
  EXPECT_EQ(FDecl->Person.Doc.DocName, Cp("Паспорт гражданина РФ"));
  EXPECT_EQ(FDecl->Person.Doc.DocSeriesNumber, "45 03 123456");
  EXPECT_EQ(FDecl->SubmitWay, 3);
  EXPECT_EQ(FDecl->Sex, 1);
  EXPECT_EQ(FDecl->AddressKind, 1);

  // A loaded page is stored again untouched and a third page compared with it, so a value altered
  // by either the loading or the storing shows up.
  auto first = Page();
  const QStringList shown = Shown(*first);
  first->StoreToDecl();
  EXPECT_EQ(Shown(*Page()), shown);
}

TEST_F(TaxpayerPage, DocumentTypePutsCodeNameAndMask) {
  // Gives the first case an old number that the pick has to clear. That case stores an empty
  // number, from which the later ones start.
  FDecl->Person.Doc.DocSeriesNumber = "old";
  const struct {
    int Position;
    const char* Code;
    // Compared whole: the name for code 01 ends in twelve spaces, and both the box and the
    // declaration must keep them.
    QString Name;
    TDocumentMaskEnum Mask;
  } cases[] = {
      {13, "21", QStringLiteral("Паспорт гражданина РФ"), edt99_},
      {0, "01", QStringLiteral("Паспорт гражданина СССР") + QString(12, ' '), edtR_BB},
      {8, "10", QStringLiteral("Иностранный паспорт"), edtNone1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    auto page = Page();
    page->activateWindow();
    // hasFocus() is true only in the active window, so the test waits for activation before it
    // picks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    TDialogScript script({PickLine(c.Position)});
    page->BtVDClick();
    EXPECT_EQ(page->EdCodD->text(), QString::fromLatin1(c.Code));
    EXPECT_EQ(page->EdVD->text(), c.Name);
    EXPECT_TRUE(page->EdSD->text().isEmpty());
    EXPECT_EQ(page->EdSD->EditType(), c.Mask);
    EXPECT_TRUE(page->EdSD->isEnabled());
    EXPECT_TRUE(page->EdSD->hasFocus());
    page->StoreToDecl();
    EXPECT_EQ(FDecl->Person.Doc.DocName, text1251::To1251(c.Name).value());
    EXPECT_EQ(FDecl->Person.Doc.DocSeriesNumber, "");
  }
}

TEST_F(TaxpayerPage, CancelOrNoSelectionChangesNothing) {
  FDecl->InspectionCode = "7701";
  FDecl->Person.Doc.DocCode = "21";
  FDecl->Person.Doc.DocName = Cp("Паспорт гражданина РФ");
  for (auto answer : {Cancel(), OkWithoutSelection()}) {
    auto page = Page();
    const QStringList before = Shown(*page);
    // One answer for each of the two clicks below, the document type first and then the tax
    // office.
    TDialogScript script({answer, answer});
    page->BtVDClick();
    page->ButNumInspClick();
    EXPECT_EQ(Shown(*page), before);
    // A known type loaded keeps its number box open.
    EXPECT_TRUE(page->EdSD->isEnabled());
  }
}

TEST_F(TaxpayerPage, TaxOfficeLineIsTrimmedAndCut) {
  // Lines of the fixture: "0100 ...", "   7701 ...   ", "", "770 ...", "7802Без...".
  const struct {
    int Line;
    const char* Code;
  } cases[] = {{1, "7701"}, {3, "770"}, {2, ""}, {4, "7802"}};
  auto page = Page();
  for (const auto& c : cases) {
    page->EdNumInsp->setText("1234");
    TDialogScript script({PickLine(c.Line)});
    page->ButNumInspClick();
    EXPECT_EQ(page->EdNumInsp->text(), QString::fromLatin1(c.Code)) << c.Line;
  }
}

TEST_F(TaxpayerPage, IssueDateBoundsFollowTheBirthDate) {
  auto page = Page();
  // Both bounds are inclusive: an issue date equal to the birth date passes and one a day earlier
  // fails, while 15.06.2004 passes and the next day fails. The order of the rows matters, since
  // the second relies on the valid birth date left by the first.
  const struct {
    const char* Birth;
    const char* Issue;
    bool IssueValid;
    bool BirthValid;
  } cases[] = {
      {"01.01.1989", "01.02.2003", true, true},
      {"02.01.1989", "01.02.2003", true, false},  // after its bound: the issue date keeps the last valid one
      {"15.03.1970", "14.03.1970", false, true},
      {"15.03.1970", "15.03.1970", true, true},
      {"15.03.1970", "16.06.2004", false, true},  // after today
      {"15.03.1970", "15.06.2004", true, true},
  };
  for (const auto& c : cases) {
    page->Edit1->setText(QString::fromLatin1(c.Birth));
    EXPECT_EQ(page->Edit1->IsCorr(), c.BirthValid) << c.Birth;
    // A new birth date re-judges the issue date already there.
    page->Edit2->setText(QString::fromLatin1(c.Issue));
    page->Edit1->setText(QString::fromLatin1(c.Birth));
    EXPECT_EQ(page->Edit2->IsCorr(), c.IssueValid) << c.Birth << " " << c.Issue;
  }
  // The birth date is still 15.03.1970 from the last row, so 10.10.1980 is valid. Moving the birth
  // date to 1985 must then invalidate it without Edit2 being touched.
  page->Edit2->setText("10.10.1980");
  ASSERT_TRUE(page->Edit2->IsCorr());
  page->Edit1->setText("01.01.1985");
  EXPECT_FALSE(page->Edit2->IsCorr()) << "a later birth date leaves the earlier issue date invalid";
}

TEST_F(TaxpayerPage, LanguageTablesBothWays) {
  const std::initializer_list<TLabelText> labels = {
      {"LbNumInsp", "В инспекцию ВИРН РФ", "Number of tax service"},
      {"LbPrilDoc", "Количество документов, подтверждающих расходы или их копий",
       "Number of documents (or copies) which confirm expenses"},
      {"LbINN", "ИНН", "INN"},
      {"LbFam", "Фамилия", "Surname"},
      {"LbIm", "Имя", "First name"},
      {"LbOtch", "Отчество", "Patronymic"},
      {"LbBirth", "Дата рождения", "Birthday"},
      {"LbVD", "Код и вид документа, удостоверяющего личность", "ID (identification card)"},
      {"LbSD", "Серия", "Series"},
      {"LbND", "Номер", "Number"},
      {"LbDateD", "Дата выдачи", "Date of ID Distribution"},
  };
  const struct {
    const char* Name;
    const char* Russian;
    const char* English;
    QStringList RussianItems, EnglishItems;
  } groups[] = {
      {"RadioGroup1", "Декларация предоставлена мной:", "This Declaration represent by:",
       {"Лично", "Через доверенное лицо", "По почте", "В электронном виде"}, {"Myself", "The agency of", "Post", "In file"}},
      {"RadioGroup2", "Пол", "Sex", {"Мужской", "Женский"}, {"Male", "Female"}},
      {"RadioGroup3", "По месту", "In the place of", {"Жительства", "Учета"}, {"Residence", "Registration"}},
  };
  // Choices other than the first, so that a language switch which refills the groups and loses the
  // selection is noticed.
  FDecl->Sex = 1;
  FDecl->SubmitWay = 2;
  FDecl->Person.Info.Surname = Cp("Иванов");
  for (bool startEnglish : {false, true}) {
    auto page = Page(startEnglish);
    const QStringList shown = Shown(*page);
    // Three rounds cover the starting language, the other one and the way back: a Russian start
    // gives en as false, true, false.
    for (int step = 0; step < 3; ++step) {
      const bool en = page->LangEnglish;
      EXPECT_EQ(en, startEnglish != (step % 2 == 1));
      ExpectLabels(*page, labels, en, {"LbSD", "LbND"});
      for (const auto& g : groups) {
        auto* group = page->findChild<TRadioGroup*>(QString::fromLatin1(g.Name));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QString::fromUtf8(en ? g.English : g.Russian));
        const QStringList& items = en ? g.EnglishItems : g.RussianItems;
        // An assertion, because the loop below indexes items by the group's own count.
        ASSERT_EQ(group->Count(), items.size());
        for (int i = 0; i < group->Count(); ++i) EXPECT_EQ(group->Button(i)->text(), items[i]);
      }
      EXPECT_EQ(page->Edit1->toolTip(), QStringLiteral("Корректная дата - черного цвета"));
      EXPECT_EQ(Shown(*page), shown);
      page->SwitchLanguage();
    }
  }
}

}  // namespace
