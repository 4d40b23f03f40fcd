// The sheets of page 2: the fixed layout, which income lands on which sheet, and
// the figures of items 1 to 5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/Declarations.h"
#include "report/FormSheets.h"
#include "report/SheetView.h"

namespace {

using namespace sheetview;
using testdecl::Income;
using testdecl::Push;
using testdecl::W;

// Dotted slots w wide for the roubles, then 5 mm of slots for the kopecks. y is the base line, and
// the captions start 2.8 mm above it. With x = 44 and w = 25 the roubles take 44 to 69, "руб."
// starts at 70, the kopecks take 77 to 82 and "коп." starts at 82. The ranges passed to On below
// depend on these numbers.
void Amount(std::vector<TRow>& r, double x, double y, double w) {
  r.push_back(Dots(x, y, w));
  r.push_back(Dots(x + w + 8, y, 5));
  r.push_back(Cap(x + w + 1, y - 2.8, "руб.", 8));
  r.push_back(Cap(x + w + 13, y - 2.8, "коп.", 8));
}

// For sums printed in whole roubles: withheld tax and items 3, 4.1 to 4.4 and 5.2. There are no
// kopeck slots, so text read here is roubles alone, while text read from an Amount ends in two
// kopeck digits.
void Roubles(std::vector<TRow>& r, double x, double y, double w) {
  r.push_back(Dots(x, y, w));
  r.push_back(Cap(x + w + 1, y - 2.8, "руб.", 8));
}

// The expected layout, written out in millimetres from the paper's corner instead of being taken
// from the code under test. Moving a field on the form means changing it here and, if it holds a
// figure, in Read and the ranges of the last test as well.
std::vector<TRow> FixedPage2() {
  std::vector<TRow> r;
  auto add = [&](TRow row) { r.push_back(row); };
  add(Lab(12, 16, "№ декларации", 10));
  add(HL(37, 19, 62));
  add(Lab(12, 24, "ИНН", 10));
  add(HL(37, 27, 62));
  add(Lab(12, 32, "Фамилия", 10));
  add(HL(37, 35, 134));
  add(Lab(173, 32, "И.", 10));
  add(HL(179, 35, 7));
  add(Lab(187, 32, "О.", 10));
  add(HL(194, 35, 7));
  add(Lab(174, 14, "Лист", 8, true));
  add(Lab(185, 7, "02", 30, true));
  add(Cap(137, 19, "Форма по КНД", 8, true));
  add(HL(160, 18.8, 42));
  add(HL(160, 22.3, 42));
  // Eight strokes 6 mm apart bound seven cells. The digits below start 2 mm inside their cells:
  // the first at 162 in the cell from 160 to 166, the last at 198 in the one from 196 to 202.
  for (int x : {160, 166, 172, 178, 184, 190, 196, 202}) add(VL(x, 18.8, 3.5));
  const char* code[] = {"1", "1", "5", "1", "0", "2", "1"};
  for (int k = 0; k < 7; ++k) add(Cap(162 + 6 * k, 19, code[k], 8, true));
  add(Box(12, 37, 189, 4.3, 1, TQRColor::Silver, TQRColor::Silver));
  add(Lab(22, 37.13, "Доходы физических лиц, не являющихся налоговыми резидентами Российской Федерации", 10, true, true));

  add(Cap(12, 41.5, "1. Доходы, подлежащие налогообложению по ставке 30%", 8, true));
  for (double d : {0.0, 23.7}) {
    add(Cap(12, 44.7 + d,
            "Наименование вида деятельности, в результате которой получен доход, или организации - источника выплаты "
            "дохода.",
            7));
    Caps(r, 12, 47.9 + d, 7, {"Если источник выплаты дохода - физическое лицо,", "то указывается его фамилия, имя, отчество"});
    add(Dots(70, 53.9 + d, 131));
    add(Dots(12, 59.4 + d, 189));
    Caps(r, 12, 61.4 + d, 7, {"Код", "дохода"});
    Caps(r, 35, 61.4 + d, 7, {"Сумма", "дохода"});
    Caps(r, 90, 61.4 + d, 7, {"Облагаемая", "сумма дохода"});
    Caps(r, 149, 61.4 + d, 7, {"Сумма", "удержанного налога"});
    add(Dots(20, 66.9 + d, 15));
    Amount(r, 44, 66.9 + d, 25);
    Amount(r, 107, 66.9 + d, 23);
    Roubles(r, 174, 66.9 + d, 21);
    add(HL(12, 68.1 + d, 189));
  }
  Caps(r, 49, 92.1, 7, {"1.1. Общая", "сумма дохода"});
  Caps(r, 137, 92.1, 7, {"1.2. Сумма", "удержанного налога"});
  add(Cap(12, 92.6, "Итого по пункту 1:", 9, true));
  Amount(r, 70, 97.6, 40);
  Roubles(r, 165, 97.6, 30);
  add(HL(12, 98.8, 189));

  add(Cap(12, 100.6,
          "2.Доходы, в отношении которых в соответствии с международным законодательством применяются особые "
          "налоговые ставки",
          8, true));
  const char* titles[] = {"2.1. Наименование источника выплаты доходов", "2.2. Наименование источника выплаты доходов",
                          "2.3. Наименование источника выплаты доходов"};
  const char* columns[3][5] = {
      {"2.1.1. Код дохода", "2.1.2. Сумма дохода", "2.1.3. Облагаемая сумма дохода", "2.1.4. Ставка налога",
       "2.1.5. Сумма удержанного налога"},
      {"2.2.1. Код дохода", "2.2.2. Сумма дохода", "2.2.3. Облагаемая сумма дохода", "2.2.4. Ставка налога",
       "2.2.5. Сумма удержанного налога"},
      {"2.3.1. Код дохода", "2.3.2. Сумма дохода", "2.3.3. Облагаемая сумма дохода", "2.3.4. Ставка налога",
       "2.3.5. Сумма удержанного налога"}};
  // Tops of the three special-rate blocks, 22.7 mm apart; everything in a block is placed relative
  // to its top. Read repeats these values, so the two lists have to change together.
  const double tops[] = {104.6, 127.3, 150.0};
  for (int k = 0; k < 3; ++k) {
    const double e = tops[k];
    add(Cap(12, e, titles[k], 8));
    add(Dots(80, e + 3.2, 121));
    add(Dots(12, e + 8.7, 189));
    const int xs[] = {12, 37, 82, 127, 157};
    for (int c = 0; c < 5; ++c) add(Cap(xs[c], e + 10.7, columns[k][c], 8));
    add(Dots(12, e + 18.7, 20));
    Amount(r, 37, e + 18.7, 26);
    Amount(r, 82, e + 18.7, 26);
    add(Dots(127, e + 18.7, 14));
    Roubles(r, 157, e + 18.7, 39);
    add(Cap(147, e + 14.7, "%", 14));
    add(HL(12, e + 19.9, 189));
  }

  add(Cap(12, 172.2, "3. Сумма налога, уплаченная налогоплательщиком", 9, true));
  Roubles(r, 137, 174.9, 57);
  add(HL(12, 176.1, 189));
  add(Cap(12, 178.4, "4. Расчет суммы налога, подлежащий к доплате (возврату)", 9, true));
  add(Cap(12, 184.9, "4.1. Сумма налога к уплате", 8));
  Caps(r, 12, 188.1, 5,
       {"(п. 1.1 \u0445 0.3 + налог, рассчитаный с доходов п.2 в соответствии с Договором об избежании двойного "
        "налогообложения.",
        "При этом, сумма налога менее 50 копеек отбрасывается, а 50 копеек и более округляется до полного рубля)."});
  Caps(r, 12, 195.1, 8,
       {"4.2. Сумма удержанного и уплаченного", "авансом налога (п. 1.2 + п. 2.1.5 +п. 2.2.5 +п. 2.3.5 + п. 3)"});
  add(Cap(12, 203.5, "4.3. Сумма налога, подлежащая возврату из бюджета", 8, true));
  add(Cap(12, 206.7,
          "(Вычтите п. 4.1 из п. 4.2. Если значение п. 4.1 больше или равно значению п. 4.2, то п. 4.3 не заполняется.)",
          5));
  add(Cap(12, 210.2, "4.4. Сумма налога, подлежащая к доплате в бюджет", 8, true));
  add(Cap(12, 213.4,
          "(Вычтите п. 4.2 из п. 4.1. Если значение п. 4.1 меньше или равно значению п. 4.2, то п. 4.4 не заполняется.)",
          5));
  add(HL(12, 217.6, 189));
  add(Cap(12, 219.9, "5. Расчет сумм авансовых платежей по налогу *", 9, true));
  add(Cap(12, 226.4, "5.1. Сумма предполагаемого дохода", 8));
  add(Cap(12, 232.8, "5.2. Сумма авансовых платежей налога", 8));
  add(Cap(12, 239.2,
          "* (заполняется предпринимателями, частными нотариусами и другими лицами, занимающимися частной практикой)", 8,
          true));
  add(HL(12, 243.4, 189));
  Caps(r, 12, 245.2, 8, {"Документы или их копии", "прилагаются на "});
  add(Cap(94, 248.4, "листах.", 8));
  Caps(r, 12, 253.1, 8, {"Правильность сведений, указанных мною на", "данной странице декларации, подтверждаю"});
  add(Box(74, 252.6, 63, 14, 2));
  add(Cap(92, 263.6, "(Подпись налогоплательщика)", 6));
  Caps(r, 142, 253.1, 8,
       {"При недостатке места используются", "дополнительные листы. При этом итоговые",
        "поля пунктов 1 и 2, а также пункты 3-5", "заполняются на последнем из них."});
  // Items 4.1 to 4.4, one every 8 mm.
  for (double y : {192.6, 200.6, 208.6, 216.6}) Roubles(r, 137, y, 57);
  // Item 5.1 alone in this column has kopecks. Its rouble part is 45 wide, not 57, so that the
  // last caption still starts at 195: 137 + 45 + 13 here, 137 + 57 + 1 in the fields around it.
  Amount(r, 137, 230.6, 45);
  Roubles(r, 137, 237.6, 57);
  add(Dots(75, 251.6, 17));
  return r;
}

TEST(SecondList, EveryCaptionLineAndBoxInPlace) {
  TDeclClass d;
  // The totals come first, as in the other tests: they also set SheetCount, from which TFormSheets
  // knows how many sheets there are.
  ComputeTotals(d);
  TMyQR sheet;
  // Sheet 1 is the first sheet of page 2; index 0 is page one.
  MakeSecondList(sheet, d, 1);
  EXPECT_TRUE(sheet.Built);
  ExpectRows(FixedPage2(), Fixed(sheet));
}

// ---- which figures stand where -------------------------------------------------------

// Base lines of the figures of a sheet, and the characters found on each.
struct TSheetText {
  // An empty string means that no character was found in that field, which is how the tests tell a
  // blank field from a printed "0".
  std::string Row1Source, Row1Rest, Row1Code, Row1Amount, Row1Withheld;
  std::string Row2Source, Row2Code, Row2Withheld;
  std::string Total1_1, Total1_2;
  std::string Block[3];  // code of each special-rate block
  std::string Item3, Item4_1, Item4_2, Item4_3, Item4_4, Item5_1, Item5_2, Attached;
};

std::string On(const TMyQR& s, double y, double x0 = 0, double x1 = 1000) {
  return CellsOn(s, y, x0, x1).Text.toStdString();
}

TSheetText Read(const TMyQR& s) {
  TSheetText t;
  t.Row1Source = On(s, 53.9);
  t.Row1Rest = On(s, 59.4);
  // Three fields share this line, so each is cut out by its x range: code slots run from 20 to 35,
  // the amount from 44 to 82, the withheld tax from 174 to 195. The taxable amount, from 107 on,
  // falls in none of the ranges.
  t.Row1Code = On(s, 66.9, 0, 40);
  t.Row1Amount = On(s, 66.9, 40, 100);
  t.Row1Withheld = On(s, 66.9, 170, 210);
  t.Row2Source = On(s, 53.9 + 23.7);
  t.Row2Code = On(s, 66.9 + 23.7, 0, 40);
  t.Row2Withheld = On(s, 66.9 + 23.7, 170, 210);
  // 140 lies between the two totals: the slots of 1.1 end at 123 and those of 1.2 begin at 165.
  t.Total1_1 = On(s, 97.6, 0, 140);
  t.Total1_2 = On(s, 97.6, 140, 210);
  const double tops[] = {104.6, 127.3, 150.0};
  // Figures stand 18.7 mm below the top of a block. The code's slots end at 32 and the amount's
  // begin at 37, so a limit of 35 takes the code alone.
  for (int k = 0; k < 3; ++k) t.Block[k] = On(s, tops[k] + 18.7, 0, 35);
  t.Item3 = On(s, 174.9);
  t.Item4_1 = On(s, 192.6);
  t.Item4_2 = On(s, 200.6);
  t.Item4_3 = On(s, 208.6);
  t.Item4_4 = On(s, 216.6);
  t.Item5_1 = On(s, 230.6);
  t.Item5_2 = On(s, 237.6);
  t.Attached = On(s, 251.6);
  return t;
}

// Each test fills decl_, then calls Sheets() once and compares the texts. GoogleTest makes a new
// fixture object for every test, so no income carries over from one to the next.
class SecondListFigures : public ::testing::Test {
protected:
  // The sheets of page 2 as the report window lays them out.
  std::vector<TSheetText> Sheets() {
    // Has to come after the test has filled decl_ and before the form is made, since the number of
    // sheets depends on it.
    ComputeTotals(decl_);
    TFormSheets form(decl_, TDate{2004, 6, 15});
    std::vector<TSheetText> out;
    // Starts at 1 to skip page one, so sheets[0] in the tests is sheet 1 of the form. The texts
    // are copied out as strings and outlive the form.
    for (int s = 1; s < form.SheetCount(); ++s) out.push_back(Read(form.Build(s)));
    return out;
  }
  TDeclClass decl_;
};

TEST_F(SecondListFigures, NoIncomesOneSheetWithItems3To5) {
  decl_.AdvanceTax = Money::Parse("500").value();
  decl_.ExpectedIncome = Money::Parse("1000.99").value();
  decl_.ExpenseDocSheets = "2";
  const auto sheets = Sheets();
  // Even an empty list gets one sheet, because items 3 to 5 need a place.
  ASSERT_EQ(sheets.size(), 1u);
  const TSheetText& t = sheets[0];
  // Totals of zero leave their fields blank.
  for (const std::string& empty : {t.Row1Source, t.Row1Code, t.Row1Amount, t.Row1Withheld, t.Row2Source, t.Row2Code,
                                   t.Total1_1, t.Total1_2, t.Block[0], t.Block[1], t.Block[2], t.Item4_1, t.Item4_4})
    EXPECT_EQ(empty, "");
  EXPECT_EQ(t.Item3, "500");
  EXPECT_EQ(t.Item4_2, "500");
  // With no tax due, the whole advance comes back: 500 - 0.
  EXPECT_EQ(t.Item4_3, "500");
  EXPECT_EQ(t.Item5_1, "100099");
  // 30% of 1000.99 is 300.297, printed in whole roubles.
  EXPECT_EQ(t.Item5_2, "300");
  EXPECT_EQ(t.Attached, "2");
}

TEST_F(SecondListFigures, ThreeIncomesAt30PercentTotalsOnTheSheetOfTheLast) {
  Push(decl_.Incomes30, Income(1010, "Первый", "100", "30"));
  Push(decl_.Incomes30, Income(1020, "Второй", "200.5", "60"));
  Push(decl_.Incomes30, Income(1030, "Третий", "1000", "300"));
  decl_.AdvanceTax = Money::Parse("7").value();
  decl_.ExpenseDocSheets = "4";
  const auto sheets = Sheets();
  // Two incomes fit on a sheet, so the third opens a second one.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].Row1Source, "Первый");
  EXPECT_EQ(sheets[0].Row1Code, "1010");
  EXPECT_EQ(sheets[0].Row2Source, "Второй");
  EXPECT_EQ(sheets[0].Row2Code, "1020");
  EXPECT_EQ(sheets[0].Total1_1, "");
  EXPECT_EQ(sheets[0].Total1_2, "");
  EXPECT_EQ(sheets[0].Item3, "");
  EXPECT_EQ(sheets[0].Item4_1, "");
  EXPECT_EQ(sheets[0].Attached, "");
  EXPECT_EQ(sheets[1].Row1Source, "Третий");
  EXPECT_EQ(sheets[1].Row1Code, "1030");
  EXPECT_EQ(sheets[1].Row2Source, "");
  EXPECT_EQ(sheets[1].Row2Code, "");
  EXPECT_EQ(sheets[1].Total1_1, "130050");  // 1300.50 over the whole list
  EXPECT_EQ(sheets[1].Total1_2, "390");
  EXPECT_EQ(sheets[1].Item3, "7");
  EXPECT_EQ(sheets[1].Item4_1, "390");       // 1300.50 x 0.3 = 390.15
  // Withheld tax plus the advance, 390 + 7. Less the 390 of item 4.1 this leaves the refund of 7.
  EXPECT_EQ(sheets[1].Item4_2, "397");
  EXPECT_EQ(sheets[1].Item4_3, "7");
  EXPECT_EQ(sheets[1].Attached, "4");
}

TEST_F(SecondListFigures, OneIncomeAt30PercentAndSevenAtSpecialRates) {
  Push(decl_.Incomes30, Income(1010, "Тридцать", "100", "30"));
  // The arguments after the name are amount, withheld tax and rate: 10 withheld from 100 at 10%,
  // so each of these incomes is exactly paid up and only the advance of 1 is left to refund.
  for (int i = 1; i <= 7; ++i)
    Push(decl_.IncomesSpecial, Income(2000 + i, "Особый", "100", "10", "10"));
  decl_.AdvanceTax = Money::Parse("1").value();
  const auto sheets = Sheets();
  // The longer list decides: seven incomes at three a sheet need three sheets, though the one at
  // 30% needs only one.
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].Row1Code, "1010");
  // The totals of item 1 stay on the sheet where the 30% list ends, while items 3 to 5 go to the
  // last sheet of all. Here these are different sheets.
  EXPECT_EQ(sheets[0].Total1_1, "10000");
  EXPECT_EQ(sheets[0].Total1_2, "30");
  EXPECT_EQ((std::vector<std::string>{sheets[0].Block[0], sheets[0].Block[1], sheets[0].Block[2]}),
            (std::vector<std::string>{"2001", "2002", "2003"}));
  EXPECT_EQ(sheets[0].Item3, "");
  EXPECT_EQ(sheets[1].Row1Code, "");
  EXPECT_EQ(sheets[1].Total1_1, "");
  EXPECT_EQ(sheets[1].Total1_2, "");
  EXPECT_EQ((std::vector<std::string>{sheets[1].Block[0], sheets[1].Block[1], sheets[1].Block[2]}),
            (std::vector<std::string>{"2004", "2005", "2006"}));
  EXPECT_EQ(sheets[1].Item3, "");
  EXPECT_EQ((std::vector<std::string>{sheets[2].Block[0], sheets[2].Block[1], sheets[2].Block[2]}),
            (std::vector<std::string>{"2007", "", ""}));
  EXPECT_EQ(sheets[2].Row1Code, "");
  EXPECT_EQ(sheets[2].Total1_1, "");
  EXPECT_EQ(sheets[2].Item3, "1");
  EXPECT_EQ(sheets[2].Item4_1, "100");  // 30 + 7 x 10
  // 30 + 7 x 10 withheld, plus the advance of 1.
  EXPECT_EQ(sheets[2].Item4_2, "101");
  EXPECT_EQ(sheets[2].Item4_3, "1");
  EXPECT_EQ(sheets[2].Item4_4, "");
}

TEST_F(SecondListFigures, WithheldTaxIsRoundedPerRowAndOnceForTheTotal) {
  Push(decl_.Incomes30, Income(1010, "А", "100", "10.50"));
  Push(decl_.Incomes30, Income(1010, "Б", "100", "20.50"));
  const auto sheets = Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].Row1Withheld, "11");
  EXPECT_EQ(sheets[0].Row2Withheld, "21");
  // The exact sum, 10.50 + 20.50 = 31.00, is what gets rounded. Adding the printed rows would give
  // 11 + 21 = 32, so the total need not match the figures above it.
  EXPECT_EQ(sheets[0].Total1_2, "31");
}

TEST_F(SecondListFigures, ARefundOfZeroLeavesItsFieldEmpty) {
  Push(decl_.Incomes30, Income(1010, "А", "1000", "0"));
  const auto sheets = Sheets();
  // Nothing was withheld or paid, so 30% of 1000 is all still due: 4.4 shows 300 and 4.3 stays
  // blank, not "0".
  EXPECT_EQ(sheets[0].Item4_3, "");
  EXPECT_EQ(sheets[0].Item4_4, "300");
}

TEST(SecondList, EntriesCharacterByCharacter) {
  std::string longName;
  // Repeating the alphabet makes a shifted or lost character show up when the name is split. 100
  // letters are more than either field holds: 40 + 58 = 98 at 30%, 37 + 58 = 95 at a special rate.
  for (int i = 0; i < 100; ++i) longName += static_cast<char>('a' + i % 26);
  TDeclClass d;
  d.Person.Info.INN = "123456789047";
  d.Person.Info.Surname = W("Иванов");
  d.Person.Info.FirstName = W("Пётр");
  Push(d.Incomes30, Income(1010, "", "1500.25", "0"));
  // Names the entry just pushed, so it has to follow its own Push directly.
  d.Incomes30.SetSourceName(d.Incomes30.size() - 1, longName);
  // The last argument is the taxable amount, set apart from the 1500 of income so that the two
  // fields cannot be confused.
  Push(d.Incomes30, Income(1020, "Б", "1500", "0", "30", "0.01"));
  Push(d.IncomesSpecial, Income(2010, "", "1", "0", "10"));
  d.IncomesSpecial.SetSourceName(d.IncomesSpecial.size() - 1, longName);
  Push(d.IncomesSpecial, Income(2020, "В", "1", "0", "15"));
  ComputeTotals(d);
  TMyQR sheet;
  MakeSecondList(sheet, d, 1);
  const struct {
    const char* Name;
    double BaseLine, Left, X0, X1;
    std::string Text;
  } cases[] = {
      {"INN", 27, 38, 0, 210, "123456789047"},
      {"surname", 35, 38, 0, 150, W("Иванов")},
      {"first initial", 35, 180, 175, 190, W("П")},
      {"no patronymic: a blank", 35, 195, 190, 210, " "},
      {"30 %, name: 40 characters", 53.9, 70, 0, 210, longName.substr(0, 40)},
      {"30 %, name: the next 58", 59.4, 12, 0, 210, longName.substr(40, 58)},
      {"30 %, code", 66.9, 20, 0, 40, "1010"},
      {"special, name: 37 characters", 104.6 + 3.2, 80, 0, 210, longName.substr(0, 37)},
      {"special, name: the next 58", 104.6 + 8.7, 12, 0, 210, longName.substr(37, 58)},
      {"rate 10", 104.6 + 18.7, 127, 120, 150, "10"},
      {"rate 15", 127.3 + 18.7, 127, 120, 150, "15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCells cells = CellsOn(sheet, c.BaseLine, c.X0, c.X1);
    // Expected texts are in Windows-1251, like the declaration's strings, so the UTF-8 read from
    // the sheet is converted back. If that fails, "?" stands in, which equals no expected text,
    // and the case fails.
    EXPECT_EQ(codepage::Utf8ToCp1251(cells.Text.toStdString()).value_or("?"), c.Text);
    // The right text could still be printed in the wrong place, so the slots are checked too,
    // counted from Left.
    ExpectInSlots(cells, c.Left);
  }
  // Amounts: roubles before "руб.", kopecks before "коп.".
  EXPECT_EQ(On(sheet, 66.9, 40, 69), "1500");
  // The rouble slots end at 44 + 25 = 69, which makes 69 the dividing point.
  EXPECT_EQ(On(sheet, 66.9, 69, 85), "25");
  EXPECT_EQ(On(sheet, 66.9 + 23.7, 40, 69), "1500");
  // Whole roubles still print their kopecks, as two digits.
  EXPECT_EQ(On(sheet, 66.9 + 23.7, 69, 85), "00");
  // A sum under one rouble prints "0" for the roubles; the field is not left blank as it is for a
  // total of zero. Here the roubles end at 107 + 23 = 130.
  EXPECT_EQ(On(sheet, 66.9 + 23.7, 100, 130), "0");   // taxable 0.01
  EXPECT_EQ(On(sheet, 66.9 + 23.7, 130, 145), "01");
}

}  // namespace
