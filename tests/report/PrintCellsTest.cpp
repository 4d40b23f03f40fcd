// The print cells: capacities, centring, right-aligned sums, fields and captions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/MyQRClasses.h"
#include "report/SheetView.h"

namespace {

using namespace sheetview;

// For widths of 5 mm and more the table follows ceil((Width - 5) / 3.2), 3.2 mm being the slot
// pitch: 14 gives 9 / 3.2 = 2.81, so 3 cells, while 15 gives 3.125, so 4. Widths of 5 and less
// hold nothing, and the field must then come out empty.
TEST(PrintCells, TextFieldCapacityFollowsTheWidth) {
  const struct {
    int Width;
    int Cells;
  } cases[] = {{10, 2},   {14, 3},   {15, 4},   {16, 4},   {17, 4},   {19, 5},   {20, 5},   {22, 6},
               {26, 7},   {29, 8},   {30, 8},   {31, 9},   {34, 10},  {40, 11},  {41, 12},  {55, 16},
               {56, 16},  {100, 30}, {108, 33}, {119, 36}, {121, 37}, {124, 38}, {131, 40}, {161, 49},
               {162, 50}, {176, 54}, {179, 55}, {189, 58}, {5, 0},    {2, 0},    {0, 0}};
  // Longer than the largest capacity in the table, 58, so the width alone decides how many cells
  // are made.
  const std::string text(100, 'W');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    TMyQR sheet;
    kvText t(20, 50, c.Width, text, sheet.Band());
    EXPECT_EQ(t.Count, c.Cells);
    // Count and Cells must agree before the text is read back from the sheet, where a leftover
    // control would also show up.
    ASSERT_EQ(t.Cells.size(), static_cast<std::size_t>(c.Cells));
    const TCells cells = CellsOn(sheet, 50);
    EXPECT_EQ(cells.Text, QString(c.Cells, 'W'));
    ExpectInSlots(cells, 20);
  }
}

// Width 56 holds 16 cells. Count reports the characters placed, not those given, so a caller can
// carry on with the rest of a long text: of 20 characters it says 16.
TEST(PrintCells, TextFieldPlacesWhatFitsAndCountsIt) {
  const struct {
    const char* Name;
    std::string Text;
    bool BaseLine;
    int Count;
    // Number of fixed shapes on the sheet: one when the dotted base line is drawn, otherwise none.
    // Empty text does not take the line away.
    std::size_t Shapes;
  } cases[] = {
      {"empty text, base line", "", true, 0, 1},
      {"empty text, no base line", "", false, 0, 0},
      {"12 characters in 16 cells", "ABCDEFGHIJKL", true, 12, 1},
      {"20 characters: the first 16", "ABCDEFGHIJKLMNOPQRST", false, 16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMyQR sheet;
    // The last argument switches the dotted base line on or off; it has no effect on how the
    // characters are placed.
    kvRek field(40, 58, 56, c.Text, sheet.Band(), c.BaseLine);
    EXPECT_EQ(field.Count, c.Count);
    const TCells cells = CellsOn(sheet, 58);
    EXPECT_EQ(cells.Text.toStdString(), c.Text.substr(0, static_cast<std::size_t>(c.Count)));
    ExpectInSlots(cells, 40);
    const std::vector<TRow> fixed = Fixed(sheet);
    ASSERT_EQ(fixed.size(), c.Shapes);
    if (c.BaseLine) ExpectRows({Dots(40, 58, 56)}, fixed);
    // LastLine points to the dotted line just made, and stays null when none was asked for, so it
    // has to be tested before use.
    EXPECT_EQ(field.LastLine != nullptr, c.BaseLine);
  }
}

TEST(PrintCells, CellsAreBlockLettersAboveTheBaseLine) {
  TMyQR sheet;
  // Two characters in a field with room for five: cells are made for the characters given, not for
  // the empty slots after them.
  kvText t(10, 30.5, 20, "\xC6\xF8", sheet.Band());  // "Жш" in 1251
  ASSERT_EQ(t.Cells.size(), 2u);
  EXPECT_EQ(t.Cells[0]->Caption(), QStringLiteral("Ж"));
  EXPECT_EQ(t.Cells[1]->Caption(), QStringLiteral("ш"));
  for (const kvOne* cell : t.Cells) {
    EXPECT_EQ(cell->Font(), (TQRFont{TQRTypeface::BlockLetters, 12, true, false}));
    EXPECT_TRUE(cell->Transparent);
    // A cell's top lies 4.3 mm above the base line passed in, here at 26.2 mm.
    EXPECT_NEAR(cell->Top, 30.5 - 4.3, 1e-12);
    // The cell is as wide as its measured character, not as wide as the slot; centring needs that
    // real width.
    EXPECT_EQ(cell->Width, MeasureText(cell->Font(), cell->Caption()).Width);
  }
}

// Digits of kvSum and where each one lands, relative to the field's right end R.
struct TDigit {
  char Digit;
  // Left edge of the digit minus R, in millimetres. Roubles are negative multiples of the 3.2
  // pitch; the two kopecks stand at 7 and 10.2, beyond the field.
  double FromRight;
};

TEST(PrintCells, SumsAreRightAlignedWithKopecksAfterTheField) {
  const struct {
    const char* Name;
    // With kopecks the last two digits of Digits are split off and missing zeros filled in, so "1"
    // prints as 0 and 01. Without them the whole string is roubles.
    bool Kopecks;
    const char* Digits;
    std::vector<TDigit> Placed;
  } cases[] = {
      {"0.01", true, "1", {{'0', -3.2}, {'0', 7}, {'1', 10.2}}},
      {"123.45", true, "12345", {{'1', -9.6}, {'2', -6.4}, {'3', -3.2}, {'4', 7}, {'5', 10.2}}},
      {"zero with kopecks", true, "0", {}},
      {"000", true, "000", {}},
      {"0.10", true, "10", {{'0', -3.2}, {'1', 7}, {'0', 10.2}}},
      {"zero roubles", false, "0", {}},
      {"1234 roubles", false, "1234", {{'1', -12.8}, {'2', -9.6}, {'3', -6.4}, {'4', -3.2}}},
      // No capacity: a long amount goes on to the left of a narrow field.
      {"wider than the field", false, "1234567", {{'1', -22.4}, {'2', -19.2}, {'3', -16}, {'4', -12.8},
                                                  {'5', -9.6}, {'6', -6.4}, {'7', -3.2}}},
      // Only a crafted file has a negative amount: the sign stands before the roubles.
      {"-0.05", true, "-5", {{'-', -6.4}, {'0', -3.2}, {'0', 7}, {'5', 10.2}}},
      {"-12 roubles", false, "-12", {{'-', -9.6}, {'1', -6.4}, {'2', -3.2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMyQR sheet;
    kvSum sum(44, 66.9, 25, c.Kopecks, c.Digits, sheet.Band());
    // The field's right end, 44 + 25. For "12345" the 3 then starts at 65.8, the 4 at 76 and the 5
    // at 79.2.
    const double right = 69;
    // Stops the case here when the number of cells is wrong, since the loop indexes both lists.
    // For a zero amount both are empty.
    ASSERT_EQ(sum.Cells.size(), c.Placed.size());
    for (std::size_t i = 0; i < c.Placed.size(); ++i) {
      EXPECT_EQ(sum.Cells[i]->Caption(), QString(QLatin1Char(c.Placed[i].Digit))) << i;
      EXPECT_NEAR(sum.Cells[i]->Left, right + c.Placed[i].FromRight, 1e-9) << i;
      EXPECT_NEAR(sum.Cells[i]->Top, 66.9 - 4.3, 1e-12) << i;
    }
  }
}

// Money counts ten-thousandths, so 100 units make one kopeck. An amount below that leaves both
// parts blank, just as zero does, but from one kopeck on both are filled: 1500 prints "00" and
// 0.01 prints a rouble "0".
TEST(PrintCells, AmountFieldsDropFractionsOfAKopeck) {
  const struct {
    const char* Name;
    Money Amount;
    const char* Roubles;
    const char* Kopecks;
  } cases[] = {
      {"0", Money(), "", ""},
      {"under one kopeck", Money::FromUnits(99), "", ""},
      {"0.01", Money::FromUnits(100), "0", "01"},
      {"123.4567 truncated, not rounded", Money::FromUnits(1234567), "123", "45"},
      {"1500.25", Money::FromUnits(15002500), "1500", "25"},
      {"1500", Money::FromUnits(15000000), "1500", "00"},
  };
  const int left = 44, width = 25;
  const double y = 66.9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMyQR sheet;
    kvRek field(left, y, width, c.Amount, sheet.Band());
    // Count belongs to text fields; the digits of an amount leave it at 0.
    EXPECT_EQ(field.Count, 0);
    // Dotted lines and captions always print.
    ExpectRows({Dots(44, y, 25), Dots(77, y, 5), Cap(70, y - 2.8, "руб.", 8), Cap(82, y - 2.8, "коп.", 8)},
               Fixed(sheet));
    // The two parts share one base line, so they are told apart at x = 69, where the rouble field
    // ends.
    EXPECT_EQ(CellsOn(sheet, y, 0, 69).Text, QString::fromLatin1(c.Roubles));
    const TCells kopecks = CellsOn(sheet, y, 69);
    EXPECT_EQ(kopecks.Text, QString::fromLatin1(c.Kopecks));
    // Blank amounts have no kopeck digits to place. Otherwise they start 7 and 10.2 mm after the
    // field's end at 69.
    if (kopecks.Lefts.size() == 2) {
      EXPECT_NEAR(kopecks.Lefts[0], 76, 1e-9);
      EXPECT_NEAR(kopecks.Lefts[1], 79.2, 1e-9);
    }
  }
}

// An int64 value is taken as whole roubles: one dotted line and "руб.", with no kopeck part. Zero
// prints no digit but keeps the line and caption.
TEST(PrintCells, WholeRoublesFillTowardsTheFieldsEnd) {
  {
    TMyQR sheet;
    kvRek field(174, 66.9, 21, std::int64_t{0}, sheet.Band());
    ExpectRows({Dots(174, 66.9, 21), Cap(196, 64.1, "руб.", 8)}, Fixed(sheet));
    EXPECT_EQ(CellsOn(sheet, 66.9).Text, QString());
  }
  {
    TMyQR sheet;
    kvRek field(174, 66.9, 21, std::int64_t{1234}, sheet.Band());
    const TCells cells = CellsOn(sheet, 66.9);
    EXPECT_EQ(cells.Text, QStringLiteral("1234"));
    ASSERT_EQ(cells.Lefts.size(), 4u);
    EXPECT_NEAR(cells.Lefts[3], 195 - 3.2, 1e-9);  // the last slot ends at the field's right end
    EXPECT_NEAR(cells.Lefts[0], 195 - 12.8, 1e-9);
  }
}

TEST(PrintCells, CaptionLinesFollowThePitchOfTheirSize) {
  const struct {
    int Size;
    int Lines;
    // Distance from one line's top to the next, in millimetres. It is not proportional to the
    // point size, so each size has its own value.
    double Pitch;
  } cases[] = {{5, 2, 2.7}, {7, 2, 3.0}, {7, 3, 3.0}, {8, 2, 3.2}, {8, 3, 3.2}, {8, 4, 3.2}, {9, 2, 3.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << " pt, " << c.Lines << " lines");
    TMyQR sheet;
    TQRSubDetail& b = sheet.Band();
    const double top = 200.3;
    // The four-line constructor takes no bold argument, which is why its lines are expected in
    // regular weight below.
    const kvLabel label = c.Lines == 2   ? kvLabel(22, top, "а", "б", c.Size, b, true)
                          : c.Lines == 3 ? kvLabel(22, top, "а", "б", "в", c.Size, b, true)
                                         : kvLabel(22, top, "а", "б", "в", "г", c.Size, b);
    ASSERT_EQ(label.LineCount, c.Lines);
    for (int k = 0; k < c.Lines; ++k) {
      const TQRLabel& line = *label.Lines[k];
      EXPECT_NEAR(line.Top, top + k * c.Pitch, 1e-9) << k;
      EXPECT_EQ(line.Left, 22);
      // Arial, transparent, bold as asked except in the four-line form.
      EXPECT_EQ(line.Font(), (TQRFont{TQRTypeface::Arial, double(c.Size), c.Lines != 4, false}));
      EXPECT_TRUE(line.Transparent);
    }
  }
  // The example of the form: size 8 at 200.3 gives 200.3, 203.5 and 206.7.
  TMyQR sheet;
  kvLabel three(22, 200.3, "Декларация", "представлена", "на", 8, sheet.Band(), false);
  EXPECT_NEAR(three.Lines[1]->Top, 203.5, 1e-9);
  EXPECT_NEAR(three.Lines[2]->Top, 206.7, 1e-9);
}

TEST(PrintCells, LabelsSizeThemselvesToTheirText) {
  TMyQR sheet;
  kvLabel one(12, 10, "Итого по пункту 1:", 9, sheet.Band(), true);
  TQRLabel& l = *one.Lines[0];
  const TTextExtent e = MeasureText(l.Font(), l.Caption());
  EXPECT_EQ(l.Width, e.Width);
  EXPECT_EQ(l.Height, e.Height);
  // The equalities above would also hold if both sides were in a wrong unit; this range ties the
  // result to millimetres.
  EXPECT_GT(l.Width, 20);  // some 29 mm in a 9 point sans
  EXPECT_LT(l.Width, 40);
  l.SetItalic(true);  // italic is measured as italic
  EXPECT_EQ(l.Width, MeasureText(l.Font(), l.Caption()).Width);
  EXPECT_TRUE(l.Font().Italic);
}

}  // namespace
