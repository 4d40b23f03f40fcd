/*
 * Lays out the sheets of the form and draws them. Sheet 0 carries the taxpayer's details; each
 * sheet from 1 on has room for two incomes at 30 % and three at special rates, with totals only
 * where they belong. The layout functions put captions, lines and texts on a sheet's band at fixed
 * coordinates and set Built at the end. TFormSheets holds the sheets and reaches those functions
 * through Lay, which computes the figures once and shares them between the income sheets. Build
 * keeps what it lays out, while RenderOnce draws a sheet not yet built from a temporary one.
 */
#include "report/FormSheets.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "report/ReportRender.h"

namespace {

using TBand = TQRSubDetail;

// The texts of the declaration are 1251; captions are the program's own (UTF-8).
constexpr std::string_view kMark = "\xD5";  // Cyrillic capital Ha in 1251, the "Х" of the marks

// The rest of a text after the characters already placed, for the next line of a field. With
// "ABCDE", 3 gives "DE" and 5 gives an empty view, so a continuation line with nothing left is
// still laid out, just without text. Counting bytes is counting characters here because the text
// is 1251. The view points into `text`.
std::string_view From(std::string_view text, std::int32_t placed) {
  return placed < 0 || static_cast<std::size_t>(placed) >= text.size() ? std::string_view()
                                                                        : text.substr(static_cast<std::size_t>(placed));
}

// "Форма по КНД" and the seven boxes of the form's code; the boxes' top line at y.
void FormCode(TBand& b, double y) {
  kvLabel(137, y + 0.2, "Форма по КНД", 8, b, true);
  AddHorLine(b, 160, y, 42);
  AddHorLine(b, 160, y + 3.5, 42);
  // x runs 160, 166 … 202: eight lines for seven boxes, each 6 wide. Digit k then starts 2 to the
  // right of its box's left edge.
  for (int x = 160; x <= 202; x += 6) AddVertLine(b, x, y, 3.5);
  const char* digits[] = {"1", "1", "5", "1", "0", "2", "1"};
  for (int k = 0; k < 7; ++k) kvLabel(162 + 6 * k, y + 0.2, digits[k], 8, b, true);
}

// A text field: its base line at y, dotted when asked; returns the characters placed.
std::int32_t Field(TBand& b, int x, double y, int width, std::string_view text, bool dotted = true) {
  // The count matters to callers that carry a long text on to another line; the others ignore it.
  return kvRek(x, y, width, text, b, dotted).Count;
}

}  // namespace

// ---- page 1 ------------------------------------------------------------------------

void MakeFirstList(TMyQR& sheet, const TDeclClass& decl, const TDate& today) {
  TBand& b = sheet.Band();
  const TPerson& p = decl.Person;

  kvLabel(164, 5, "Приложение №2", "к приказу ВИРН России", "от 16.10.2003 № ЗК-3-04/540", 7, b, false);
  FormCode(b, 14.8);
  kvLabel(27, 20, "НАЛОГОВАЯ ДЕКЛАРАЦИЯ по налогу на доходы физических лиц (4-НДФЛ)", 12, b, true);
  AddBox(b, 12, 26, 189, 10);
  AddVertLine(b, 110, 26, 10);
  kvLabel(49, 28, "за 2003 г.", 12, b, false);
  kvLabel(112, 28, "Представляется не позднее 30 апреля года, следующего за", 8, b, true);
  kvLabel(132, 31.2, "истекшим налоговым периодом", 8, b, true);
  kvLabel(28, 32.2, "(указывается налоговый период, за который представляется декларация)", 5, b, false);

  // The tax office: four boxes, one character of the code in each.
  AddHorLine(b, 78, 36.7, 24);
  AddHorLine(b, 78, 41.7, 24);
  // Five lines, 78 to 102, close four boxes.
  for (int x = 78; x <= 102; x += 6) AddVertLine(b, x, 36.7, 5);
  kvLabel(14, 37.7, "Представляется в инспекцию ВИРН России №", 8, b, false);
  // An empty code prints as blanks in the boxes; the declaration keeps it empty,
  // so that showing the form never changes what a save would write.
  const std::string_view code = decl.InspectionCode.empty() ? std::string_view("      ") : decl.InspectionCode;
  // A code shorter than four characters leaves the remaining boxes blank, and anything after the
  // fourth is not printed. The size is tested before substr, which throws when the start lies
  // beyond the end.
  for (int k = 0; k < 4; ++k)
    Field(b, 77 + 6 * k, 40.7, 55, static_cast<std::size_t>(k) < code.size() ? code.substr(k, 1) : std::string_view(),
          false);
  kvLabel(104, 37.7, "по месту жительства / учета", 8, b, false);
  kvLabel(145, 38.1, "(нужное подчеркнуть)", 5, b, false);
  // Underlines one word of the caption above: "жительства" for 0, "учета" for any other value.
  if (decl.AddressKind == 0)
    AddHorLine(b, 117, 41.7, 16);
  else
    AddHorLine(b, 134, 41.7, 9);

  // The taxpayer.
  AddBox(b, 12, 45.2, 189, 6.6, 1, TQRColor::Silver, TQRColor::Silver);
  kvLabel(22, 46.2, "Сведения о налогоплательщике", 10, b, true);
  kvLabel(22, 54.8, "ИНН", 8, b, false);
  Field(b, 40, 58, 56, p.Info.INN);
  kvLabel(22, 61.2, "Фамилия", 8, b, false);
  Field(b, 40, 64.4, 161, p.Info.Surname);
  kvLabel(22, 67.6, "Имя", 8, b, false);
  Field(b, 40, 70.8, 161, p.Info.FirstName);
  kvLabel(22, 74, "Отчество", 8, b, false);
  Field(b, 40, 77.2, 161, p.Info.Patronymic);
  kvLabel(22, 80.4, "Вид документа, удостоверяющего личность", 8, b, false);
  // The document's name may take two lines: what the first has no room for starts the second. If
  // 30 characters fit on the first, the second begins with character 30, counted from 0. What the
  // second cannot hold is not printed.
  const std::int32_t docName = Field(b, 82, 83.6, 119, p.Doc.DocName);
  Field(b, 22, 90, 179, From(p.Doc.DocName, docName));
  kvLabel(22, 92, "Код", "документа*", 8, b, false);
  kvLabel(64, 92, "Серия,", "Номер", 8, b, false);
  Field(b, 40, 98.4, 17, p.Doc.DocCode);
  Field(b, 82, 98.4, 119, p.Doc.DocSeriesNumber);
  kvLabel(22, 100.4, "Дата выдачи", "документа", 8, b, false);
  kvLabel(74, 100.4, "Дата", "рождения", 8, b, false);
  kvLabel(176, 100.9, "(нужное отметить", "знаком Х)", 7, b, false);
  kvLabel(129, 103.6, "Пол: мужской", 8, b, false);
  kvLabel(157, 103.6, "женский", 8, b, false);
  Field(b, 39, 106.8, 34, p.Doc.DocIssueDate);
  Field(b, 89, 106.8, 34, p.Info.BirthDate);
  kvLabel(45, 107.3, "(цифрами день, месяц, год)", 5, b, false);
  kvLabel(96, 107.3, "(цифрами день, месяц, год)", 5, b, false);
  AddBox(b, 149, 100.8, 4, 6);
  AddBox(b, 169, 100.8, 4, 6);
  // The mark's field starts 2 to the left of its box (147 for the box at 149, 167 for the one at
  // 169). Any value other than 0 marks the second box.
  Field(b, decl.Sex == 0 ? 147 : 167, 105.8, 10, kMark, false);

  // The address abroad, continued over four lines.
  AddBox(b, 22, 109.8, 179, 29, 2);
  kvLabel(23, 110.3, "Адрес места жительства в стране,", "резидентом которой является налогоплательщик", 8, b, false);
  const std::string_view foreign = p.Address.ForeignAddress;
  // `placed` is the running total over the lines, not the count of the last one. If the first line
  // takes 50 characters and the second 80, the third starts at 130. Once the text has run out the
  // lines left are laid out empty; a text too long for all four is cut.
  std::int32_t placed = Field(b, 91, 116.7, 108, foreign);
  for (double y : {123.1, 129.5, 135.9}) placed += Field(b, 23, y, 176, From(foreign, placed));

  // The address in Russia and the telephones.
  kvLabel(22, 142.3, "Адрес места жительства или ведения", "деятельности в Российской Федерации:", 8, b, false);
  kvLabel(111, 145.5, "Почтовый индекс", 8, b, false);
  kvLabel(168, 145.5, "Код региона*", 8, b, false);
  Field(b, 135, 148.7, 30, p.Address.PostIndex);
  Field(b, 185, 148.7, 16, p.Address.RegionCode);
  kvLabel(22, 151.9, "Район", 8, b, false);
  Field(b, 39, 155.1, 162, p.Address.District);
  kvLabel(22, 158.3, "Город", 8, b, false);
  Field(b, 39, 161.5, 162, p.Address.City);
  kvLabel(22, 164.7, "Населенный пункт (село, поселок и т. п.)", 8, b, false);
  Field(b, 77, 167.9, 124, p.Address.Settlement);
  kvLabel(22, 171.1, "Улица (проспект, переулок и т. п.)", 8, b, false);
  Field(b, 77, 174.3, 124, p.Address.Street);
  kvLabel(22, 177.5, "Номер дома", 8, b, false);
  kvLabel(76, 177.5, "Номер корпуса (строения, владения)", 8, b, false);
  kvLabel(159, 177.5, "Номер квартиры", 8, b, false);
  Field(b, 40, 180.7, 29, p.Address.House);
  Field(b, 127, 180.7, 26, p.Address.Building);
  Field(b, 182, 180.7, 19, p.Address.Flat);
  kvLabel(22, 182.7, "Номер контактного телефона", "домашний:     код", 8, b, false);
  kvLabel(72, 185.9, "т.", 8, b, false);
  kvLabel(114, 185.9, "служебный: код", 8, b, false);
  kvLabel(164, 185.9, "т.", 8, b, false);
  Field(b, 47, 189.1, 19, p.HomePhone.PhoneCode);
  Field(b, 74, 189.1, 31, p.HomePhone.PhoneNumber);
  Field(b, 136, 189.1, 19, p.WorkPhone.PhoneCode);
  Field(b, 167, 189.1, 34, p.WorkPhone.PhoneNumber);

  // Handing in; the tax office's block is grey with white blanks laid over it.
  AddBox(b, 111, 191.1, 90, 66, 2, TQRColor::Black, TQRColor::Silver);
  kvLabel(22, 192.1, "Заполняется налогоплательщиком", 8, b, true);
  kvLabel(113, 192.1, "Заполняется налоговым органом", 8, b, true);
  // The white blanks have to come after the grey box, or it would cover them.
  AddBox(b, 147, 197.1, 50, 7, 1, TQRColor::White, TQRColor::White);
  AddHorLine(b, 147, 204.1, 50, 2);
  kvLabel(113, 197.1, "Декларация", "зарегистрирована за №", 8, b, false);
  kvLabel(64, 197.1, "с приложением", "подтверждающих", "документов или", "их копий на            ______ листах", 8, b);
  kvLabel(22, 200.3, "Декларация", "представлена", "на                     ____ листах", 8, b, false);
  // Page 1 is counted too: with two income sheets this prints 3.
  Field(b, 40, 209.9, 22, std::to_string(decl.SheetCount), false);
  Field(b, 88, 209.9, 22, decl.ExpenseDocSheets, false);
  kvLabel(155, 206.9, "с приложением", "подтверждающих", "документов или", "их копий на", 8, b);
  kvLabel(190, 216.5, "листах", 8, b, false);
  kvLabel(113, 213.3, "Декларация", "получена на", 8, b, false);
  kvLabel(145, 216.5, "листах", 8, b, false);
  AddBox(b, 131, 214.3, 12, 6, 1, TQRColor::White, TQRColor::White);
  AddHorLine(b, 131, 220.3, 12, 2);
  AddBox(b, 178, 214.3, 12, 6, 1, TQRColor::White, TQRColor::White);
  AddHorLine(b, 178, 220.3, 12, 2);
  kvLabel(37, 214.3, "через", "доверенное лицо", 8, b, false);
  kvLabel(83, 214.3, "в электронной", "форме", 8, b, false);
  kvLabel(22, 217.5, "лично", 8, b, false);
  kvLabel(66, 217.5, "по почте", 8, b, false);
  for (int x : {31, 61, 78, 104}) AddBox(b, x, 215.5, 4, 6);
  // The order of the values is that of the boxes from left to right: 0 in person, 1 through a
  // proxy, 2 by post, anything else in electronic form. As with the sex above, the mark starts 2
  // to the left of its box, so 29 belongs to the box at 31.
  const int way = decl.SubmitWay == 0 ? 29 : decl.SubmitWay == 1 ? 59 : decl.SubmitWay == 2 ? 76 : 102;
  Field(b, way, 219.5, 10, kMark, false);
  kvLabel(46, 222.7, "(нужное отметить знаком Х)", 5, b, true);

  // Confirmation, dates and signatures.
  kvLabel(22, 227.7, "Правильность сведений, указанных ", "мною в декларации, подтверждаю:", 7, b, true);
  // The date is the caller's, not read from the clock here, so the same declaration and date give
  // the same page.
  Field(b, 67, 233.7, 41, FormatDate(today));
  kvLabel(78, 234.2, "(цифрами день, месяц, год)", 5, b, false);
  kvLabel(113, 227.7, "Дата представления", "декларации", 8, b, false);
  AddBox(b, 113, 234.1, 40, 4, 1, TQRColor::White, TQRColor::White);
  // An empty text still gives the dotted base line, on which the tax office writes the date by
  // hand.
  Field(b, 113, 237.3, 40, std::string_view());
  kvLabel(123, 237.8, "(цифрами день, месяц, год)", 5, b, false);
  AddBox(b, 157, 227.7, 40, 10.5, 2, TQRColor::Black, TQRColor::White);
  kvLabel(160, 237.8, "(подпись работника налогового органа)", 5, b, false);
  kvLabel(113, 242.7, "Камеральная проверка", "проведена:", 7, b, true);
  AddBox(b, 113, 248.7, 40, 4, 1, TQRColor::White, TQRColor::White);
  Field(b, 113, 251.7, 40, std::string_view());
  kvLabel(123, 252.2, "(цифрами день, месяц, год)", 5, b, false);
  AddBox(b, 157, 242.7, 40, 10.5, 2, TQRColor::Black, TQRColor::White);
  kvLabel(160, 252.8, "(подпись работника налогового органа)", 5, b, false);
  AddBox(b, 17, 242.7, 84, 10.5, 2, TQRColor::Black, TQRColor::White);
  kvLabel(45, 252.8, "(подпись налогоплательщика)", 5, b, false);
  AddHorLine(b, 12, 261.7, 189, 2);
  kvLabel(12, 262.9, "* - значение выбирается из справочника, приведенного на обороте", 8, b, false);
  // Named, unlike the other captions, because its line has to be reached after it is made in order
  // to turn it italic.
  kvLabel warning(12, 267.7, "Внимание! Декларацию заполнять разборчиво печатными буквами.", 12, b, false);
  warning.Lines[0]->SetItalic(true);

  // Set last, since Build and RenderOnce take it to mean that the sheet is complete and only needs
  // drawing.
  sheet.Built = true;
}

// ---- page 2 ------------------------------------------------------------------------

namespace {

// The income at an index, or null where the list has none, which is how the unused rows of a sheet
// come about. The sign is tested before the cast, as a negative index would turn into a huge
// unsigned one. The pointer is into the list, so it holds only while the list is not changed.
const TPercent* EntryAt(const TIncomeList& list, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// Goes with EntryAt and follows the same bounds, so a row without an income gets an empty name as
// well.
std::string_view NameAt(const TIncomeList& list, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) < list.size() ? list.SourceName(static_cast<std::size_t>(index))
                                                                        : std::string_view();
}

// A source name over its two fields: what the first does not hold goes on the second.
void SourceName(TBand& b, int x, double y, int width, double y2, std::string_view name) {
  // The second field always starts at the left margin and spans the form's full width, whatever
  // the place of the first.
  const std::int32_t placed = Field(b, x, y, width, name);
  Field(b, 12, y2, 189, From(name, placed));
}

// These four let the rows be laid out the same way with or without an income: null gives an empty
// code and zero amounts, so callers need no test of their own.
std::string CodeText(const TPercent* e) { return e ? std::to_string(e->Code) : std::string(); }
Money AmountOf(const TPercent* e) { return e ? e->Amount : Money(); }
Money TaxableOf(const TPercent* e) { return e ? e->TaxableAmount : Money(); }
// The tax is rounded to whole roubles for each income by itself, while the two amounts beside it
// stay Money.
std::int64_t WithheldOf(const TPercent* e) { return e ? RoundRub(e->TaxWithheld) : 0; }

// The coordinates are those of the upper row, and `d` moves the whole row down. With 23.7 the
// closing line falls at 68.1 + 23.7 = 91.8, just above the totals' captions at 92.1, so a change
// in the row's height has to be matched there.
void Row30(TBand& b, double d, const TPercent* e, std::string_view name) {
  kvLabel(12, 44.7 + d,
          "Наименование вида деятельности, в результате которой получен доход, или организации - источника "
          "выплаты дохода.",
          7, b, false);
  kvLabel(12, 47.9 + d, "Если источник выплаты дохода - физическое лицо,", "то указывается его фамилия, имя, отчество", 7,
          b, false);
  SourceName(b, 70, 53.9 + d, 131, 59.4 + d, name);
  kvLabel(12, 61.4 + d, "Код", "дохода", 7, b, false);
  kvLabel(35, 61.4 + d, "Сумма", "дохода", 7, b, false);
  kvLabel(90, 61.4 + d, "Облагаемая", "сумма дохода", 7, b, false);
  kvLabel(149, 61.4 + d, "Сумма", "удержанного налога", 7, b, false);
  Field(b, 20, 66.9 + d, 15, CodeText(e));
  kvRek(44, 66.9 + d, 25, AmountOf(e), b);
  kvRek(107, 66.9 + d, 23, TaxableOf(e), b);
  kvRek(174, 66.9 + d, 21, WithheldOf(e), b);
  AddHorLine(b, 12, 68.1 + d, 189);
}

// Here `e` is the block's top and `entry` the income, whereas in Row30 `e` is the income.
// Everything is placed relative to the top, and the captions are numbered from `block`: block 2
// gives "2.2." for the source and "2.2.1." to "2.2.5." for its fields.
void SpecialBlock(TBand& b, int block, double e, const TPercent* entry, std::string_view name) {
  const QString n = QStringLiteral("2.%1.").arg(block);
  kvLabel(12, e, n + " Наименование источника выплаты доходов", 8, b, false);
  SourceName(b, 80, e + 3.2, 121, e + 8.7, name);
  kvLabel(12, e + 10.7, n + "1. Код дохода", 8, b, false);
  kvLabel(37, e + 10.7, n + "2. Сумма дохода", 8, b, false);
  kvLabel(82, e + 10.7, n + "3. Облагаемая сумма дохода", 8, b, false);
  kvLabel(127, e + 10.7, n + "4. Ставка налога", 8, b, false);
  kvLabel(157, e + 10.7, n + "5. Сумма удержанного налога", 8, b, false);
  Field(b, 12, e + 18.7, 20, CodeText(entry));
  kvRek(37, e + 18.7, 26, AmountOf(entry), b);
  kvRek(82, e + 18.7, 26, TaxableOf(entry), b);
  // A missing income gives an empty text here rather than a rate of zero. The percent sign is a
  // caption of its own and is there in either case.
  Field(b, 127, e + 18.7, 14, entry ? entry->Rate.ToString() : std::string());
  kvRek(157, e + 18.7, 39, WithheldOf(entry), b);
  kvLabel(147, e + 14.7, "%", 14, b, false);
  AddHorLine(b, 12, e + 19.9, 189);
}

// One byte is one letter because the name is 1251; in UTF-8 this would cut a Cyrillic letter in
// half. An empty name gives a blank. The view points into `name`, which therefore has to be a
// string that outlives the call, not a temporary.
std::string_view Initial(const std::string& name) {
  return name.empty() ? std::string_view(" ") : std::string_view(name).substr(0, 1);
}

}  // namespace

// `s` is the index of the sheet within the form, so income sheets start at 1: the index arithmetic
// below would give negative positions for 0. `figures` belongs to the whole declaration, and this
// function only decides which of its totals this sheet shows.
void MakeSecondList(TMyQR& sheet, const TDeclClass& decl, int s, const TFormFigures& figures) {
  TBand& b = sheet.Band();
  const TPerson& p = decl.Person;
  // Widened first, so that the products below are computed in 64 bits.
  const std::int64_t sheetNo = s;
  // The count includes page 1, so of three sheets the last has index 2.
  const bool last = s == decl.SheetCount - 1;
  const std::int64_t count30 = decl.Income30Count();
  // True on the sheet that holds the last income at 30 %, whether it fills the lower row or only
  // the upper one. With 3 such incomes sheet 2 matches through 2 * 2 - 1, with 4 through 2 * 2.
  // This need not be the form's last sheet: special incomes may run on for longer.
  const bool totals30 = count30 > 0 && (count30 == 2 * sheetNo || count30 == 2 * sheetNo - 1);

  // Header.
  AddLabel(b, 12, 16, "№ декларации", 10, false);
  AddHorLine(b, 37, 19, 62);
  AddLabel(b, 12, 24, "ИНН", 10, false);
  kvText(38, 27, 100, p.Info.INN, b);
  AddHorLine(b, 37, 27, 62);
  AddLabel(b, 12, 32, "Фамилия", 10, false);
  kvText(38, 35, 100, p.Info.Surname, b);
  AddHorLine(b, 37, 35, 134);
  AddLabel(b, 173, 32, "И.", 10, false);
  kvText(180, 35, 7, Initial(p.Info.FirstName), b);
  AddHorLine(b, 179, 35, 7);
  AddLabel(b, 187, 32, "О.", 10, false);
  kvText(195, 35, 7, Initial(p.Info.Patronymic), b);
  AddHorLine(b, 194, 35, 7);
  AddLabel(b, 174, 14, "Лист", 8, true);
  AddLabel(b, 185, 7, "02", 30, true);
  FormCode(b, 18.8);
  AddBox(b, 12, 37, 189, 4.3, 1, TQRColor::Silver, TQRColor::Silver);
  AddLabel(b, 22, 37.13, "Доходы физических лиц, не являющихся налоговыми резидентами Российской Федерации", 10, true,
           true);

  // Item 1: two incomes at 30 %, and the totals on the sheet of the last one.
  kvLabel(12, 41.5, "1. Доходы, подлежащие налогообложению по ставке 30%", 8, b, true);
  // Sheet 1 shows incomes 0 and 1, sheet 2 shows 2 and 3. The totals test above relies on the same
  // two per sheet, so the two have to change together.
  for (int k = 0; k < 2; ++k)
    Row30(b, 23.7 * k, EntryAt(decl.Incomes30, 2 * sheetNo - 2 + k), NameAt(decl.Incomes30, 2 * sheetNo - 2 + k));
  kvLabel(49, 92.1, "1.1. Общая", "сумма дохода", 7, b, false);
  kvLabel(137, 92.1, "1.2. Сумма", "удержанного налога", 7, b, false);
  kvLabel(12, 92.6, "Итого по пункту 1:", 9, b, true);
  // A sheet without the totals passes zero values but keeps the captions and the fields, so the
  // form looks the same on each income sheet.
  kvRek(70, 97.6, 40, totals30 ? figures.Item1_1 : Money(), b);
  kvRek(165, 97.6, 30, totals30 ? figures.Item1_2 : std::int64_t{0}, b);
  AddHorLine(b, 12, 98.8, 189);

  // Item 2: three incomes at special rates.
  kvLabel(12, 100.6,
          "2.Доходы, в отношении которых в соответствии с международным законодательством применяются особые "
          "налоговые ставки",
          8, b, true);
  // The tops are 22.7 apart. A block's closing line lies 19.9 below its top, so the first ends at
  // 124.5 and leaves a gap before the next at 127.3.
  const double blockTops[] = {104.6, 127.3, 150.0};
  // Sheet 1 takes special incomes 0 to 2, sheet 2 takes 3 to 5. With 4 of them in all, sheet 2
  // fills its first block and lays out the other two without an income.
  for (int k = 0; k < 3; ++k)
    SpecialBlock(b, k + 1, blockTops[k], EntryAt(decl.IncomesSpecial, 3 * sheetNo - 3 + k),
                 NameAt(decl.IncomesSpecial, 3 * sheetNo - 3 + k));

  // Items 3 to 5 and the foot; their figures only on the last sheet.
  kvLabel(12, 172.2, "3. Сумма налога, уплаченная налогоплательщиком", 9, b, true);
  kvRek(137, 174.9, 57, last ? figures.Item3 : std::int64_t{0}, b);
  AddHorLine(b, 12, 176.1, 189);
  kvLabel(12, 178.4, "4. Расчет суммы налога, подлежащий к доплате (возврату)", 9, b, true);
  kvLabel(12, 184.9, "4.1. Сумма налога к уплате", 8, b, false);
  kvLabel(12, 188.1,
          "(п. 1.1 х 0.3 + налог, рассчитаный с доходов п.2 в соответствии с Договором об избежании двойного "
          "налогообложения.",
          "При этом, сумма налога менее 50 копеек отбрасывается, а 50 копеек и более округляется до полного рубля).", 5,
          b, false);
  kvLabel(12, 195.1, "4.2. Сумма удержанного и уплаченного",
          "авансом налога (п. 1.2 + п. 2.1.5 +п. 2.2.5 +п. 2.3.5 + п. 3)", 8, b, false);
  kvLabel(12, 203.5, "4.3. Сумма налога, подлежащая возврату из бюджета", 8, b, true);
  kvLabel(12, 206.7,
          "(Вычтите п. 4.1 из п. 4.2. Если значение п. 4.1 больше или равно значению п. 4.2, то п. 4.3 не "
          "заполняется.)",
          5, b, false);
  kvLabel(12, 210.2, "4.4. Сумма налога, подлежащая к доплате в бюджет", 8, b, true);
  kvLabel(12, 213.4,
          "(Вычтите п. 4.2 из п. 4.1. Если значение п. 4.1 меньше или равно значению п. 4.2, то п. 4.4 не "
          "заполняется.)",
          5, b, false);
  AddHorLine(b, 12, 217.6, 189);
  kvLabel(12, 219.9, "5. Расчет сумм авансовых платежей по налогу *", 9, b, true);
  kvLabel(12, 226.4, "5.1. Сумма предполагаемого дохода", 8, b, false);
  kvLabel(12, 232.8, "5.2. Сумма авансовых платежей налога", 8, b, false);
  kvLabel(12, 239.2,
          "* (заполняется предпринимателями, частными нотариусами и другими лицами, занимающимися частной "
          "практикой)",
          8, b, true);
  AddHorLine(b, 12, 243.4, 189);
  kvLabel(12, 245.2, "Документы или их копии", "прилагаются на ", 8, b, false);
  kvLabel(94, 248.4, "листах.", 8, b, false);
  kvLabel(12, 253.1, "Правильность сведений, указанных мною на", "данной странице декларации, подтверждаю", 8, b, false);
  AddBox(b, 74, 252.6, 63, 14, 2);
  kvLabel(92, 263.6, "(Подпись налогоплательщика)", 6, b, false);
  kvLabel(142, 253.1, "При недостатке места используются", "дополнительные листы. При этом итоговые",
          "поля пунктов 1 и 2, а также пункты 3-5", "заполняются на последнем из них.", 8, b);
  // The figures go beside captions laid out further up: 192.6 to 216.6 belong to 4.1 to 4.4, and
  // 230.6 and 237.6 to 5.1 and 5.2. Moving a caption means moving its figure here. Nothing is
  // added up at this point; the values come ready from `figures`.
  kvRek(137, 192.6, 57, last ? figures.Item4_1 : std::int64_t{0}, b);
  kvRek(137, 200.6, 57, last ? figures.Item4_2 : std::int64_t{0}, b);
  kvRek(137, 208.6, 57, last ? figures.Item4_3 : std::int64_t{0}, b);
  kvRek(137, 216.6, 57, last ? figures.Item4_4 : std::int64_t{0}, b);
  kvRek(137, 230.6, 45, last ? figures.Item5_1 : Money(), b);
  kvRek(137, 237.6, 57, last ? figures.Item5_2 : std::int64_t{0}, b);
  // The same text as on page 1, so the two places agree.
  Field(b, 75, 251.6, 17, last ? std::string_view(decl.ExpenseDocSheets) : std::string_view());

  sheet.Built = true;
}

// For laying out a single sheet on its own: the figures are computed anew at each call, which is
// why TFormSheets uses the other overload with the ones it keeps.
void MakeSecondList(TMyQR& sheet, const TDeclClass& decl, int s) { MakeSecondList(sheet, decl, s, FormFigures(decl)); }

// ---- the sheets of one form ----------------------------------------------------------

TFormSheets::TFormSheets(TDeclClass& decl, const TDate& today)
    : decl_(decl), today_(today), sheets_(static_cast<std::size_t>(decl.SheetCount < 2 ? 2 : decl.SheetCount)) {}

// The range is checked before the cast, so a wrong index ends in an exception instead of an access
// outside the vector. Build and RenderOnce get their check from here.
TMyQR& TFormSheets::Sheet(int index) {
  if (index < 0 || index >= SheetCount()) throw std::out_of_range("sheet index out of range");
  return sheets_[static_cast<std::size_t>(index)];
}

// Unlike Sheet, an index out of range is simply not built, so this can be asked about any number.
bool TFormSheets::IsBuilt(int index) const {
  return index >= 0 && index < SheetCount() && sheets_[static_cast<std::size_t>(index)].Built;
}

// Fills whichever sheet it is handed, a kept one or a temporary one, and does not look at Built:
// callers make sure that the sheet is still empty.
void TFormSheets::Lay(TMyQR& sheet, int index) {
  if (index == 0) {
    MakeFirstList(sheet, decl_, today_);
    return;
  }
  // Computed when the first income sheet is laid out, so showing page 1 alone does not need it.
  // The result then serves the later sheets, including those laid out only for one drawing.
  if (!figures_) figures_ = FormFigures(decl_);
  MakeSecondList(sheet, decl_, index, *figures_);
}

// The reference is to the kept sheet, so a second call returns the same one without laying it out
// again.
TMyQR& TFormSheets::Build(int index) {
  TMyQR& sheet = Sheet(index);
  if (!sheet.Built) Lay(sheet, index);
  return sheet;
}

void TFormSheets::Render(int index, QPainter& painter) { RenderSheet(Build(index), painter); }

// Meant for going through the whole form once, as the PDF does: at most one temporary sheet exists
// at a time, however many there are. A sheet that Build has already made is used as it is.
void TFormSheets::RenderOnce(int index, QPainter& painter) {
  TMyQR& kept = Sheet(index);
  if (kept.Built) {
    RenderSheet(kept, painter);
    return;
  }
  // Gone when the function returns; the kept sheet stays empty and IsBuilt goes on answering false
  // for it.
  TMyQR scratch;
  Lay(scratch, index);
  RenderSheet(scratch, painter);
}
