/*
 * Drives the four pick lists as a user would, by keyboard and mouse, and checks the texts they
 * offer and the rules that cut codes and names out of a line. The form tests run on the shared
 * fixture, because tax offices and income codes are read from files it copies into a temporary
 * data folder. The region and document type lines and the cutting functions need no such folder
 * and are tested without it. What ties the parts together is the line itself: a form gives back a
 * whole line, and the cutting functions take the code or name from it.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "PagesTestSupport.h"
#include "pages/CodInspForm.h"
#include "pages/CodRegForm.h"
#include "pages/DocTypeForm.h"
#include "pages/DoxodTypeForm.h"
#include "pages/ReferenceLists.h"

namespace {

using namespace pages_test;

class PickForms : public TPagesTest {
protected:
  // Builds new forms at each call, so no selection carries over between tests. The order is part
  // of the contract: ShareOnePattern and DoubleClickChoosesTheLine count through the forms to know
  // which one they hold.
  std::vector<std::unique_ptr<TPickForm>> AllForms() {
    std::vector<std::unique_ptr<TPickForm>> forms;
    forms.push_back(std::make_unique<TCodRegFrm>());
    forms.push_back(std::make_unique<TDocTypeFrm>());
    forms.push_back(std::make_unique<TCodInspFrm>());
    forms.push_back(std::make_unique<TDoxodTypeFrm>());
    return forms;
  }
};

TEST_F(PickForms, ShareOnePattern) {
  // In the order of AllForms: regions, document types, tax offices, income codes. The last two
  // numbers depend on the fixture's files and change with them.
  const int lines[] = {90, 18, 5, 3};
  int k = 0;
  for (auto& form : AllForms()) {
    SCOPED_TRACE(form->metaObject()->className());
    EXPECT_TRUE(form->windowTitle().isEmpty());
    EXPECT_EQ(form->LineCount(), lines[k++]);
    EXPECT_FALSE(form->SelectedLine().has_value());
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    auto* cancel = form->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->isDefault());

    // Escape cancels, Enter is OK; showing the list selects nothing.
    form->show();
    // Focus and paint events may arrive only here, and a list could take its first line as
    // selected on gaining focus, so the selection is checked once more afterwards.
    QApplication::processEvents();
    EXPECT_FALSE(form->SelectedLine().has_value());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    // The same form is shown again after Escape. Its result was Rejected until now, so Accepted
    // below can only come from Enter.
    form->show();
    form->SelectLine(1);
    // Sent to whatever has the focus, as a real key press would be; the form itself stands in when
    // nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
  }
}

// A double click on a line chooses it, as Enter does, in every pick list.
// The events are those a mouse sends: a click, then a press that the window
// follows with the double click, and the release.
TEST_F(PickForms, DoubleClickChoosesTheLine) {
  int k = 0;
  for (auto& form : AllForms()) {
    SCOPED_TRACE(form->metaObject()->className());
    form->show();
    QApplication::processEvents();
    // The common base class finds the list whether the form uses a list widget or a tree widget.
    auto* list = form->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    // The third form is the tax offices. Its row 1 holds an office, while row 2 is the blank line
    // that TaxOfficesShowBlankLines expects.
    const int row = k++ == 2 ? 1 : 2;  // the tax offices' fixture has few lines
    // The rectangle is in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the list.
    const QRect line = list->visualRect(list->model()->index(row, 0));
    QWidget* viewport = list->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, line.center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, line.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, line.center());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    // The choice must still be there after the form has closed.
    ASSERT_TRUE(form->SelectedLine().has_value());
    EXPECT_EQ(*form->SelectedLine(), list->model()->index(row, 0).data().toString());
  }
}

// A double click beside the lines chooses nothing.
TEST_F(PickForms, DoubleClickBelowTheLinesChoosesNothing) {
  TCodInspFrm form;
  form.show();
  QApplication::processEvents();
  QListWidget* list = form.findChild<QListWidget*>();
  const QPoint below(10, list->viewport()->height() - 3);
  // Guards the test's premise: if the list ever had enough lines to reach its foot, the clicks
  // would land on one and prove nothing.
  ASSERT_EQ(list->itemAt(below), nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, below);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, below);
  EXPECT_TRUE(form.isVisible());
}

TEST(ReferenceLists, RegionLinesAreCodeSixBlanksAndName) {
  const QStringList& lines = reference_lists::RegionLines();
  ASSERT_EQ(lines.size(), 90);
  // Position i holds code i + 1 padded to two digits, so 0 gives "01" and 88 gives "89". The last
  // position breaks the run with code 99.
  for (int i = 0; i < 89; ++i)
    EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1      ").arg(i + 1, 2, 10, QLatin1Char('0')))) << i;
  EXPECT_EQ(lines[89], QStringLiteral("99      Город и космодром Байконур"));
  // The names as they are spelt, without the stray comma and the slips.
  for (const char* expected : {"05      Республика Дагестан", "07      Кабардино - Балкарская Республика",
                               "13      Республика Мордовия", "20      Чеченская Республика",
                               "82      Корякский автономный округ", "78      г. Санкт - Петербург"})
    EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
}

TEST(ReferenceLists, DocTypeLinesKeepTheirTrailingBlanks) {
  const QStringList& lines = reference_lists::DocTypeLines();
  ASSERT_EQ(lines.size(), 18);
  const struct {
    int Position;
    const char* Code;
    const char* Name;
    // Blanks that follow the name in the line. DocNameOf has to keep them, so a trimmed name
    // fails.
    int Blanks;
  } cases[] = {
      {0, "01", "Паспорт гражданина СССР", 12}, {1, "02", "Загранпаспорт гражданина СССР", 1},
      {4, "05", "Справка об освобождении из места лишения свободы", 1},
      {5, "06", "Паспорт Минморфлота", 1}, {6, "07", "Военный билет (матроса, сержанта, старшины)", 1},
      {9, "11", "Свидетельство о регистрации ходатайства иммигранта о признании его беженцем", 0},
      {13, "21", "Паспорт гражданина РФ", 0}, {17, "91", "Иные документы, выдаваемые органами МВД", 0},
  };
  for (const auto& c : cases) {
    const QString line = lines[c.Position];
    EXPECT_EQ(reference_lists::DocCodeOf(line), QString::fromLatin1(c.Code));
    // A line is a code of two characters, ten blanks, and the name from the thirteenth character
    // on.
    EXPECT_EQ(line.mid(2, 10), QString(10, QLatin1Char(' ')));
    EXPECT_EQ(reference_lists::DocNameOf(line), QString::fromUtf8(c.Name) + QString(c.Blanks, QLatin1Char(' ')));
  }
  // The mask is looked up by position in the list, not by code: position 13 is the line with code
  // 21, position 0 the one with 01.
  EXPECT_EQ(reference_lists::DocMaskAt(13), edt99_);
  EXPECT_EQ(reference_lists::DocMaskAt(0), edtR_BB);
}

TEST(ReferenceLists, CuttingRules) {
  using namespace reference_lists;
  const struct {
    // Each row names the function it tests, so one loop serves them all.
    QString (*Cut)(const QString&);
    const char* Line;
    const char* Code;
  } cases[] = {
      {RegionCodeOf, "77      г. Москва", "77"},
      {RegionCodeOf, "7 x", "7"},
      {RegionCodeOf, "", ""},
      {TaxOfficeCodeOf, "   7701 Инспекция", "7701"},
      {TaxOfficeCodeOf, "770 Инспекция", "770"},
      {TaxOfficeCodeOf, "\t7701\t", "7701"},
      {TaxOfficeCodeOf, "", ""},
      {IncomeCodeOf, "1010                       Дивиденды", "1010"},
      {IncomeCodeOf, "10", "10"},
      {DocNameOf, "21          ", ""},
  };
  // A code shorter than usual comes back as it is, neither padded nor refused: "770 Инспекция"
  // gives "770". Blanks and tabs before a tax office code are skipped, and an empty line gives an
  // empty code.
  for (const auto& c : cases) EXPECT_EQ(c.Cut(QString::fromUtf8(c.Line)), QString::fromUtf8(c.Code)) << c.Line;
  // The name is cut at 100 characters.
  EXPECT_EQ(DocNameOf(QStringLiteral("91          ") + QString(150, QLatin1Char('x'))).size(), 100);
}

TEST_F(PickForms, IncomeCodesUnderTheirHeader) {
  TDoxodTypeFrm form;
  // Code and name share a single column and are set apart by blanks alone, so the header is one
  // text spaced in the same way.
  EXPECT_EQ(form.ListView1->headerItem()->text(0), QStringLiteral("Код                        Доход"));
  EXPECT_EQ(form.ListView1->columnCount(), 1);
  ASSERT_EQ(form.LineCount(), 3);
  EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), QStringLiteral("1010                       Дивиденды"));
  // Otherwise a double click could open an editor on the line instead of choosing it.
  EXPECT_EQ(form.ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(PickForms, TaxOfficesShowBlankLines) {
  TCodInspFrm form;
  ASSERT_EQ(form.LineCount(), 5);
  // The blanks at both ends stay in the list; TaxOfficeCodeOf deals with the leading ones when the
  // code is cut.
  EXPECT_EQ(form.ListBox1->item(1)->text(), QStringLiteral("   7701 Инспекция МНС России № 1 по г. Москве   "));
  // An empty line keeps its place and counts among the five, so positions in the list match those
  // in the file.
  EXPECT_EQ(form.ListBox1->item(2)->text(), QString());
}

}  // namespace
