// The sheets of a form as a report window holds them: many made cheaply, each laid
// out once, on first use; and whatever a file holds, nothing lands off the page.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <stdexcept>

#include <QImage>
#include <QPainter>

#include "report/Declarations.h"
#include "report/FormSheets.h"
#include "report/SheetView.h"

namespace {

using testdecl::Income;
using testdecl::Push;

TEST(FormSheets, SheetsAreMadeUpFrontAndLaidOutOnFirstUse) {
  TDeclClass d;
  for (int i = 0; i < 60000; ++i) Push(d.Incomes30, Income(1010, "А", "1", "0"));
  ComputeTotals(d);
  ASSERT_EQ(d.SheetCount, 30001);
  TFormSheets form(d, TDate{2004, 6, 15});
  ASSERT_EQ(form.SheetCount(), 30001);
  for (int i = 0; i < form.SheetCount(); ++i) ASSERT_FALSE(form.IsBuilt(i)) << i;
  EXPECT_TRUE(form.Sheet(30000).Band().Controls().empty());

  const TMyQR& shown = form.Build(29999);
  EXPECT_TRUE(form.IsBuilt(29999));
  EXPECT_FALSE(form.IsBuilt(0));
  EXPECT_FALSE(form.IsBuilt(30000));
  // Asking again keeps the layout it has: the same controls, none added.
  const auto count = shown.Band().Controls().size();
  const TQRPrintable* first = shown.Band().Controls().front().get();
  EXPECT_EQ(&form.Build(29999), &shown);
  EXPECT_EQ(shown.Band().Controls().size(), count);
  EXPECT_EQ(shown.Band().Controls().front().get(), first);
  // The sheet of the last income has the totals of the whole list: 60 000 roubles.
  EXPECT_EQ(sheetview::CellsOn(form.Build(30000), 97.6, 0, 140).Text, QStringLiteral("6000000"));
}

TEST(FormSheets, PageOneOnceWithTheDateGiven) {
  TDeclClass d;
  ComputeTotals(d);
  TFormSheets form(d, TDate{2004, 1, 2});
  const TMyQR& page1 = form.Build(0);
  EXPECT_EQ(sheetview::CellsOn(page1, 233.7).Text, QStringLiteral("02.01.2004"));
  const auto count = page1.Band().Controls().size();
  form.Build(1);
  form.Build(0);
  EXPECT_EQ(page1.Band().Controls().size(), count);
}

TEST(FormSheets, RenderingOnceKeepsNoLayout) {
  TDeclClass d;
  ComputeTotals(d);
  TFormSheets form(d, TDate{2004, 6, 15});
  QImage image(210, 297, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  form.RenderOnce(1, painter);
  EXPECT_FALSE(form.IsBuilt(1));
  form.Render(1, painter);
  EXPECT_TRUE(form.IsBuilt(1));
}

TEST(FormSheets, IndexOutsideTheSheetsIsRefused) {
  TDeclClass d;
  ComputeTotals(d);
  TFormSheets form(d, TDate{2004, 6, 15});
  EXPECT_THROW(form.Sheet(-1), std::out_of_range);
  EXPECT_THROW(form.Build(2), std::out_of_range);
  EXPECT_FALSE(form.IsBuilt(2));
}

// Every control of the sheet lies on the page.
void ExpectOnThePage(const TMyQR& sheet) {
  for (const auto& c : sheet.Band().Controls()) {
    EXPECT_GE(c->Left, 0);
    EXPECT_GE(c->Top, 0);
    EXPECT_LE(c->Left + c->Width, TMyQR::kPageWidth);
    EXPECT_LE(c->Top + c->Height, TMyQR::kPageHeight);
  }
}

TEST(FormSheets, NothingLandsOffThePageWhateverTheFileHolds) {
  // What only a crafted file brings: texts far too long, control bytes, the widest
  // characters, amounts at both ends of their range, odd codes and rates.
  std::string wide;
  for (int i = 0; i < 5000; ++i) wide += static_cast<char>(i % 2 ? 0xB9 : 0xC6);  // "№Ж"
  std::string control(300, '\x01');
  TDeclClass d;
  TPerson& p = d.Person;
  for (std::string* s : {&p.Info.Surname, &p.Info.FirstName, &p.Info.Patronymic, &p.Info.INN, &p.Info.BirthDate,
                         &p.Doc.DocCode, &p.Doc.DocName, &p.Doc.DocSeriesNumber, &p.Doc.DocIssueDate,
                         &p.Address.ForeignAddress, &p.Address.PostIndex, &p.Address.RegionCode, &p.Address.District,
                         &p.Address.City, &p.Address.Settlement, &p.Address.Street, &p.Address.House,
                         &p.Address.Building, &p.Address.Flat, &p.HomePhone.PhoneCode, &p.WorkPhone.PhoneNumber})
    *s = wide;
  p.HomePhone.PhoneNumber = control;
  d.InspectionCode = wide;
  d.ExpenseDocSheets = wide;
  d.SubmitWay = 65535;
  d.Sex = 65535;
  d.AddressKind = 65535;
  const std::int64_t big = std::numeric_limits<std::int64_t>::max(), small = std::numeric_limits<std::int64_t>::min();
  d.AdvanceTax = Money::FromUnits(small);
  d.ExpectedIncome = Money::FromUnits(big);
  for (std::int64_t units : {big, small, std::int64_t{-1}}) {
    auto e = Income(INT_MIN, "", "0", "0", "-99.9999");
    e.SourceName = wide;
    e.Entry.Amount = e.Entry.TaxableAmount = e.Entry.TaxWithheld = Money::FromUnits(units);
    e.Entry.Rate = Money::FromUnits(units);
    Push(d.IncomesSpecial, e);
    auto f = Income(INT_MAX, "", "0", "0");
    f.SourceName = control;
    f.Entry.Amount = f.Entry.TaxableAmount = f.Entry.TaxWithheld = Money::FromUnits(units);
    Push(d.Incomes30, f);
  }
  ComputeTotals(d);
  TFormSheets form(d, TDate{9999, 12, 31});
  for (int i = 0; i < form.SheetCount(); ++i) {
    SCOPED_TRACE(i);
    ExpectOnThePage(form.Build(i));
  }
}

}  // namespace
