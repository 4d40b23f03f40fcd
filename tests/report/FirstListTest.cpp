// Page 1 of the form, element by element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/Declarations.h"
#include "report/FormSheets.h"
#include "report/SheetView.h"

namespace {

using namespace sheetview;
using testdecl::W;

const TDate kToday{2004, 6, 15};

// The declaration goes on by reference, not as a copy, so a test can look afterwards whether
// building the sheet changed it.
TMyQR FirstList(TDeclClass& d) {
  TMyQR sheet;
  MakeFirstList(sheet, d, kToday);
  return sheet;
}

// Everything of page 1 but the characters, for a declaration with the first of
// every choice (address kind 0, sex 0, handed in person).
std::vector<TRow> FixedPage1() {
  std::vector<TRow> r;
  // Single rows go in through add, which takes its row by value. Caps gets the vector itself
  // because one call stands for several lines of text.
  auto add = [&](TRow row) { r.push_back(row); };
  Caps(r, 164, 5, 7, {"Приложение №2", "к приказу ВИРН России", "от 16.10.2003 № ЗК-3-04/540"});
  add(Cap(137, 15, "Форма по КНД", 8, true));
  add(HL(160, 14.8, 42));
  add(HL(160, 18.3, 42));
  for (int x : {160, 166, 172, 178, 184, 190, 196, 202}) add(VL(x, 14.8, 3.5));
  const char* code[] = {"1", "1", "5", "1", "0", "2", "1"};
  // Each digit starts 2 inside its cell: the last one, k = 6, is at 198 in the cell from 196 to
  // 202.
  for (int k = 0; k < 7; ++k) add(Cap(162 + 6 * k, 15, code[k], 8, true));
  add(Cap(27, 20, "НАЛОГОВАЯ ДЕКЛАРАЦИЯ по налогу на доходы физических лиц (4-НДФЛ)", 12, true));
  add(Box(12, 26, 189, 10));
  add(VL(110, 26, 10));
  add(Cap(49, 28, "за 2003 г.", 12));
  add(Cap(112, 28, "Представляется не позднее 30 апреля года, следующего за", 8, true));
  add(Cap(132, 31.2, "истекшим налоговым периодом", 8, true));
  add(Cap(28, 32.2, "(указывается налоговый период, за который представляется декларация)", 5));
  add(HL(78, 36.7, 24));
  add(HL(78, 41.7, 24));
  // Four boxes for the inspection code, from 78 to 102. InspectionCodeOneCharacterPerBox looks for
  // one character in each.
  for (int x : {78, 84, 90, 96, 102}) add(VL(x, 36.7, 5));
  add(Cap(14, 37.7, "Представляется в инспекцию ВИРН России №", 8));
  add(Cap(104, 37.7, "по месту жительства / учета", 8));
  add(Cap(145, 38.1, "(нужное подчеркнуть)", 5));
  // The underline for address kind 0, from 117 to 133. The other kind's starts at 134.
  // MarksAndTheUnderlinedAddressKind finds it as the row straight after the caption above, so no
  // row may come between them.
  add(HL(117, 41.7, 16));
  add(Box(12, 45.2, 189, 6.6, 1, TQRColor::Silver, TQRColor::Silver));
  add(Cap(22, 46.2, "Сведения о налогоплательщике", 10, true));
  add(Cap(22, 54.8, "ИНН", 8));
  add(Dots(40, 58, 56));
  add(Cap(22, 61.2, "Фамилия", 8));
  add(Dots(40, 64.4, 161));
  add(Cap(22, 67.6, "Имя", 8));
  add(Dots(40, 70.8, 161));
  add(Cap(22, 74, "Отчество", 8));
  add(Dots(40, 77.2, 161));
  add(Cap(22, 80.4, "Вид документа, удостоверяющего личность", 8));
  add(Dots(82, 83.6, 119));
  add(Dots(22, 90, 179));
  Caps(r, 22, 92, 8, {"Код", "документа*"});
  Caps(r, 64, 92, 8, {"Серия,", "Номер"});
  add(Dots(40, 98.4, 17));
  add(Dots(82, 98.4, 119));
  Caps(r, 22, 100.4, 8, {"Дата выдачи", "документа"});
  Caps(r, 74, 100.4, 8, {"Дата", "рождения"});
  Caps(r, 176, 100.9, 7, {"(нужное отметить", "знаком \u0425)"});
  add(Cap(129, 103.6, "Пол: мужской", 8));
  add(Cap(157, 103.6, "женский", 8));
  add(Dots(39, 106.8, 34));
  add(Dots(89, 106.8, 34));
  add(Cap(45, 107.3, "(цифрами день, месяц, год)", 5));
  add(Cap(96, 107.3, "(цифрами день, месяц, год)", 5));
  add(Box(149, 100.8, 4, 6));
  add(Box(169, 100.8, 4, 6));
  add(Box(22, 109.8, 179, 29, 2));
  Caps(r, 23, 110.3, 8, {"Адрес места жительства в стране,", "резидентом которой является налогоплательщик"});
  add(Dots(91, 116.7, 108));
  // The address abroad continues on these three lines. They start at 23, further left than the
  // first line at 91, which leaves room for the caption, and so hold more characters.
  for (double y : {123.1, 129.5, 135.9}) add(Dots(23, y, 176));
  Caps(r, 22, 142.3, 8, {"Адрес места жительства или ведения", "деятельности в Российской Федерации:"});
  add(Cap(111, 145.5, "Почтовый индекс", 8));
  add(Cap(168, 145.5, "Код региона*", 8));
  add(Dots(135, 148.7, 30));
  add(Dots(185, 148.7, 16));
  add(Cap(22, 151.9, "Район", 8));
  add(Dots(39, 155.1, 162));
  add(Cap(22, 158.3, "Город", 8));
  add(Dots(39, 161.5, 162));
  add(Cap(22, 164.7, "Населенный пункт (село, поселок и т. п.)", 8));
  add(Dots(77, 167.9, 124));
  add(Cap(22, 171.1, "Улица (проспект, переулок и т. п.)", 8));
  add(Dots(77, 174.3, 124));
  add(Cap(22, 177.5, "Номер дома", 8));
  add(Cap(76, 177.5, "Номер корпуса (строения, владения)", 8));
  add(Cap(159, 177.5, "Номер квартиры", 8));
  add(Dots(40, 180.7, 29));
  add(Dots(127, 180.7, 26));
  add(Dots(182, 180.7, 19));
  Caps(r, 22, 182.7, 8, {"Номер контактного телефона", "домашний:     код"});
  add(Cap(72, 185.9, "т.", 8));
  add(Cap(114, 185.9, "служебный: код", 8));
  add(Cap(164, 185.9, "т.", 8));
  add(Dots(47, 189.1, 19));
  add(Dots(74, 189.1, 31));
  add(Dots(136, 189.1, 19));
  add(Dots(167, 189.1, 34));
  add(Box(111, 191.1, 90, 66, 2, TQRColor::Black, TQRColor::Silver));
  add(Cap(22, 192.1, "Заполняется налогоплательщиком", 8, true));
  add(Cap(113, 192.1, "Заполняется налоговым органом", 8, true));
  // This white field lies inside the silver panel above, which spans 111 to 201 across and 191.1
  // to 257.1 down. The line after it runs along its lower edge: 197.1 + 7 = 204.1. The smaller
  // fields below are made the same way, with 214.3 + 6 = 220.3.
  add(Box(147, 197.1, 50, 7, 1, TQRColor::White, TQRColor::White));
  add(HL(147, 204.1, 50, 2));
  Caps(r, 113, 197.1, 8, {"Декларация", "зарегистрирована за №"});
  Caps(r, 64, 197.1, 8, {"с приложением", "подтверждающих", "документов или", "их копий на            ______ листах"});
  Caps(r, 22, 200.3, 8, {"Декларация", "представлена", "на                     ____ листах"});
  Caps(r, 155, 206.9, 8, {"с приложением", "подтверждающих", "документов или", "их копий на"});
  add(Cap(190, 216.5, "листах", 8));
  Caps(r, 113, 213.3, 8, {"Декларация", "получена на"});
  add(Cap(145, 216.5, "листах", 8));
  add(Box(131, 214.3, 12, 6, 1, TQRColor::White, TQRColor::White));
  add(HL(131, 220.3, 12, 2));
  add(Box(178, 214.3, 12, 6, 1, TQRColor::White, TQRColor::White));
  add(HL(178, 220.3, 12, 2));
  Caps(r, 37, 214.3, 8, {"через", "доверенное лицо"});
  Caps(r, 83, 214.3, 8, {"в электронной", "форме"});
  add(Cap(22, 217.5, "лично", 8));
  add(Cap(66, 217.5, "по почте", 8));
  // One box for each way of handing in, in the order of SubmitWay: in person, through a
  // representative, by post, electronically.
  for (int x : {31, 61, 78, 104}) add(Box(x, 215.5, 4, 6));
  add(Cap(46, 222.7, "(нужное отметить знаком \u0425)", 5, true));
  Caps(r, 22, 227.7, 7, {"Правильность сведений, указанных ", "мною в декларации, подтверждаю:"}, true);
  add(Dots(67, 233.7, 41));
  add(Cap(78, 234.2, "(цифрами день, месяц, год)", 5));
  Caps(r, 113, 227.7, 8, {"Дата представления", "декларации"});
  add(Box(113, 234.1, 40, 4, 1, TQRColor::White, TQRColor::White));
  add(Dots(113, 237.3, 40));
  add(Cap(123, 237.8, "(цифрами день, месяц, год)", 5));
  add(Box(157, 227.7, 40, 10.5, 2));
  add(Cap(160, 237.8, "(подпись работника налогового органа)", 5));
  Caps(r, 113, 242.7, 7, {"Камеральная проверка", "проведена:"}, true);
  add(Box(113, 248.7, 40, 4, 1, TQRColor::White, TQRColor::White));
  add(Dots(113, 251.7, 40));
  add(Cap(123, 252.2, "(цифрами день, месяц, год)", 5));
  add(Box(157, 242.7, 40, 10.5, 2));
  add(Cap(160, 252.8, "(подпись работника налогового органа)", 5));
  add(Box(17, 242.7, 84, 10.5, 2));
  add(Cap(45, 252.8, "(подпись налогоплательщика)", 5));
  add(HL(12, 261.7, 189, 2));
  add(Cap(12, 262.9, "* - значение выбирается из справочника, приведенного на обороте", 8));
  // Italic is set on the row before add copies it; a change made after that would not reach the
  // list.
  TRow warning = Cap(12, 267.7, "Внимание! Декларацию заполнять разборчиво печатными буквами.", 12);
  warning.Italic = true;
  add(warning);
  return r;
}

// A new declaration is enough, since Fixed leaves the characters of the fields out. The underline
// does depend on the data and is expected in its place for address kind 0.
TEST(FirstList, EveryCaptionLineAndBoxInPlace) {
  TDeclClass d;
  const TMyQR sheet = FirstList(d);
  EXPECT_TRUE(sheet.Built);
  ExpectRows(FixedPage1(), Fixed(sheet));
}

// One field's characters: on its base line, within [X0, X1), centred in the slots of
// the field that begins at Left.
struct TFieldCase {
  const char* Name;
  double BaseLine;
  // Kept apart from X0 so that the search can be wider than the field. The series and number start
  // at 82 but are looked for from 60, which also catches a character printed too far left.
  double Left;
  double X0, X1;
  // Not owned. LongTextsContinueOnTheNextLines passes substr(...).c_str(), whose temporary strings
  // live until its call of ExpectFields ends. Moving that table into a variable first would leave
  // these pointers dangling.
  const char* Text;  // UTF-8
};

// Checks the text and the positions separately, and goes on after a failure so that one run
// reports every wrong field. An empty Text demands that no character stands in the range.
void ExpectFields(const TMyQR& sheet, const std::vector<TFieldCase>& cases) {
  for (const TFieldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCells cells = CellsOn(sheet, c.BaseLine, c.X0, c.X1);
    EXPECT_EQ(cells.Text.toStdString(), c.Text);
    ExpectInSlots(cells, c.Left);
  }
}

TEST(FirstList, TheTaxpayersFieldsCharacterByCharacter) {
  TDeclClass d;
  testdecl::FillPerson(d);
  // FillPerson does not set the number of sheets, and only page 1 is built here, so the test gives
  // the count itself.
  d.SheetCount = 3;
  const TMyQR sheet = FirstList(d);
  // Fields that share a base line are told apart by their ranges. On 180.7 the house is read up to
  // 80, the building from 80 to 170 and the flat from 170, so a character that strays into a
  // neighbour's range fails that neighbour's case.
  ExpectFields(sheet, {
                          {"inspection box 1", 40.7, 77, 77, 83, "7"},
                          {"inspection box 2", 40.7, 83, 83, 89, "7"},
                          {"inspection box 3", 40.7, 89, 89, 95, "0"},
                          {"inspection box 4", 40.7, 95, 95, 101, "1"},
                          {"INN: 12 of 16 cells", 58, 40, 0, 210, "123456789047"},
                          {"surname", 64.4, 40, 0, 210, "Иванов"},
                          {"first name", 70.8, 40, 0, 210, "Пётр"},
                          {"patronymic", 77.2, 40, 0, 210, "Сергеевич"},
                          {"document", 83.6, 82, 0, 210, "Паспорт гражданина РФ"},
                          {"no continuation", 90, 22, 0, 210, ""},
                          {"document code", 98.4, 40, 0, 60, "21"},
                          {"series and number", 98.4, 82, 60, 210, "45 03 123456"},
                          {"issued", 106.8, 39, 0, 80, "20.05.2001"},
                          {"born", 106.8, 89, 80, 140, "15.03.1970"},
                          {"address abroad", 116.7, 91, 0, 210, "Германия, Берлин"},
                          {"post index", 148.7, 135, 0, 170, "123456"},
                          {"region", 148.7, 185, 170, 210, "77"},
                          {"district", 155.1, 39, 0, 210, "Центральный"},
                          {"city", 161.5, 39, 0, 210, "Москва"},
                          {"settlement", 167.9, 77, 0, 210, "Зеленоград"},
                          {"street", 174.3, 77, 0, 210, "Тверская"},
                          {"house", 180.7, 40, 0, 80, "1"},
                          {"building", 180.7, 127, 80, 170, "2"},
                          {"flat", 180.7, 182, 170, 210, "15"},
                          {"home code", 189.1, 47, 0, 70, "495"},
                          {"home number", 189.1, 74, 70, 110, "1234567"},
                          {"work code", 189.1, 136, 110, 160, "8495"},
                          {"work number", 189.1, 167, 160, 210, "7654321"},
                          {"sheets: 3 in the first cell", 209.9, 40, 0, 70, "3"},
                          {"attached sheets: two digits", 209.9, 88, 70, 120, "12"},
                          {"today", 233.7, 67, 0, 110, "15.06.2004"},
                          {"tax office's date: the dotted line alone", 237.3, 113, 0, 210, ""},
                          {"tax office's check date: the dotted line alone", 251.7, 113, 0, 210, ""},
                      });
}

TEST(FirstList, InspectionCodeOneCharacterPerBox) {
  const struct {
    const char* Name;
    const char* Code;
    // A blank and nothing are different results: an empty code prints a space in all four boxes,
    // while a code of two digits leaves the last two without any character.
    const char* Boxes[4];
    // The declaration's code after the sheet is built. The blanks printed for an empty code must
    // not find their way back into it.
    const char* Kept;
  } cases[] = {
      {"four digits", "7701", {"7", "7", "0", "1"}, "7701"},
      {"two digits fill the first two boxes", "77", {"7", "7", "", ""}, "77"},
      {"empty: blanks in the boxes, the declaration left empty", "", {" ", " ", " ", " "}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeclClass d;
    d.InspectionCode = c.Code;
    const TMyQR sheet = FirstList(d);
    for (int k = 0; k < 4; ++k) {
      // For k = 2 this reads from 89 to 95, so each character has to be in its own box and not
      // merely on the line.
      const TCells cells = CellsOn(sheet, 40.7, 77 + 6 * k, 83 + 6 * k);
      EXPECT_EQ(cells.Text.toStdString(), c.Boxes[k]) << "box " << k + 1;
      ExpectInSlots(cells, 77 + 6 * k);  // the slot lies inside box k, which runs from 78 + 6k to 84 + 6k
    }
    EXPECT_EQ(d.InspectionCode, c.Kept);
  }
}

TEST(FirstList, MarksAndTheUnderlinedAddressKind) {
  const struct {
    const char* Name;
    // The last case goes past the known choices: sex 7 marks the woman's box, and address kind
    // 65535 underlines the same word as kind 1.
    std::uint16_t Sex, SubmitWay, AddressKind;
    // Each field starts 2 to the left of its box: the sex boxes at 149 and 169 have their fields
    // at 147 and 167, and the box for post at 78 has its field at 76.
    double SexMark, WayMark;  // the fields holding the marks
    TRow Underline;
  } cases[] = {
      {"man, in person, residence", 0, 0, 0, 147, 29, HL(117, 41.7, 16)},
      {"woman, through a representative, registration", 1, 1, 1, 167, 59, HL(134, 41.7, 9)},
      {"by post", 0, 2, 0, 147, 76, HL(117, 41.7, 16)},
      {"electronically", 0, 3, 2, 147, 102, HL(134, 41.7, 9)},
      {"any other way counts as electronically", 7, 65535, 65535, 167, 102, HL(134, 41.7, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeclClass d;
    d.Sex = c.Sex;
    d.SubmitWay = c.SubmitWay;
    d.AddressKind = c.AddressKind;
    const TMyQR sheet = FirstList(d);
    // No range is given, so the whole line is read. Finding a single mark there also shows that
    // the other box is empty.
    const TCells sex = CellsOn(sheet, 105.8);
    // The mark is the Cyrillic capital letter, written as an escape because the Latin X looks the
    // same but would not compare equal.
    EXPECT_EQ(sex.Text, QStringLiteral("\u0425"));
    ExpectInSlots(sex, c.SexMark);
    // The four boxes reach from 215.5 to 221.5, so this base line runs through all of them and a
    // second mark would show up in the text.
    const TCells way = CellsOn(sheet, 219.5);
    EXPECT_EQ(way.Text, QStringLiteral("\u0425"));
    ExpectInSlots(way, c.WayMark);
    const std::vector<TRow> fixed = Fixed(sheet);
    // The underline follows the two lines of the tax office's boxes and its three captions.
    const auto at = std::find_if(fixed.begin(), fixed.end(), [](const TRow& r) {
      return r.Kind == K::Caption && r.Text == QStringLiteral("(нужное подчеркнуть)");
    });
    // This has to stop the test: the next statement reads the row after the one found, which does
    // not exist when the search fails.
    ASSERT_NE(at, fixed.end());
    // Only this row is compared, as a list of one, because the rest of the page is covered by
    // EveryCaptionLineAndBoxInPlace.
    ExpectRows({c.Underline}, {*(at + 1)});
  }
}

TEST(FirstList, LongTextsContinueOnTheNextLines) {
  std::string docName, foreign;
  // The running letters and digits show a character lost or doubled where a line breaks: the
  // address's second line must begin with '3', its character at index 33. They are ASCII, so bytes
  // and characters count the same and the text reads alike in Windows-1251 and UTF-8.
  for (int i = 0; i < 40; ++i) docName += static_cast<char>('A' + i % 26);
  for (int i = 0; i < 200; ++i) foreign += static_cast<char>('0' + i % 10);
  TDeclClass d;
  d.Person.Doc.DocName = docName;
  d.Person.Address.ForeignAddress = foreign;
  const TMyQR sheet = FirstList(d);
  // 36 + 4 of the document's name; 33 + 54 + 54 + 54 of the address, the last 5 lost.
  ExpectFields(sheet, {
                          {"document, first line", 83.6, 82, 0, 210, docName.substr(0, 36).c_str()},
                          {"document, continued", 90, 22, 0, 210, docName.substr(36).c_str()},
                          {"address, characters 1 to 33", 116.7, 91, 0, 210, foreign.substr(0, 33).c_str()},
                          {"address, 34 to 87", 123.1, 23, 0, 210, foreign.substr(33, 54).c_str()},
                          {"address, 88 to 141", 129.5, 23, 0, 210, foreign.substr(87, 54).c_str()},
                          {"address, 142 to 195", 135.9, 23, 0, 210, foreign.substr(141, 54).c_str()},
                      });
}

}  // namespace
