/*
 * Declarations are filled in memory, exported and compared with the expected lines or bytes.
 * Readable values start as UTF-8, go into the declaration as Windows-1251 and come out of the
 * export in capitals and in code page 866. The helpers here convert through iconv, so an error in
 * the program's own tables cannot cancel itself out. Tests of the text collect the pieces of
 * BuildExportText in memory, while those of WriteExportFile work in a TempDir of their own. Cases
 * that need fewer rights or a size limit run the export in a forked child.
 */
#include "calc/ExportFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

#include "calc/check_export/ExportKnownTexts.h"
#include "calc/check_export/Fixtures.h"

namespace fs = std::filesystem;
using fixtures::Cp;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Single digits in month, day, hour, minute and second show whether the stamps are padded: this
// moment has to come out as 0305090703 in the file's identifier and as 05.03.2004 in the
// document's date.
const TDateTime kNow{{2004, 3, 5}, 9, 7, 3};

Money M(const char* text) { return Money::Parse(text).value(); }

// Amount and TaxableAmount get the same value here. The export line prints Amount, as the
// known-text test shows: it sets Amount alone and still expects 1.00.
TPercent& Add30(TDeclClass& d, const std::string& source, int code, const char* amount, const char* withheld) {
  TPercent& e = d.Income30(d.AddIncome30(Cp(source)));
  e.Code = code;
  e.Amount = M(amount);
  e.TaxableAmount = M(amount);
  e.TaxWithheld = M(withheld);
  e.Rate = Money::FromRoubles(30);
  return e;
}

// The lines that begin with this key (the key includes its colon).
std::vector<std::string> WithKey(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> out;
  // A line shorter than the key simply compares unequal. With the colon in the key, "ФИО:" does
  // not pick up "ФИООтпрФЛ:". No match gives an empty list, which is how tests prove that a line
  // was left out.
  for (const auto& l : lines)
    if (l.compare(0, key.size(), key) == 0) out.push_back(l);
  return out;
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps CR LF as it stands on every platform. A file that cannot be opened reads as
  // an empty string, so the comparison that follows is what fails.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// UTF-8 straight to code page 866, independent of the program's own tables.
std::string Utf8To866(const std::string& utf8) {
  iconv_t cd = iconv_open("CP866", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // One byte per character is enough in 866, so this buffer cannot run short. iconv moves dst and
  // lowers dstLeft as it writes, and what is left of dstLeft is cut off the end below.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t srcLeft = utf8.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  // iconv returns -1 for a character that 866 lacks, so expected texts must already hold the
  // replacements, such as a plain quote for «, and not the character that went in.
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<std::size_t>(-1)) << utf8;
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// The bytes of the export file, all pieces together.
std::string ExportText(const TDeclClass& d, const TDateTime& now) {
  std::string text;
  // The piece is a view, so its bytes are appended at once and the view is not kept after the
  // call.
  BuildExportText(d, now, [&](std::string_view piece) { text += piece; });
  return text;
}

// Code page 866 to UTF-8, independent of the program's own tables.
std::string Utf8Of866(const std::string& cp866) {
  iconv_t cd = iconv_open("UTF-8", "CP866");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A byte of 866 can need three bytes in UTF-8, as the box-drawing characters do, hence three
  // times the size.
  std::string out(cp866.size() * 3 + 4, '\0');
  char* src = const_cast<char*>(cp866.data());
  std::size_t srcLeft = cp866.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// The lines of the export's text in UTF-8, each of them ended by CR LF.
std::vector<std::string> Lines(const TDeclClass& d, const TDateTime& now = kNow) {
  const std::string text = ExportText(d, now);
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The text is split while still in 866 and each line is decoded on its own. A lone CR or LF does
  // not end a line but stays inside it, where a comparison will show it. After the loop, at stands
  // just past the last CR LF, so it equals the size only if the last line was ended too.
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(Utf8Of866(text.substr(at, end - at)));
  EXPECT_EQ(at, text.size()) << "text after the last CR LF";
  return lines;
}

// A folder that belongs to one test and goes away with it, whatever the test left inside. Tests
// can therefore check the complete list of entries, which also reveals a leftover temporary file.
class TempDir {
public:
  TempDir() {
    // mkdtemp writes the final name over the six X characters, so the pattern has to be a writable
    // string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "tavelia-export-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // ReadOnlyFolder takes the write permission away, and without it the entries could not be
    // removed. Both calls report through ec because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified, so the names are sorted before tests
    // compare them.
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string path_;
};

TEST(ExportFormats, TwoDecimals) {
  // The text is changed in place. Missing decimals are filled up to two, but longer fractions are
  // not cut: 0.0001 stays as it is. A decimal comma becomes a point, and an empty text becomes
  // ".00" with no zero in front.
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"1234", "1234.00"}, {"1234.5", "1234.50"}, {"1234.56", "1234.56"}, {"1234,5", "1234.50"},
      {"0", "0.00"},       {"0.0001", "0.0001"},  {"-3.5", "-3.50"},      {"", ".00"},
  };
  for (const auto& c : cases) {
    std::string t = c.In;
    TwoDecimals(t);
    EXPECT_EQ(t, c.Out) << c.In;
  }
}

TEST(ExportFormats, CommasToSpaces) {
  // Each comma gives exactly one space, so neighbours are not merged and the length stays the
  // same.
  std::string t = ",a,,b,";
  CommasToSpaces(t);
  EXPECT_EQ(t, " a  b ");

  // Eight bytes go at once: every byte value, at every place in a word and
  // in the tail after the last whole word.
  for (std::size_t shift = 0; shift < 9; ++shift) {
    std::string in(shift, ',');
    for (int b = 0; b < 256; ++b) in += static_cast<char>(b);
    in += ",\xAC,\x2C";
    std::string expected = in;
    std::replace(expected.begin(), expected.end(), ',', ' ');
    CommasToSpaces(in);
    EXPECT_EQ(in, expected) << shift;
  }
}

TEST(ExportFileName, TakesFiveDigitsOfTheInnOrZeros) {
  // The name takes the fifth to ninth characters of the INN: 1234 56789 047 gives O, 56789, 02 and
  // .001. If those five are not all there or not all digits, 00000 takes their place, so a slash
  // or a line break from the INN cannot get into a path.
  struct {
    const char* Inn;
    const char* Name;
  } cases[] = {
      {"123456789047", "O5678902.001"},
      {"1234567890", "O5678902.001"},
      {"", "O0000002.001"},
      {"            ", "O0000002.001"},
      {"12345678", "O0000002.001"},  // too short for five characters
      {"1234     047", "O0000002.001"},
      {"12../../x", "O0000002.001"},
      {"1234abcde", "O0000002.001"},
      {"1234/6789012", "O0000002.001"},
      {"1234567\n9012", "O0000002.001"},
  };
  for (const auto& c : cases) {
    TDeclClass d;
    d.Person.Info.INN = c.Inn;
    EXPECT_EQ(ExportFileName(d), c.Name) << '"' << c.Inn << '"';
  }
}

// A declaration without INN, with every optional line present.
void FillGolden(TDeclClass& d) {
  // This goes first because it sets name, document and foreign address; the lines below add to it.
  // It leaves the INN empty, which the birth, document and address lines depend on.
  fixtures::FillComplete(d);
  d.InspectionCode = "7701";
  TPerson& p = d.Person;
  // The work phone must be empty, or the home phone below would not get its line.
  p.WorkPhone = {"", ""};
  p.HomePhone = {"495", "7654321"};
  // The blanks around the index and before the city test trimming: the address line has 123456 and
  // МОСКВА without them. Address parts that are not set stay as empty places between commas.
  p.Address.PostIndex = " 123456 ";
  p.Address.RegionCode = "77";
  p.Address.City = Cp(" Москва");
  p.Address.Street = Cp("ул. Тверская");
  p.Address.House = "1";
  p.Address.Building = Cp("2а");
  p.Address.Flat = "3";
  Add30(d, "ООО Ромашка, филиал", 1010, "1000.05", "300");
  TPercent& s = d.IncomeSpecial(d.AddIncomeSpecial("Acme Corp"));
  s.Code = 1011;
  s.Amount = M("2000");
  s.TaxableAmount = M("2000");
  s.Rate = M("15");
  s.TaxWithheld = M("100");
  d.AdvanceTax = M("50");
  d.ExpectedIncome = M("150000.5");
  // As the Check command leaves them.
  d.TaxTotal = M("600");
  // ComputeTotals is not run here, so the totals are given by hand, but they agree with the
  // incomes: 300 and 100 withheld plus 50 in advance make 450, which leaves 150 of the 600 to pay.
  // The zero refund writes no line.
  d.TaxPaidTotal = M("450");
  d.TaxToPay = M("150");
  d.TaxToRefund = M("0");
}

// "###" closes a block, "@@@" stands before and after the document, and "===" ends the file.
// КолПокФОтч counts the lines of the report without the separators: 11 from ПризФОтч to КолПокФОтч
// itself, one for each of the two incomes, one of totals and five amounts make 19.
const std::vector<std::string> kGolden = {
    "ИдФайл:000000000000*********20030305090703",
    "ТипИнф:ОТЧЕТНОСТЬНП",
    "ВерсФорм:2.01",
    "ИдПол:7701",
    "ВерсПрог:Tavelia",
    "КолДок:1",
    "###",
    "ФИООтпрФЛ:ИВАНОВ,ИВАН,СЕМЁНОВИЧ",
    "ТелОтпр:",
    "###",
    "@@@",
    "ИдДок:000000000000*********200400000001",
    "ДатаДок:05.03.2004",
    "КодНО:7701",
    "ДокПредст:3",
    "Свидетельство:,,",
    "ОКВЭД:",
    "КатНП:",
    "КолФОтч:1",
    "###",
    "ФИО:ИВАНОВ,ИВАН,СЕМЁНОВИЧ",
    "ИННФЛ:",
    "ТелСлуж:",
    "ТелДом:4957654321",
    "ДатаРожд:15.03.1970",
    "МестоРожд:",
    "Пол:",
    "Гражд:",
    "УдЛичн:21,45 03 123456",
    "ДатаУдЛичн:20.05.2000",
    "АдрМЖ:643,123456,77,,МОСКВА,,УЛ. ТВЕРСКАЯ,1,2А,3",
    "АдрИн:10115 BERLIN, UNTER DEN LINDEN 5",
    "###",
    "ПризФОтч:1",
    "КНД:1151021",
    "НаимФОтч:ДЕКЛАРАЦИЯ ПО НАЛОГУ НА ДОХОДЫ ФИЗИЧЕСКИХ ЛИЦ ЗА 200_ ГОД (ФОРМА 4-НДФЛ)",
    "ВерФОтч:2.00000",
    "ПериодВерОтч:01.01.2003,",
    "ПризПериодОтч:3",
    "НачПериодОтч:01.01.2003",
    "КонПериодОтч:31.12.2003",
    "ОКЕИ:383",
    "ВарФОтч:001",
    "КолПокФОтч:19",
    "###",
    "ДохНалНр:ООО РОМАШКА  ФИЛИАЛ,1010,1000.05,300",
    "###",
    "ИтогоНр:1000.05,300",
    "###",
    "ДоходСт:ACME CORP,1011,2000.00,15,100",
    "###",
    "НалогНр:50",
    "НалПодлНр:600",
    "НалУплНр:450",
    "НалДоплНр:150",
    "ДохПредпНр:150000.50",
    "###",
    "@@@",
    "===",
};

// Each known input goes into its field of a declaration that has one 30 %
// income; the field's part of its line must be what the earlier export
// wrote, byte for byte.
TEST(ExportText, SameBytesAsTheEarlierExportForOddValues) {
  using namespace known_texts;
  // The field number from the table is also the index into this array, so the rows must keep the
  // order of the enumerators used in the switch below.
  struct {
    const char* Key;
    std::string Suffix;  // what the line has after the field
  } lines[] = {{"ДохНалНр:", ",1010,1.00,0"}, {"ФИО:", ",,"}, {"АдрИн:", ""},
               {"АдрМЖ:643,", ",,,,,,,,"},     {"ИдПол:", ""}, {"ТелОтпр:", ""}};
  for (const TKnownText& known : kKnownTexts) {
    std::string value;
    // The input is repeated Times times and the expected bytes are repeated as often further down,
    // so the table can describe long values briefly.
    for (int i = 0; i < known.Times; ++i) value += known.In;
    for (const auto& [field, out] : known.Out) {
      // Each field gets a fresh declaration, so one odd value cannot disturb the line of another.
      // The INN stays empty, as the address lines would otherwise be missing.
      TDeclClass d;
      TPercent& e = d.Income30(d.AddIncome30());
      e.Code = 1010;
      e.Amount = Money::FromRoubles(1);
      switch (field) {
        case kSource: d.Incomes30.SetSourceName(0, value); break;
        case kSurname: d.Person.Info.Surname = value; break;
        case kForeign: d.Person.Address.ForeignAddress = value; break;
        case kPostIndex: d.Person.Address.PostIndex = value; break;
        case kInspection: d.InspectionCode = value; break;
        case kWorkPhone: d.Person.WorkPhone.PhoneNumber = value; break;
      }
      const std::string text = ExportText(d, kNow);
      // The leading CR LF ties the key to the start of a line, so the same letters inside a value
      // are not found. This works because none of these keys belongs to the first line of the
      // file.
      const std::string key = "\r\n" + Utf8To866(lines[field].Key);
      const std::size_t at = text.find(key);
      // The test has to stop here, since adding the key's length to npos would wrap round to a
      // small, wrong position.
      ASSERT_NE(at, std::string::npos) << known.Name;
      const std::size_t from = at + key.size();
      std::string expected;
      for (int i = 0; i < known.Times; ++i) expected += out;
      expected += lines[field].Suffix;
      // Raw bytes are compared, without decoding to UTF-8, so control characters and other odd
      // bytes count exactly as written.
      EXPECT_EQ(text.substr(from, text.find("\r\n", from) - from), expected)
          << known.Name << ", field " << lines[field].Key;
    }
  }
}

TEST(ExportLines, WholeDeclarationWithoutInn) {
  TDeclClass d;
  FillGolden(d);
  EXPECT_THAT(Lines(d), ElementsAreArray(kGolden));
}

TEST(ExportFile, WritesTheGoldenFileInCp866WithCrLf) {
  TDeclClass d;
  FillGolden(d);
  TempDir dir;
  std::string path = WriteExportFile(d, dir.Path(), kNow);
  EXPECT_EQ(path, dir.Path() + "/O0000002.001");

  std::string expected;
  for (const auto& line : kGolden) expected += Utf8To866(line) + "\r\n";
  EXPECT_EQ(ReadAll(path), expected);
  // "ИдФайл:" in 866, so a 1251 file would not pass for one.
  EXPECT_EQ(ReadAll(path).substr(0, 7), "\x88\xa4\x94\xa0\xa9\xab:");
  // The finished file is the folder's one entry, so no temporary file stays behind after a
  // successful write.
  EXPECT_THAT(dir.Entries(), ElementsAreArray({"O0000002.001"}));
}

// The file is written in pieces as the text is made: all of them arrive, in order.
TEST(ExportFile, LargeFileIsTheWholeText) {
  TDeclClass d;
  FillGolden(d);
  // A line of this kind takes about 54 bytes, so 6000 of them come to more than 320,000 bytes and
  // pass the 262,144 demanded below. The last one has code 1010 + 5999 % 50 = 1059.
  for (int i = 0; i < 6000; ++i) Add30(d, "Источник дохода номер " + std::to_string(i), 1010 + i % 50, "1234.5", "370");
  TempDir dir;
  const std::string file = ReadAll(WriteExportFile(d, dir.Path(), kNow));
  EXPECT_GT(file.size(), 2u * 128 * 1024);
  EXPECT_EQ(file, ExportText(d, kNow));
  const auto lines = Lines(d);
  EXPECT_THAT(lines, Contains("ДохНалНр:ИСТОЧНИК ДОХОДА НОМЕР 5999,1059,1234.50,370"));
  // The golden declaration's 19 lines and one more for each income.
  EXPECT_THAT(WithKey(lines, "КолПокФОтч:"), ElementsAreArray({"КолПокФОтч:" + std::to_string(19 + 6000)}));
  EXPECT_EQ(lines.back(), "===");
}

TEST(ExportFile, TrailingSlashOfTheFolderIsNotDoubled) {
  TDeclClass d;
  d.Person.Info.INN = "123456789047";
  TempDir dir;
  EXPECT_EQ(WriteExportFile(d, dir.Path() + "/", kNow), dir.Path() + "/O5678902.001");
  EXPECT_TRUE(fs::exists(dir.Path() + "/O5678902.001"));
}

TEST(ExportFile, OverwritesAnEarlierExport) {
  TDeclClass d;
  TempDir dir;
  std::string path = dir.Path() + "/O0000002.001";
  // The unnamed stream closes at the end of the statement, so the old contents are on disk before
  // the export starts.
  std::ofstream(path) << "old contents that are longer than nothing";
  WriteExportFile(d, dir.Path(), kNow);
  EXPECT_THAT(ReadAll(path), StartsWith("\x88\xa4\x94\xa0\xa9\xab:000000000000"));
  EXPECT_THAT(dir.Entries(), ElementsAreArray({"O0000002.001"}));
}

TEST(ExportFile, CharactersThat866LacksBecomeTheirNearestPlainOnes) {
  TDeclClass d;
  // Each character is replaced by exactly one: all double quotes by ", single and angle quotes by
  // ', both dashes by -, the ellipsis by a single point. Signs with no plain relative, © and €,
  // become question marks.
  Add30(d, "Фирма «Альфа» „Бета“ ”Гамма” – дочь — ООО… ‘х’ ‹ы› 5‰ ІЈЅ ґ © €", 1010, "1", "0");
  TempDir dir;
  std::string file = ReadAll(WriteExportFile(d, dir.Path(), kNow));
  EXPECT_THAT(file, HasSubstr(Utf8To866("ДохНалНр:ФИРМА \"АЛЬФА\" \"БЕТА\" \"ГАММА\" - ДОЧЬ - ООО. 'Х' 'Ы' 5% IJS Г ? ?,"
                                        "1010,1.00,0") + "\r\n"));
}

// Ё and ё are letters of both code pages: raised to Ё, they are 0xF0 in 866.
TEST(ExportFile, YoIsExportedAsItsLetter) {
  TDeclClass d;
  FillGolden(d);
  d.Person.Address.City = Cp("Орёл");
  Add30(d, "Ёлка и ёж", 1010, "1", "0");
  TempDir dir;
  std::string file = ReadAll(WriteExportFile(d, dir.Path(), kNow));
  EXPECT_THAT(file, HasSubstr("\x8e\x90\xf0\x8b"));  // ОРЁЛ
  EXPECT_THAT(file, HasSubstr(Utf8To866("ДохНалНр:ЁЛКА И ЁЖ,1010,1.00,0") + "\r\n"));
  // The conversion alone keeps the case, with ё going to 0xF1. The 0xF0 for the small ё in the
  // lines above therefore comes from the export's capitals.
  EXPECT_EQ(codepage::Cp1251ToCp866("\xA8\xB8"), "\xF0\xF1");
}

TEST(ExportLines, WithInnTheBirthDocumentAndAddressLinesAreLeftOut) {
  TDeclClass d;
  FillGolden(d);
  d.Person.Info.INN = "123456789047";
  auto lines = Lines(d);
  EXPECT_EQ(lines[0], "ИдФайл:123456789047*********20030305090703");
  EXPECT_EQ(lines[11], "ИдДок:123456789047*********200400000001");
  EXPECT_THAT(lines, Contains("ИННФЛ:123456789047"));
  // FillGolden filled the foreign address, document and birth date, so these lines are missing
  // because of the INN and not for want of data.
  for (const char* key : {"ДатаРожд:", "МестоРожд:", "Пол:", "Гражд:", "УдЛичн:", "ДатаУдЛичн:", "АдрМЖ:", "АдрИн:"})
    EXPECT_THAT(WithKey(lines, key), ::testing::IsEmpty()) << key;
  // The block goes straight from the phones to its end.
  auto home = std::find(lines.begin(), lines.end(), "ТелДом:4957654321");
  ASSERT_NE(home, lines.end());
  EXPECT_EQ(*(home + 1), "###");
  EXPECT_EQ(ExportFileName(d), "O5678902.001");
}

TEST(ExportLines, InnOfBlanksCountsAsNoInnButIsCopiedAsStored) {
  TDeclClass d;
  // Two different rules meet here: whether there is an INN is decided without the blanks, so the
  // identifier gets zeros and the birth date is written, while ИННФЛ repeats the stored blanks.
  d.Person.Info.INN = "  ";
  auto lines = Lines(d);
  EXPECT_THAT(lines[0], StartsWith("ИдФайл:000000000000*********"));
  EXPECT_THAT(lines, Contains("ИННФЛ:  "));
  EXPECT_THAT(WithKey(lines, "ДатаРожд:"), ::testing::SizeIs(1));
}

TEST(ExportLines, HomePhoneOnlyWithoutWorkPhone) {
  // Blanks do not count as a work phone, so the home phone is still written, yet they are copied
  // to the line: two from the code and one from the number give three. A code without a number
  // does count and suppresses the home phone. ТелОтпр repeats the work phone in each case.
  struct {
    const char* Code;
    const char* Number;
    std::vector<std::string> Phones;
  } cases[] = {
      {"", "", {"ТелСлуж:", "ТелДом:4957654321"}},
      {"  ", " ", {"ТелСлуж:   ", "ТелДом:4957654321"}},
      {"495", "", {"ТелСлуж:495"}},
      {"495", "1234567", {"ТелСлуж:4951234567"}},
  };
  for (const auto& c : cases) {
    TDeclClass d;
    d.Person.WorkPhone = {c.Code, c.Number};
    d.Person.HomePhone = {"495", "7654321"};
    auto lines = Lines(d);
    std::vector<std::string> phones = WithKey(lines, "ТелСлуж:");
    auto home = WithKey(lines, "ТелДом:");
    phones.insert(phones.end(), home.begin(), home.end());
    EXPECT_EQ(phones, c.Phones) << '"' << c.Code << c.Number << '"';
    EXPECT_THAT(lines, Contains(std::string("ТелОтпр:") + c.Code + c.Number));
  }
}

TEST(ExportLines, FullName) {
  // Each part loses its outer blanks first, and then its commas become spaces. That order shows in
  // "o'neil,", whose last comma turns into a blank that stays. The two separating commas are
  // written even for empty parts, so a reader can still tell the parts by position.
  struct {
    const char* Surname;
    const char* FirstName;
    const char* Patronymic;
    const char* Name;
  } cases[] = {
      {"Иванов", "Иван", "", "ИВАНОВ,ИВАН,"},
      {" Иванов ", " Иван", "   ", "ИВАНОВ,ИВАН,"},
      {"Петров-Водкин, мл.", "Кузьма", "Сергеевич", "ПЕТРОВ-ВОДКИН  МЛ.,КУЗЬМА,СЕРГЕЕВИЧ"},
      {"ёлкин", "Пётр", "o'neil,", "ЁЛКИН,ПЁТР,O'NEIL "},
      {"", "", "", ",,"},
  };
  for (const auto& c : cases) {
    TDeclClass d;
    d.Person.Info = {Cp(c.Surname), Cp(c.FirstName), Cp(c.Patronymic), "", ""};
    auto lines = Lines(d);
    EXPECT_THAT(lines, Contains(std::string("ФИООтпрФЛ:") + c.Name)) << c.Surname;
    EXPECT_THAT(lines, Contains(std::string("ФИО:") + c.Name)) << c.Surname;
  }
}

TEST(ExportLines, LineBreaksInsideValuesCannotAddLines) {
  TDeclClass d;
  // CR and LF each become a blank, so the false INN line stays inside the name. The count of one
  // at the end is the genuine ИННФЛ line, which is written even when empty.
  d.Person.Info.Surname = Cp("Иванов\r\nИННФЛ:999");
  d.Person.Address.ForeignAddress = "Paris\nx";
  Add30(d, "Source\r\n###", 1010, "100", "30");
  const auto lines = Lines(d);
  EXPECT_THAT(lines, Contains("ФИО:ИВАНОВ  ИННФЛ:999,,"));
  EXPECT_THAT(lines, Contains("АдрИн:PARIS X"));
  EXPECT_THAT(lines, Contains("ДохНалНр:SOURCE  ###,1010,100.00,30"));
  EXPECT_EQ(WithKey(lines, "ИННФЛ:").size(), 1u);
}

TEST(ExportLines, ForeignAddressKeepsItsCommasAndBlanks) {
  TDeclClass d;
  // The foreign address fills its line alone, so its commas cannot shift other fields and are
  // kept, unlike those in names and income sources. Its outer blanks stay as well.
  d.Person.Address.ForeignAddress = Cp(" ул. Шевченко, 5, Киев ");
  EXPECT_THAT(Lines(d), Contains("АдрИн: УЛ. ШЕВЧЕНКО, 5, КИЕВ "));
}

TEST(ExportLines, IncomeLinesAndTheirTotals) {
  TDeclClass d;
  Add30(d, "ООО Ромашка, филиал", 1010, "1000.05", "300");
  auto lines = Lines(d);
  auto at = std::find(lines.begin(), lines.end(), "ДохНалНр:ООО РОМАШКА  ФИЛИАЛ,1010,1000.05,300");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "###");
  EXPECT_EQ(*(at + 2), "ИтогоНр:1000.05,300");
  EXPECT_EQ(*(at + 3), "###");

  Add30(d, "Второй", 2000, "0.5", "0.15");
  // The lines are made anew because the second income changes the totals: 1000.05 + 0.5 = 1000.55
  // and 300 + 0.15 = 300.15. The iterator from above is no longer valid after this.
  lines = Lines(d);
  EXPECT_THAT(WithKey(lines, "ИтогоНр:"), ElementsAreArray({"ИтогоНр:1000.55,300.15"}));
  EXPECT_THAT(lines, Contains("ДохНалНр:ВТОРОЙ,2000,0.50,0.15"));
}

TEST(ExportLines, NoTotalsLineWithoutThirtyPercentIncomes) {
  TDeclClass d;
  // An income at another rate has a line with the rate before the tax withheld, and it does not
  // enter the totals line, which belongs to the 30 % incomes.
  TPercent& s = d.IncomeSpecial(d.AddIncomeSpecial("x"));
  s.Code = 1011;
  s.Amount = M("10");
  s.Rate = M("10");
  auto lines = Lines(d);
  EXPECT_THAT(WithKey(lines, "ИтогоНр:"), ::testing::IsEmpty());
  EXPECT_THAT(WithKey(lines, "ДохНалНр:"), ::testing::IsEmpty());
  EXPECT_THAT(lines, Contains("ДоходСт:X,1011,10.00,10,0"));
}

TEST(ExportLines, ZeroAmountsLeaveTheirLinesOut) {
  TDeclClass d;
  auto lines = Lines(d);
  // The tax due and the tax paid are written even when zero, while advance, payment, refund and
  // expected income need an amount. That gives 11 + 2 = 13 counted lines.
  auto tail = std::vector<std::string>(lines.end() - 6, lines.end());
  EXPECT_THAT(tail, ElementsAreArray({"###", "НалПодлНр:0", "НалУплНр:0", "###", "@@@", "==="}));
  EXPECT_THAT(lines, Contains("КолПокФОтч:13"));
}

TEST(ExportLines, NonZeroAmountsGiveTheirLines) {
  TDeclClass d;
  d.AdvanceTax = M("0.5");
  d.TaxTotal = M("0");
  d.TaxPaidTotal = M("0.5");
  d.TaxToRefund = M("0.5");
  d.ExpectedIncome = M("150000.5");
  auto lines = Lines(d);
  auto tail = std::vector<std::string>(lines.end() - 8, lines.end());
  // The export prints the totals as they stand in the declaration and does not recompute them.
  // Just the expected income is filled up to two decimals; the tax figures keep the short form
  // 0.5.
  EXPECT_THAT(tail, ElementsAreArray({"НалогНр:0.5", "НалПодлНр:0", "НалУплНр:0.5", "НалВозврНр:0.5",
                                      "ДохПредпНр:150000.50", "###", "@@@", "==="}));
}

TEST(ExportLines, ReportLineCount) {
  struct {
    const char* Name;
    int Incomes30;
    int IncomesSpecial;
    bool ToPay;
    int Count;
  } cases[] = {
      {"nothing", 0, 0, false, 13},
      {"one_30_with_tax_to_pay", 1, 0, true, 16},
      {"two_30_and_three_special", 2, 3, false, 11 + 2 + 1 + 3 + 2},
  };
  for (const auto& c : cases) {
    TDeclClass d;
    for (int i = 0; i < c.Incomes30; ++i) Add30(d, "a", 1010, "1000", "0");
    for (int i = 0; i < c.IncomesSpecial; ++i) d.AddIncomeSpecial();
    if (c.ToPay) {
      d.TaxTotal = M("300");
      d.TaxToPay = M("300");
    }
    auto counts = WithKey(Lines(d), "КолПокФОтч:");
    EXPECT_THAT(counts, ElementsAreArray({"КолПокФОтч:" + std::to_string(c.Count)})) << c.Name;
  }
}

TEST(ExportLines, UsesTheGivenMomentForItsStamps) {
  TDeclClass d;
  auto lines = Lines(d, TDateTime{{2005, 12, 31}, 23, 59, 58});
  // The year in the file's identifier stays 2003 although the moment lies in 2005; month, day and
  // time follow the moment. The document's identifier and date do take 2005.
  EXPECT_EQ(lines[0], "ИдФайл:000000000000*********20031231235958");
  EXPECT_EQ(lines[11], "ИдДок:000000000000*********200500000001");
  EXPECT_EQ(lines[12], "ДатаДок:31.12.2005");
}

TEST(ExportFileErrors, MissingFolderNamesTheFile) {
  TDeclClass d;
  TempDir dir;
  std::string folder = dir.Path() + "/missing";
  try {
    WriteExportFile(d, folder, kNow);
    FAIL() << "no error";
  } catch (const EExportWrite& e) {
    EXPECT_THAT(e.what(), HasSubstr("Не удалось записать файл " + folder + "/O0000002.001: "));
    EXPECT_THAT(e.what(), HasSubstr("папка не существует"));
  }
}

// Writes the export in a child process prepared by setup and tells how it
// ended: 0 EExportWrite naming the file and giving the reason, 1 a message
// without them, 2 no error, 3 another exception, 4 setup failed.
int ExportInChild(const TDeclClass& d, const std::string& folder, const std::string& reason,
                  const std::function<bool()>& setup) {
  // Dropped rights and a lowered hard limit cannot be taken back by an ordinary process, so they
  // are confined to a child. A failed fork, a failed wait or a child ended by a signal gives -1.
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // This value stands if the last handler catches something other than EExportWrite.
    int code = 3;
    if (!setup()) _exit(4);
    try {
      WriteExportFile(d, folder, kNow);
      code = 2;
    } catch (const EExportWrite& e) {
      std::string message = e.what();
      code = message.find("Не удалось записать файл " + folder + "/" + ExportFileName(d)) != std::string::npos &&
                     message.find(reason) != std::string::npos
                 ? 0
                 : 1;
    } catch (...) {
    }
    // _exit skips destructors and buffered output. With a normal return, the child would run the
    // rest of the test and its copy of TempDir would delete the folder the parent still has to
    // inspect.
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ExportFileErrors, ReadOnlyFolder) {
  TDeclClass d;
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  // Permissions do not bind the superuser: then the child writes as "nobody".
  int result = ExportInChild(d, dir.Path(), "нет доступа", [] {
    if (geteuid() != 0) return true;
    // The group goes first, because after setuid the process no longer has the right to change it.
    return setgid(65534) == 0 && setuid(65534) == 0;
  });
  if (result == 4) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty());
}

TEST(ExportFileErrors, FolderInPlaceOfTheFileIsLeftAlone) {
  TDeclClass d;
  TempDir dir;
  // A directory bearing the export's own name makes the write fail at its target. The checks show
  // that it survives and that nothing else is left beside it.
  fs::create_directory(dir.Path() + "/O0000002.001");
  EXPECT_THROW(WriteExportFile(d, dir.Path(), kNow), EExportWrite);
  EXPECT_TRUE(fs::is_directory(dir.Path() + "/O0000002.001"));
  EXPECT_THAT(dir.Entries(), ElementsAreArray({"O0000002.001"}));
}

// A write that fails halfway (the file size limit stands in for a full disk)
// keeps the previous export and leaves no temporary behind.
TEST(ExportFileErrors, FailedWriteKeepsThePreviousExport) {
  TDeclClass d;
  FillGolden(d);
  TempDir dir;
  const std::string path = dir.Path() + "/O0000002.001";
  const std::string previous = "previous export\r\n";
  std::ofstream(path, std::ios::binary) << previous;

  int result = ExportInChild(d, dir.Path(), "превышен допустимый размер файла", [] {
    // By default this signal would kill the child at the limit. When it is ignored, the write
    // fails with an error that WriteExportFile can report.
    signal(SIGXFSZ, SIG_IGN);
    // The golden export is far longer than 256 bytes, so the limit strikes partway through. It
    // applies to the child alone, and the parent then reads the old file undisturbed.
    rlimit limit{256, 256};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadAll(path), previous);
  EXPECT_THAT(dir.Entries(), ElementsAreArray({"O0000002.001"}));
}

}  // namespace
