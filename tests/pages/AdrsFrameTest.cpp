/*
 * Checks the address page against a declaration: values typed into its boxes, their length limits,
 * the choice of a region from a dialog and the switch of language. A new page shows what the
 * declaration holds, and what is typed goes back when StoreToDecl is called. Dialogs are answered
 * by a TDialogScript that is set up before the click that opens them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "PagesTestSupport.h"
#include "editors/MaskedEdit.h"
#include "editors/RusEdit.h"
#include "pages/AdrsFrame.h"

namespace {

using namespace pages_test;

class AddressPage : public TPagesTest {
protected:
  std::unique_ptr<TFrAdrs> Page(bool english = false) {
    // The page gets the address of the fixture's pointer, not the declaration itself.
    auto page = std::make_unique<TFrAdrs>(nullptr, &FDecl, english);
    page->resize(594, 390);
    return page;
  }
  // The order matters: the typed values in the first test are matched to the boxes by position.
  // City comes before district, and the home phone before the work phone, each as code and then
  // number.
  static std::vector<QLineEdit*> Boxes(const TFrAdrs& p) {
    return {p.EdZagrAdrs, p.EdPostInd, p.EdCodReg, p.EdGor, p.EdRay, p.EdPunkt, p.EdUl,
            p.EdDom,      p.EdKorp,    p.EdKv,     p.EdHPC, p.EdHPN, p.EdWPC,   p.EdWPN};
  }
  static QStringList Shown(const TFrAdrs& p) {
    QStringList s;
    for (QLineEdit* e : Boxes(p)) s << e->text();
    return s;
  }
};

TEST_F(AddressPage, StoredValuesComeBackInANewPage) {
  const QStringList typed = {QStringLiteral("Germany, 10115 Berlin"), "101000", "77", QStringLiteral("Москва"),
                             QStringLiteral("Центральный"), QStringLiteral("Зеленоград"), QStringLiteral("Тверская"),
                             "12/3", QStringLiteral("2А"), "34", "495", "1234567", "499", "7654321"};
  {
    // This page is gone before the next one is made, so the values compared at the end can only
    // come from the declaration.
    auto page = Page();
    const auto boxes = Boxes(*page);
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setText(typed[static_cast<qsizetype>(i)]);
    EXPECT_EQ(Shown(*page), typed);
    page->StoreToDecl();
  }
  const TPersonAddress& a = FDecl->Person.Address;
  EXPECT_EQ(a.City, Cp("Москва"));
  EXPECT_EQ(a.District, Cp("Центральный"));
  EXPECT_EQ(a.House, "12/3");
  // The home code is 495 and the work code 499, so a mix-up of the two phones would show here.
  EXPECT_EQ(FDecl->Person.WorkPhone.PhoneCode, "499");
  EXPECT_EQ(Shown(*Page()), typed);
}

TEST_F(AddressPage, BoxesTakeNoMoreThanTheirLength) {
  auto page = Page();
  const struct {
    QLineEdit* Box;
    int Length;
    QChar Char;
  } cases[] = {{page->EdZagrAdrs, 136, 'x'}, {page->EdRay, 33, u'д'}, {page->EdGor, 33, u'г'}, {page->EdPunkt, 26, u'п'},
               {page->EdUl, 28, u'у'},       {page->EdDom, 7, '1'},   {page->EdKorp, 8, '2'}};
  for (const auto& c : cases) {
    const std::string name = c.Box->objectName().toStdString();
    // Text of exactly the permitted length has to go in whole; only the character after it is
    // refused.
    c.Box->setText(QString(c.Length, c.Char));
    EXPECT_EQ(c.Box->text().size(), c.Length) << name;
    // One more typed character does not go in.
    c.Box->end(false);
    // The character travels as the text of the event, with no key code of its own. Sending the
    // event straight to the box means the page need not be shown or have the focus.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c.Char));
    QApplication::sendEvent(c.Box, &key);
    EXPECT_EQ(c.Box->text().size(), c.Length) << name;
  }
}

TEST_F(AddressPage, RegionPick) {
  auto page = Page();
  const struct {
    std::function<int(QDialog&)> Answer;
    const char* Before;
    const char* After;
  } cases[] = {
      {PickLine(76), "", "77"},   {PickLine(89), "", "99"},    {PickLine(0), "50", "01"},
      {Cancel(), "", ""},         {Cancel(), "50", "50"},      {OkWithoutSelection(), "50", "50"},
  };
  for (const auto& c : cases) {
    page->EdCodReg->setText(QString::fromLatin1(c.Before));
    TDialogScript script({c.Answer});
    page->CodRegBtClick();
    EXPECT_EQ(page->EdCodReg->text(), QString::fromLatin1(c.After)) << c.Before << " -> " << c.After;
  }
  page->StoreToDecl();
  // The last case leaves 50 in the box.
  EXPECT_EQ(FDecl->Person.Address.RegionCode, "50");
}

TEST_F(AddressPage, LanguageTablesBothWays) {
  // Each row holds the name of the label, its Russian text and its English text.
  const std::initializer_list<TLabelText> labels = {
      {"LbZagrAdrs", "Адрес жительства в стране, резидентом которой является декларант", "Address in your home country"},
      {"LbRFAdrs", "Адрес места жительства или ведения деятельности в Российской Федерации", "Home or work address in Russia"},
      {"LbPostInd", "Почтовый индекс", "ZIP code"},
      {"LbCodReg", "Код региона", "Area"},
      {"LbGor", "Город", "City"},
      {"LbRay", "Район", "District"},
      {"LbPunkt", "Населенный пункт (село, поселок и т.п.)", "Town"},
      {"LbUl", "Улица (проспект, переулок и т.д.)", "Street"},
      {"LbDom", "Номер дома", "House"},
      {"LbKorp", "Номер корпуса (строения, владения)", "Building"},
      {"LbKv", "Квартира", "Flat"},
      {"LbHP", "Код и номер домашнего телефона", "Home phone (with code)"},
      {"LbWP", "Код и номер служебного телефона", "Work phone (with code)"},
  };
  // Set before the pages are made, so that there is content which a language switch could damage.
  FDecl->Person.Address.City = Cp("Москва");
  FDecl->Person.Address.Flat = "12";
  for (bool startEnglish : {false, true}) {
    auto page = Page(startEnglish);
    const QStringList shown = Shown(*page);
    for (int step = 0; step < 3; ++step) {
      const bool en = page->LangEnglish;
      // Steps 0 and 2 are in the starting language and step 1 is in the other one. Starting in
      // English, step 1 gives true != true, which is Russian.
      EXPECT_EQ(en, startEnglish != (step % 2 == 1));
      ExpectLabels(*page, labels, en);
      EXPECT_EQ(Shown(*page), shown);
      page->SwitchLanguage();
    }
  }
}

}  // namespace
