/*
 * Checks how a declaration is saved to a file and read back, working on real files in a temporary
 * folder. Small builders spell out the stored form by hand, a 60-byte header followed by
 * length-prefixed texts, so the expected bytes do not come from the writer being tested. Some
 * tests send a filled TDeclClass through SaveDeclaration and LoadDeclarationFile and compare the
 * two objects. Others patch or build the bytes and check what loads or which error number and
 * context come out. The failure tests use locks, permissions, a save hook or a forked child, then
 * check that the previous file is intact and no extra file remains.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "../support/DeclHeld.h"
#include "model/ConvertError.h"
#include "model/DeclClass.h"
#include "storage/DeclFile.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "system/ProcessSignals.h"
#include "storage/StorageErrors.h"

namespace {

Money Rub(const char* text) { return Money::Parse(text).value(); }

// One stored text: its length as four decimal digits, then the text, so "@Avans" becomes
// "0006@Avans" and an empty text becomes "0000". The text must be at most 9999 bytes: a five-digit
// length would make the count of padding zeros wrap around.
std::string Value(const std::string& text) {
  std::string len = std::to_string(text.size());
  return std::string(4 - len.size(), '0') + len + text;
}

// Builds the 60 header bytes: 4 of signature, 20 of storage name padded with spaces on the left, 4
// digits and 32 filler characters. The name therefore lies at offsets 4 to 23 and the digits at 24
// to 27, which is where the tests below patch saved files. A name longer than 20 characters would
// wrap the padding count.
std::string Header(const std::string& name) {
  return "NDFL" + std::string(20 - name.size(), ' ') + name + "0100" + std::string(32, 'F');
}

// The five person streams with all texts empty. A stream has no end mark or count of its own: it
// is a name followed by a fixed number of values, so these counts must agree with the number of
// fields the loader reads from each stream.
std::string EmptyPersonStreams() {
  auto stream = [](const char* name, int texts) {
    std::string s = Value(name);
    for (int i = 0; i < texts; ++i) s += "0000";
    return s;
  };
  return stream("@PersonNaim", 5) + stream("@PersonDocument", 5) + stream("@PersonAddress", 10) +
         stream("@HomePhone", 2) + stream("@WorkPhone", 2);
}

// Adds up to 300 bytes: 60 of header, 176 of person streams, 21 for "@DeclInquiry" with its income
// count, and 43 for "@Avans" with seven values. Those seven are, in order, advance tax, expected
// income, inspection code, expense sheets, submit way, sex and address kind; numbers are stored as
// "0" and texts as nothing.
const std::string kEmptyDeclaration = Header("TV_2003") + EmptyPersonStreams() + Value("@DeclInquiry") + Value("0") +
                                      Value("@Avans") + Value("0") + Value("0") + Value("") + Value("") + Value("0") +
                                      Value("0") + Value("0");

// Pairs two parallel arrays of 24 items by position, so a text added to one needs a field at the
// same place in the other. The values differ from each other, which exposes two swapped fields,
// and include an empty text, bytes above 0x7F, and leading and trailing spaces that must come back
// untrimmed.
void FillPerson(TPerson& p) {
  const char* texts[] = {"\xC8\xE2\xE0\xED\xEE\xE2", "Ivan", "", "500100732259", "01.02.1960", "21", "Passport",
                         "12 34 567890", "hidden", "  .  .    ", "  Berlin, Hauptstr. 1  ", "123456", "77",
                         "District", "City", "Settlement", "Street", "7", "2", "15", "495", "1234567", "812", "7654321"};
  std::string* fields[] = {&p.Info.Surname, &p.Info.FirstName, &p.Info.Patronymic, &p.Info.INN, &p.Info.BirthDate,
                           &p.Doc.DocCode, &p.Doc.DocName, &p.Doc.DocSeriesNumber, &p.Doc.DocNumber,
                           &p.Doc.DocIssueDate, &p.Address.ForeignAddress, &p.Address.PostIndex,
                           &p.Address.RegionCode, &p.Address.District, &p.Address.City, &p.Address.Settlement,
                           &p.Address.Street, &p.Address.House, &p.Address.Building, &p.Address.Flat,
                           &p.HomePhone.PhoneCode, &p.HomePhone.PhoneNumber, &p.WorkPhone.PhoneCode,
                           &p.WorkPhone.PhoneNumber};
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = texts[i];
}

// Withheld tax and taxable amount are the same for all entries. Their stored lengths, 8 and 6
// characters, enter the size arithmetic in the test of entry 1000, so changing them here changes
// the expected distances there.
void AddEntry(TIncomeList& list, std::int32_t code, const std::string& source, const char* amount, const char* rate) {
  TPercent e;
  e.Code = code;
  e.Amount = Rub(amount);
  e.TaxWithheld = Rub("-12.3456");
  e.Rate = Rub(rate);
  e.TaxableAmount = Rub("0.0001");
  list.Add(e, source);
}

void ExpectSameEntries(const TIncomeList& a, const TIncomeList& b) {
  // A fatal check, because the loop indexes both lists by the size of the first. It leaves only
  // this helper; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].Code, b[i].Code);
    EXPECT_EQ(a.SourceName(i), b.SourceName(i));
    EXPECT_EQ(a[i].Amount, b[i].Amount);
    EXPECT_EQ(a[i].TaxWithheld, b[i].TaxWithheld);
    EXPECT_EQ(a[i].Rate, b[i].Rate);
    EXPECT_EQ(a[i].TaxableAmount, b[i].TaxableAmount);
  }
}

void ExpectSamePerson(const TPerson& a, const TPerson& b) {
  // Flattening both persons into lists of texts compares all the fields in one check, and a
  // failure prints both lists whole. A new person field has to be added here as well as in
  // FillPerson, or its loss would go unnoticed.
  auto all = [](const TPerson& p) {
    return std::vector<std::string>{p.Info.Surname, p.Info.FirstName, p.Info.Patronymic, p.Info.INN,
                                    p.Info.BirthDate, p.Doc.DocCode, p.Doc.DocName, p.Doc.DocSeriesNumber,
                                    p.Doc.DocNumber, p.Doc.DocIssueDate, p.Address.ForeignAddress,
                                    p.Address.PostIndex, p.Address.RegionCode, p.Address.District, p.Address.City,
                                    p.Address.Settlement, p.Address.Street, p.Address.House, p.Address.Building,
                                    p.Address.Flat, p.HomePhone.PhoneCode, p.HomePhone.PhoneNumber,
                                    p.WorkPhone.PhoneCode, p.WorkPhone.PhoneNumber};
  };
  EXPECT_EQ(all(a), all(b));
}

// Passes when nothing beyond the person has been loaded. Tests use it for storage names under
// which the declaration's own streams must be left alone, even though the file contains them.
void ExpectEmptyParticulars(const TDeclClass& d) {
  EXPECT_TRUE(d.AdvanceTax.IsZero());
  EXPECT_TRUE(d.ExpectedIncome.IsZero());
  EXPECT_TRUE(d.InspectionCode.empty());
  EXPECT_TRUE(d.ExpenseDocSheets.empty());
  EXPECT_EQ(d.SubmitWay + d.Sex + d.AddressKind, 0);
  EXPECT_EQ(d.Income30Count() + d.IncomeSpecialCount(), 0);
}

class DeclFile : public TempDirTest {
protected:
  void TearDown() override {
    // The hook outlives the test that sets it, and the one set below captures that test's locals
    // by reference. If the test is left early, a later save would call into dead variables unless
    // the hook is cleared here.
    decl_file_testing::SetSaveHook(nullptr);
    TempDirTest::TearDown();
  }

  // A declaration with every field filled.
  static void Fill(TDeclClass& d) {
    FillPerson(d.Person);
    d.AdvanceTax = Rub("1234.5");
    d.ExpectedIncome = Rub("-0.5");
    d.InspectionCode = "7701";
    d.ExpenseDocSheets = "12";
    d.SubmitWay = 3;
    d.Sex = 1;
    d.AddressKind = 1;
    // The entries cover edge cases together: a stream name inside a source text, a code of -1 that
    // is stored as 4294967295, an empty source, a zero amount and a source with bytes above 0x7F.
    // Rates of 30 go into the first list and another rate into the second, since the rate decides
    // the list on loading.
    AddEntry(d.Incomes30, 1010, "Source @Avans one", "100", "30");
    AddEntry(d.Incomes30, -1, "", "0", "30");
    AddEntry(d.IncomesSpecial, 2000, "\xCE\xCE\xCE \xAB\xD0\xEE\xEC\xE0\xF8\xEA\xE0\xBB", "99999.9999", "10");
  }
};

TEST_F(DeclFile, NewDeclarationIsThe300Bytes) {
  ASSERT_EQ(kEmptyDeclaration.size(), 300u);
  TDeclClass d;
  EXPECT_EQ(StoredSize(d), 300u);
  std::string path = Path("empty.nrd");
  SaveDeclaration(d, path);
  EXPECT_EQ(ReadBytes(path), kEmptyDeclaration);
  // Listing the folder shows that the second file used while saving is gone once the save has
  // finished.
  EXPECT_EQ(Files(), std::set<std::string>{"empty.nrd"});
}

TEST_F(DeclFile, EveryFieldSurvivesSaveAndLoad) {
  TDeclClass d;
  Fill(d);
  std::string path = Path("full.nrd");
  SaveDeclaration(d, path);
  EXPECT_EQ(std::filesystem::file_size(path), StoredSize(d));

  TDeclClass back;
  LoadDeclarationFile(back, path);
  ExpectSamePerson(back.Person, d.Person);
  EXPECT_EQ(back.AdvanceTax, d.AdvanceTax);
  EXPECT_EQ(back.ExpectedIncome, d.ExpectedIncome);
  EXPECT_EQ(back.InspectionCode, d.InspectionCode);
  EXPECT_EQ(back.ExpenseDocSheets, d.ExpenseDocSheets);
  EXPECT_EQ(back.SubmitWay, 3);
  EXPECT_EQ(back.Sex, 1);
  EXPECT_EQ(back.AddressKind, 1);
  ExpectSameEntries(back.Incomes30, d.Incomes30);
  ExpectSameEntries(back.IncomesSpecial, d.IncomesSpecial);
  // Derived fields are not kept.
  EXPECT_EQ(back.SheetCount, 2);
  EXPECT_FALSE(back.CheckPassed);
}

// The file has one run of incomes and no mark of the list an entry came from; loading sorts them
// by rate. So "b", kept in the special list with 30.0000, equals 30 and moves to the other list,
// while "c" with 30.0001 stays. Saving and loading is therefore not an exact round trip for such
// entries.
TEST_F(DeclFile, SpecialEntryWithRate30ComesBackInThe30List) {
  TDeclClass d;
  AddEntry(d.Incomes30, 1, "a", "1", "30");
  AddEntry(d.IncomesSpecial, 2, "b", "2", "30.0000");
  AddEntry(d.IncomesSpecial, 3, "c", "3", "30.0001");
  std::string path = Path("rate.nrd");
  SaveDeclaration(d, path);
  TDeclClass back;
  LoadDeclarationFile(back, path);
  ASSERT_EQ(back.Income30Count(), 2);
  EXPECT_EQ(back.Incomes30.SourceName(0), "a");
  EXPECT_EQ(back.Incomes30.SourceName(1), "b");
  ASSERT_EQ(back.IncomeSpecialCount(), 1);
  EXPECT_EQ(back.IncomesSpecial.SourceName(0), "c");
}

TEST_F(DeclFile, SavingOverAFileReplacesItWhole) {
  std::string path = Path("over.nrd");
  // Much longer than the 300 bytes that replace it, so an overwrite that did not drop the old tail
  // would show up in the comparison.
  WriteBytes(path, std::string(5000, 'x'));
  TDeclClass d;
  SaveDeclaration(d, path);
  EXPECT_EQ(ReadBytes(path), kEmptyDeclaration);
  EXPECT_EQ(Files(), std::set<std::string>{"over.nrd"});
}

// Entry numbers are padded to three digits but not limited to them. With 1001 entries the last
// index is 1000, so its stream name is one character longer than the one before, which both the
// size calculation and the loader must follow.
TEST_F(DeclFile, Income1000IsNamedWithFourDigitsAndCounted) {
  TDeclClass d;
  for (int i = 0; i < 1001; ++i) AddEntry(d.IncomesSpecial, 1, "s", "1", "5");
  std::string path = Path("many.nrd");
  SaveDeclaration(d, path);
  std::string bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size(), StoredSize(d));
  EXPECT_NE(bytes.find(Value("@Income999") + Value("1")), std::string::npos);
  EXPECT_NE(bytes.find(Value("@Income1000") + Value("1")), std::string::npos);
  // code "1", source "s", amount "1", withheld "-12.3456", rate "5", taxable "0.0001"
  const std::uint64_t values = 1 + 1 + 1 + 8 + 1 + 6;
  auto streamAt = [&](const char* name) { return bytes.find(Value(name)); };
  // A stored entry has seven length fields of four digits, one for the name and six for the
  // values, hence 28. To that come the 10 or 11 characters of the name and 18 of values: 56 bytes
  // for entry 999 and 57 for entry 1000.
  EXPECT_EQ(streamAt("@Income1000") - streamAt("@Income999"), 28 + 10 + values);
  EXPECT_EQ(streamAt("@Avans") - streamAt("@Income1000"), 28 + 11 + values);
  TDeclClass back;
  LoadDeclarationFile(back, path);
  EXPECT_EQ(back.IncomeSpecialCount(), 1001);
}

// StoredSize must match the text each value is written as, since the length of a number depends on
// its digits. Going from "1234.5" to "-1234.5678" adds 4, from "3" to "65535" adds 4, and from
// "1010" to "4294967295" adds 6.
TEST_F(DeclFile, StoredSizeFollowsEveryLength) {
  TDeclClass d;
  Fill(d);
  std::uint64_t size = StoredSize(d);
  d.Person.Address.Street += "abc";
  EXPECT_EQ(StoredSize(d), size + 3);
  d.AdvanceTax = Rub("-1234.5678");
  EXPECT_EQ(StoredSize(d), size + 3 + 4);
  d.SubmitWay = 65535;  // was one digit
  EXPECT_EQ(StoredSize(d), size + 3 + 4 + 4);
  d.Incomes30[0].Code = -1;  // 4294967295
  EXPECT_EQ(StoredSize(d), size + 3 + 4 + 4 + 6);
}

TEST_F(DeclFile, DeclVekLoadsOnlyThePerson) {
  TDeclClass source;
  Fill(source);
  std::string path = Path("vek.nrd");
  SaveDeclaration(source, path);
  std::string bytes = ReadBytes(path);
  // Overwrites just the name field of the header, keeping it at 20 characters, 13 spaces and 7
  // letters, so that no later byte moves. The file still holds the inquiry, income and advance
  // streams, and the test shows they are ignored under this name.
  bytes.replace(4, 20, std::string(13, ' ') + "DeclVek");
  WriteBytes(path, bytes);
  TDeclClass d;
  LoadDeclarationFile(d, path);
  ExpectSamePerson(d.Person, source.Person);
  ExpectEmptyParticulars(d);
}

// An unfamiliar storage name is not an error: the load returns normally and leaves the object
// empty. Callers cannot tell this case from a new declaration by the absence of an exception
// alone.
TEST_F(DeclFile, UnknownStorageNameLoadsNothingWithoutError) {
  std::string path = Path("other.nrd");
  TDeclClass source;
  Fill(source);
  SaveDeclaration(source, path);
  std::string bytes = ReadBytes(path);
  bytes.replace(4, 20, std::string(20, ' ') + "");
  WriteBytes(path, bytes);
  // Damage after the header does not matter either: nothing is read.
  WriteBytes(Path("other2.nrd"), Header("Other") + "garbage");
  for (const std::string& p : {path, Path("other2.nrd")}) {
    TDeclClass d;
    LoadDeclarationFile(d, p);
    EXPECT_TRUE(d.Person.Info.Surname.empty());
    ExpectEmptyParticulars(d);
  }
}

TEST_F(DeclFile, MissingAvansFailsAfterThePersonWasRead) {
  std::string path = Path("noavans.nrd");
  // All five person streams are present and complete: the surname plus four empty texts, then 5,
  // 10, 2 and 2 empty texts. The income count follows, and the file ends where "@Avans" is needed.
  std::string bytes = Header("TV_2003") + Value("@PersonNaim") + Value("Surname") + "0000000000000000" +
                      Value("@PersonDocument") + "00000000000000000000" + Value("@PersonAddress") +
                      std::string(40, '0') + Value("@HomePhone") + "00000000" + Value("@WorkPhone") + "00000000" +
                      Value("@DeclInquiry") + Value("0");
  WriteBytes(path, bytes);
  TDeclClass d;
  auto e = Catch<mEOpenStream>([&] { LoadDeclarationFile(d, path); });
  EXPECT_STREQ(e.what(), "Попытка открытия несуществующего потока");
  EXPECT_EQ(e.ErrorCode, 210);
  // No context is added when this stream is missing, whereas the same error number comes with 371
  // for a missing person stream and 376 for a missing income. The surname checked below shows that
  // a failed load leaves the object partly filled and does not roll back.
  EXPECT_EQ(e.ContextCode, 0);
  EXPECT_EQ(d.Person.Info.Surname, "Surname");
  // The file is released even so.
  EXPECT_TRUE(SaveLock(path).Taken());
}

TEST_F(DeclFile, ATypedStreamNameCannotHijackTheFile) {
  TDeclClass d;
  // Texts holding stream names, even as whole stored values, before the real streams.
  d.Person.Info.Surname = "x@Avans0006@Avans00010";
  AddEntry(d.Incomes30, 1, "@Avans and @DeclInquiry", "1", "30");
  d.AdvanceTax = Rub("7");
  std::string path = Path("hijack.nrd");
  SaveDeclaration(d, path);
  TDeclClass back;
  LoadDeclarationFile(back, path);
  EXPECT_EQ(back.AdvanceTax, Rub("7"));
  EXPECT_EQ(back.Person.Info.Surname, d.Person.Info.Surname);
  ASSERT_EQ(back.Income30Count(), 1);
  EXPECT_EQ(back.Incomes30.SourceName(0), "@Avans and @DeclInquiry");
}

// What stored files need, where it is safe: bytes after the last value, and
// choices written wider than a word.
TEST_F(DeclFile, TrailingBytesAndWideChoicesStillLoad) {
  TDeclClass d;
  Fill(d);
  std::string path = Path("lenient.nrd");
  SaveDeclaration(d, path);
  const std::string saved = ReadBytes(path);
  // The tails are three stray characters, a run of zero bytes, a length that promises 9 characters
  // but has 2, and a piece of a length. None may be examined as a value once all the needed
  // streams have been read.
  for (const std::string& tail : {std::string("xyz"), std::string(100, '\0'), std::string("0009ab"), std::string("0")}) {
    SCOPED_TRACE(tail.size());
    WriteBytes(path, saved + tail);
    TDeclClass back;
    LoadDeclarationFile(back, path);
    ExpectSamePerson(back.Person, d.Person);
    EXPECT_EQ(back.SubmitWay, 3);
    EXPECT_EQ(back.AddressKind, 1);
    ExpectSameEntries(back.IncomesSpecial, d.IncomesSpecial);
  }
  // SubmitWay, Sex and AddressKind keep their low 16 bits.
  std::string wide = saved;
  const std::string words = Value("3") + Value("1") + Value("1");
  // Makes sure the last 15 bytes really are the three choices before they are replaced, so that a
  // change in the stored order fails here and not in a confusing way later.
  ASSERT_EQ(wide.substr(wide.size() - words.size()), words);
  // With only the low 16 bits kept, 65539 gives 3, 4294967295 gives 65535 and 65536 gives 0.
  wide.replace(wide.size() - words.size(), words.size(), Value("65539") + Value("4294967295") + Value("65536"));
  WriteBytes(path, wide);
  TDeclClass back;
  LoadDeclarationFile(back, path);
  EXPECT_EQ(back.SubmitWay, 3);
  EXPECT_EQ(back.Sex, 65535);
  EXPECT_EQ(back.AddressKind, 0);
  // The count of incomes does not: 65536 would load as none.
  std::string count = saved;
  // The stored count covers both lists: two entries at 30 and one special. Cut to 16 bits, 65536
  // would become 0 and the incomes would silently vanish, so it has to be refused.
  const std::string three = Value("@DeclInquiry") + Value("3");
  count.replace(count.find(three), three.size(), Value("@DeclInquiry") + Value("65536"));
  WriteBytes(path, count);
  TDeclClass refused;
  EXPECT_THROW(LoadDeclarationFile(refused, path), EConvertError);
}

TEST_F(DeclFile, StreamsLoadInAnyOrder) {
  // Same values, streams reversed: a well-formed container loads as before.
  std::string bytes = Header("TV_2003") + Value("@Avans") + Value("5") + Value("6") + Value("0001") + Value("2") +
                      Value("1") + Value("1") + Value("0") + Value("@Income000") + Value("1010") + Value("src") +
                      Value("1") + Value("2") + Value("13") + Value("4") + Value("@DeclInquiry") + Value("1") +
                      EmptyPersonStreams();
  std::string path = Path("order.nrd");
  WriteBytes(path, bytes);
  TDeclClass d;
  LoadDeclarationFile(d, path);
  EXPECT_EQ(d.AdvanceTax, Rub("5"));
  EXPECT_EQ(d.InspectionCode, "0001");
  EXPECT_EQ(d.SubmitWay, 1);
  ASSERT_EQ(d.IncomeSpecialCount(), 1);
  EXPECT_EQ(d.IncomeSpecial(0).Rate, Rub("13"));
}

// Files as this program writes them, and layouts it never writes: each loads
// to what its streams say, found by name wherever they lie, or is refused
// with the error of the first thing that is wrong.
TEST_F(DeclFile, EveryLayoutLoadsAsItsStreamsSay) {
  TDeclClass full;
  Fill(full);
  TDeclClass hijack;
  hijack.Person.Info.Surname = "@Avans and more";
  AddEntry(hijack.Incomes30, 1, "@Income000 too", "1", "30");
  TDeclClass many;
  // Index 0 and each third one after it go to the special list with rate 9, the rest to the other
  // list with rate 30: 400 and 800 entries. The rates match the lists so that loading puts each
  // entry back where it was. Source names run from 0 to 39 characters, which varies the distance
  // between streams.
  for (int i = 0; i < 1200; ++i) AddEntry(i % 3 ? many.Incomes30 : many.IncomesSpecial, i, std::string(i % 40, 'x'), "12.5", i % 3 ? "30" : "9");
  const std::string person = EmptyPersonStreams();
  const std::string avans = Value("@Avans") + Value("5") + Value("6") + Value("0001") + Value("2") + Value("1") +
                            Value("1") + Value("0");
  const std::string income = Value("@Income000") + Value("1010") + Value("src") + Value("1") + Value("2") +
                             Value("13") + Value("4");
  // What avans and income above hold, loaded into an empty declaration.
  TDeclClass fromParts;
  fromParts.AdvanceTax = Rub("5");
  fromParts.ExpectedIncome = Rub("6");
  fromParts.InspectionCode = "0001";
  fromParts.ExpenseDocSheets = "2";
  fromParts.SubmitWay = 1;
  fromParts.Sex = 1;
  TDeclClass withIncome;
  {
    withIncome.AdvanceTax = fromParts.AdvanceTax;
    withIncome.ExpectedIncome = fromParts.ExpectedIncome;
    withIncome.InspectionCode = fromParts.InspectionCode;
    withIncome.ExpenseDocSheets = fromParts.ExpenseDocSheets;
    withIncome.SubmitWay = withIncome.Sex = 1;
    TPercent e;
    e.Code = 1010;
    e.Amount = Rub("1");
    e.TaxWithheld = Rub("2");
    e.Rate = Rub("13");
    e.TaxableAmount = Rub("4");
    withIncome.IncomesSpecial.Add(e, "src");
  }
  TDeclClass vek;
  vek.Person = full.Person;
  const TDeclClass empty;
  struct Case {
    // Cases that fail may also say what is held afterwards, which pins down the order of loading.
    // Several expect the "@Avans" values to be in place although an income or the count was
    // refused, and although "@Avans" comes last in the file. Where nothing is given, only the
    // error is compared.
    const char* name;
    std::string bytes;
    const char* error;                 // "loaded", or the class and numbers
    const TDeclClass* holds = nullptr;  // what the declaration holds afterwards, when said
  } cases[] = {
      {"empty declaration", kEmptyDeclaration, "loaded", &empty},
      {"every field", SaveDeclarationToBytes(full), "loaded", &full},
      {"1200 incomes", SaveDeclarationToBytes(many), "loaded", &many},
      {"texts that look like stream names", SaveDeclarationToBytes(hijack), "loaded", &hijack},
      {"trailing bytes", SaveDeclarationToBytes(full) + "0009ab", "loaded", &full},
      {"streams reversed", Header("TV_2003") + avans + income + Value("@DeclInquiry") + Value("1") + person, "loaded",
       &withIncome},
      {"a stream twice", Header("TV_2003") + person + Value("@DeclInquiry") + Value("1") + income + income + avans,
       "loaded", &withIncome},
      {"an income missing", Header("TV_2003") + person + Value("@DeclInquiry") + Value("2") + income + avans,
       "mEOpenStream 210/376", &withIncome},
      // Incomes read in order whose values are not in the form this program
      // writes: each is read value by value, as any other.
      {"an income's amounts in other forms",
       Header("TV_2003") + person + Value("@DeclInquiry") + Value("1") + Value("@Income000") + Value("1010") +
           Value("src") + Value(" 1") + Value("+2") + Value("13.00000") + Value(std::string("4\0x", 3)) + avans,
       "loaded", &withIncome},
      {"a source name with a zero byte",
       Header("TV_2003") + person + Value("@DeclInquiry") + Value("1") + Value("@Income000") + Value("1010") +
           Value(std::string("src\0rest", 8)) + Value("1") + Value("2") + Value("13") + Value("4") + avans,
       "loaded", &withIncome},
      {"an income's amount that is no number",
       Header("TV_2003") + person + Value("@DeclInquiry") + Value("1") + Value("@Income000") + Value("1010") +
           Value("src") + Value("1x") + Value("2") + Value("13") + Value("4") + avans,
       "EConvertError", &fromParts},
      {"an income's name met before as a text",
       Header("TV_2003") + Value("@PersonNaim") + Value("@Income000") + person.substr(Value("@PersonNaim").size() + 4) +
           Value("@DeclInquiry") + Value("1") + income + avans,
       "EConvertError"},
      {"an amount that is no number", Header("TV_2003") + person + Value("@DeclInquiry") + Value("0") +
                                          Value("@Avans") + Value("5x"),
       "EConvertError"},
      {"an amount with a zero byte", Header("TV_2003") + person + Value("@DeclInquiry") + Value("0") +
                                         Value("@Avans") + Value(std::string("5\0z", 3)) + Value("6") + Value("0001") +
                                         Value("2") + Value("1") + Value("1") + Value("0"),
       "loaded", &fromParts},
      {"count of 65536", Header("TV_2003") + person + Value("@DeclInquiry") + Value("65536") + avans, "EConvertError",
       &fromParts},
      {"shared person storage", [&] {
         std::string b = SaveDeclarationToBytes(full);
         b.replace(4, 20, std::string(13, ' ') + "DeclVek");
         return b;
       }(),
       "loaded", &vek},
      {"header version not a number", [&] {
         std::string b = SaveDeclarationToBytes(full);
         // Offset 25 is the second of the four digits after the name, so "0100" becomes "0x00". It
         // must be refused, although a parser that guesses the base would accept it as a
         // hexadecimal zero.
         b[25] = 'x';
         return b;
       }(),
       "EConvertError"},
  };
  const std::string path = Path("layouts.nrd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    // Load errors arrive here as text in the outcome and not as exceptions, which lets one table
    // hold both successes and failures and still compare what a failed load left behind.
    const decl_held::TOutcome o = decl_held::Load(path);
    EXPECT_EQ(o.Error, c.error) << o.Words;
    if (c.holds) {
      EXPECT_EQ(o.Held, decl_held::Held(*c.holds));
    }
  }
}

TEST_F(DeclFile, AnEmptyFileFails25AndAMissingOneIsNotCreated) {
  const std::string empty = Path("empty.nrd");
  WriteBytes(empty, "");
  TDeclClass d;
  auto e = Catch<mEMemoryAllocate>([&] { LoadDeclarationFile(d, empty); });
  EXPECT_EQ(e.ErrorCode, 25);
  EXPECT_EQ(e.ContextCode, 0);
  // A mistyped name is not made into a file.
  const std::string missing = Path("missing.nrd");
  auto m = Catch<mEBadStorage>([&] { LoadDeclarationFile(d, missing); });
  EXPECT_EQ(m.ErrorCode, 22);
  EXPECT_EQ(m.ContextCode, 390);
  EXPECT_EQ(m.what(), "Файл не найден: " + missing);
  // Opening a file for reading must not create it, so the folder still holds just the empty one.
  EXPECT_EQ(Files(), std::set<std::string>{"empty.nrd"});
}

// Loading errors and the context the declaration adds to them.
struct LoadCase {
  const char* what;
  std::string bytes;
  bool (*isClass)(const mEPrivBase&);
  // A number of 0 means that the error number is not checked and that a conversion error is
  // accepted as well.
  std::uint16_t number, context;
};

template <class T>
bool Is(const mEPrivBase& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

TEST_F(DeclFile, LoadErrorsCarryTheirContext) {
  const std::string h = Header("TV_2003");
  std::string withIncome;
  {
    TDeclClass d;
    AddEntry(d.IncomesSpecial, 1, "s", "1", "5");
    SaveDeclaration(d, Path("in.nrd"));
    withIncome = ReadBytes(Path("in.nrd"));
  }
  std::string noIncome = withIncome;
  // The replacement has the same 10 characters, so the length before it stays right and the file
  // stays well formed. Only the lookup by name fails.
  noIncome.replace(noIncome.find("@Income000"), 10, "@Income00X");
  std::string shortIncome = withIncome;  // @Income000 loses its last value: it then reads @Avans's name
  // Removes the 10 bytes of the last value of the entry. The search text includes the following
  // stream name to be certain of hitting that value. The loader, which expects six values, then
  // takes the name "@Avans" as the taxable amount.
  shortIncome.replace(shortIncome.find(Value("0.0001") + Value("@Avans")), 10, "");

  const std::vector<LoadCase> cases = {
      {"wrong signature", "XDFL" + kEmptyDeclaration.substr(4), Is<mEBadStorage>, 68, 391},
      {"header cut", kEmptyDeclaration.substr(0, 40), Is<mEBadStorage>, 65, 391},
      {"no taxpayer stream", h + Value("@Avans"), Is<mEOpenStream>, 210, 371},
      {"taxpayer stream cut", h + Value("@PersonNaim") + "0000", Is<mEBadStorage>, 94, 371},
      {"damaged value before the streams", h + "0009@PersonNaim", Is<mEBadStorage>, 213, 371},
      {"missing entry", noIncome, Is<mEOpenStream>, 210, 376},
      {"entry runs into the next stream", shortIncome, [](const mEPrivBase&) { return true; }, 0, 376},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Path("case.nrd");
    WriteBytes(path, c.bytes);
    TDeclClass d;
    try {
      LoadDeclarationFile(d, path);
      ADD_FAILURE() << "nothing was thrown";
    } catch (const mEPrivBase& e) {
      EXPECT_TRUE(c.isClass(e)) << e.what();
      if (c.number) {
        EXPECT_EQ(e.ErrorCode, c.number);
      }
      EXPECT_EQ(e.ContextCode, c.context);
    } catch (const EConvertError& e) {
      // "@Avans" read as money is a text that is not a number
      EXPECT_EQ(c.number, 0) << e.what();
    }
    std::filesystem::remove(path);
  }
}

// Readers share a file, a save has it alone; a file held the other way is
// busy, not damaged.
TEST_F(DeclFile, ReadersShareAFileAndASaveWaitsForNoneOfThem) {
  std::string path = Path("locked.nrd");
  TDeclClass d;
  d.Person.Info.Surname = "first";
  SaveDeclaration(d, path);
  const std::string busy = "Файл занят другой программой: " + path + ". Повторите, когда она его освободит.";
  {
    // Keeps the file open for reading until the end of the block. The braces matter: the final
    // load below needs both this reader and the save lock to have been released.
    mTFileLoader reader(path);
    TDeclClass other;
    LoadDeclarationFile(other, path);  // a second reader meanwhile
    EXPECT_EQ(other.Person.Info.Surname, "first");
    d.Person.Info.Surname = "second";
    auto save = Catch<mEBadStorage>([&] { SaveDeclaration(d, path); });
    EXPECT_EQ(save.ErrorCode, 23);
    EXPECT_EQ(save.ContextCode, 389);
    // The text is the same for a blocked save and a blocked load; only the context tells them
    // apart, 389 for saving and 390 for loading.
    EXPECT_EQ(save.what(), busy);
  }
  {
    SaveLock save(path);
    TDeclClass other;
    auto load = Catch<mEBadStorage>([&] { LoadDeclarationFile(other, path); });
    EXPECT_EQ(load.ErrorCode, 23);
    EXPECT_EQ(load.ContextCode, 390);
    EXPECT_EQ(load.what(), busy);
  }
  TDeclClass back;
  LoadDeclarationFile(back, path);
  EXPECT_EQ(back.Person.Info.Surname, "first");
  EXPECT_EQ(Files(), std::set<std::string>{"locked.nrd"});
}

TEST_F(DeclFile, ReadOnlyFileCannotBeSavedOverButLoads) {
  std::string path = Path("ro.nrd");
  TDeclClass d;
  Fill(d);
  SaveDeclaration(d, path);
  std::string before = ReadBytes(path);
  // Saving must respect the mark on the file itself, even though the folder is writable. The
  // contents and the folder listing are compared afterwards because a refusal must come before
  // anything is replaced or left behind.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TDeclClass empty;
  auto e = Catch<mEBadStorage>([&] { SaveDeclaration(empty, path); });
  EXPECT_EQ(e.ErrorCode, 21);
  EXPECT_EQ(e.ContextCode, 389);
  EXPECT_EQ(e.what(), "Невозможно открыть или создать фаил: " + path + "\rВозможно он с признаком 'read only'");
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(Files(), std::set<std::string>{"ro.nrd"});
  TDeclClass back;
  LoadDeclarationFile(back, path);
  EXPECT_EQ(back.AdvanceTax, d.AdvanceTax);
}

TEST_F(DeclFile, SaveIntoAMissingFolderFails20) {
  std::string path = Path("nowhere/x.nrd");
  auto e = Catch<mEBadStorage>([&] { SaveDeclaration(TDeclClass(), path); });
  EXPECT_EQ(e.ErrorCode, 20);
  EXPECT_EQ(e.ContextCode, 389);
  EXPECT_EQ(e.what(), "Невозможно открыть или создать фаил: " + path);
}

TEST_F(DeclFile, SaveIntoAReadOnlyFolderFails21) {
  std::string path = Path("x.nrd");
  // Saved while the folder is still writable, so the later attempt has an existing, writable file
  // in a folder that accepts no new ones.
  SaveDeclaration(TDeclClass(), path);
  // Folder permissions do not bind root, so as root the save runs in a child as "nobody".
  const bool root = geteuid() == 0;
  if (root) {
    // The child gives up root, so the folder and the file must belong to the user it becomes.
    // Otherwise the save could fail over ownership and not over the folder's missing write
    // permission. This has to happen before the child is started.
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  auto attempt = [&]() -> int {
    TDeclClass d;
    d.Person.Info.Surname = "x";
    try {
      SaveDeclaration(d, path);
    } catch (const mEBadStorage& e) {
      return e.ErrorCode;
    } catch (...) {
      return -1;
    }
    return 0;
  };
  if (!root) {
    EXPECT_EQ(attempt(), 21);
  } else {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is changed first, because after the switch to an ordinary user the process may
      // no longer change it. Exit code 77 tells the parent that the switch was impossible, and the
      // test is then skipped, not failed.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
      // _exit ends the child without running exit handlers or flushing output buffers copied from
      // the parent. Returning normally would carry on with the test run in a second process and
      // clean up the folder the parent is still using.
      _exit(attempt() == 21 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(ReadBytes(path), kEmptyDeclaration);
  EXPECT_EQ(Files(), std::set<std::string>{"x.nrd"});
}

// What the file cannot hold is refused before anything is touched.
TEST_F(DeclFile, TooLongTextOrTooManyEntriesIsRefusedBeforeWriting) {
  struct Case {
    const char* what;
    std::function<void(TDeclClass&)> spoil;
    std::uint16_t number;
    std::string inMessage;
  };
  const std::vector<Case> cases = {
      {"patronymic", [](TDeclClass& d) { d.Person.Info.Patronymic.assign(10000, 'a'); }, 400, "«Отчество»"},
      {"work phone", [](TDeclClass& d) { d.Person.WorkPhone.PhoneNumber.assign(10000, '1'); }, 400,
       "«Номер служебного телефона»"},
      {"inspection code", [](TDeclClass& d) { d.InspectionCode.assign(10000, '1'); }, 400,
       "«Код налогового органа»"},
      {"source name", [](TDeclClass& d) { d.IncomesSpecial.SetSourceName(0, std::string(12345, 's')); }, 400,
       "дохода № 1 из доходов по специальным ставкам"},
      {"entries", [](TDeclClass& d) { d.IncomesSpecial.resize(65536 - d.Incomes30.size()); }, 401, "65536"},
      // Exactly a stream name: it would be taken for that stream on the way back.
      {"source name @Avans", [](TDeclClass& d) { d.Incomes30.SetSourceName(0, "@Avans"); }, 402, "«@Avans»"},
      {"surname @PersonAddress", [](TDeclClass& d) { d.Person.Info.Surname = "@PersonAddress"; }, 402,
       "«Фамилия»"},
      {"city @Income001", [](TDeclClass& d) { d.Person.Address.City = "@Income001"; }, 402, "«Город»"},
  };
  std::string path = Path("keep.nrd");
  TDeclClass good;
  Fill(good);
  SaveDeclaration(good, path);
  const std::string before = ReadBytes(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDeclClass d;
    Fill(d);
    c.spoil(d);
    // Tries an existing file and a new name. The first must keep its bytes and the second must not
    // appear, which shows that the check runs before any file is opened for writing.
    for (const std::string& target : {path, Path("new.nrd")}) {
      auto e = Catch<mEWriteStorage>([&] { SaveDeclaration(d, target); });
      EXPECT_EQ(e.ErrorCode, c.number);
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Files(), std::set<std::string>{"keep.nrd"});
  }
  // The limits themselves still fit.
  TDeclClass edge;
  edge.Person.Info.Patronymic.assign(9999, 'a');
  edge.IncomesSpecial.resize(65535);
  SaveDeclaration(edge, Path("edge.nrd"));
  TDeclClass back;
  LoadDeclarationFile(back, Path("edge.nrd"));
  EXPECT_EQ(back.Person.Info.Patronymic.size(), 9999u);
  EXPECT_EQ(back.IncomeSpecialCount(), 65535);

  // Texts that only resemble a stream name are ordinary texts.
  TDeclClass near;
  // Only an exact match is refused. These differ by a trailing space, by missing digits, by a
  // letter after the digits and by lower case, so the loader's comparison of whole values cannot
  // confuse them with a stream name.
  near.Person.Info.Surname = "@Avans ";
  near.Person.Address.City = "@Income";
  near.Person.Address.Street = "@Income1a";
  near.InspectionCode = "@avans";
  SaveDeclaration(near, Path("near.nrd"));
  TDeclClass nearBack;
  LoadDeclarationFile(nearBack, Path("near.nrd"));
  EXPECT_EQ(nearBack.Person.Info.Surname, "@Avans ");
  EXPECT_EQ(nearBack.Person.Address.Street, "@Income1a");
  EXPECT_EQ(nearBack.InspectionCode, "@avans");
}

TEST_F(DeclFile, SaveThatFailsAtAnyStepLeavesTheOldFile) {
  std::string path = Path("decl.nrd");
  TDeclClass old;
  Fill(old);
  SaveDeclaration(old, path);
  const std::string before = ReadBytes(path);
  TDeclClass d;
  for (int i = 0; i < 50; ++i) AddEntry(d.IncomesSpecial, i, "new", "2", "5");
  // The names of the steps at which a save calls the hook. At "temporary" the folder must hold two
  // files, the old declaration and the one being written; that is noted before the throw, so it is
  // also seen in the run that fails at this very step.
  for (const char* failAt : {"temporary", "written", "flushed"}) {
    SCOPED_TRACE(failAt);
    bool temporarySeen = false;
    decl_file_testing::SetSaveHook([&](std::string_view step) {
      if (step == "temporary") temporarySeen = Files().size() == 2;
      if (step == failAt) throw std::runtime_error("injected");
    });
    EXPECT_THROW(SaveDeclaration(d, path), std::runtime_error);
    EXPECT_TRUE(temporarySeen);
    EXPECT_EQ(ReadBytes(path), before);
    // An exception that is not one of the storage errors must also remove the unfinished file on
    // its way out of the save.
    EXPECT_EQ(Files(), std::set<std::string>{"decl.nrd"});
  }
  decl_file_testing::SetSaveHook(nullptr);
  SaveDeclaration(d, path);
  EXPECT_EQ(std::filesystem::file_size(path), StoredSize(d));
}

TEST_F(DeclFile, SaveBeyondTheFileSizeLimitSaysNoRoomAndLeavesTheOldFile) {
  std::string path = Path("decl.nrd");
  TDeclClass old;
  SaveDeclaration(old, path);
  TDeclClass big;
  for (int i = 0; i < 200; ++i) AddEntry(big.IncomesSpecial, i, std::string(40, 'n'), "2", "5");
  ASSERT_GT(StoredSize(big), 4096u);
  // The limit is set in a child because it applies to the whole process, and an ordinary user
  // cannot raise the hard limit again. The parent would otherwise run the remaining tests under
  // it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The operating system refuses to grow any file past 4096 bytes.
    process_signals::IgnoreFileSizeLimitSignal();
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SaveDeclaration(big, path);
    } catch (const mEWriteStorage& e) {
      const bool says = std::string(e.what()) == "Не удается записать фаил: " + path +
                                                     ": нет места: превышен допустимый размер файла";
      // The exit code is all the parent sees: 0 for the expected error and text, 1 if the save
      // succeeded, 2 for a wrong number or message, 3 for any other exception.
      _exit(e.ErrorCode == 28 && says ? 0 : 2);
    } catch (...) {
      _exit(3);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(path), kEmptyDeclaration);
  EXPECT_EQ(Files(), std::set<std::string>{"decl.nrd"});
}

TEST_F(DeclFile, EveryTruncationFailsWithAStorageError) {
  TDeclClass d;
  Fill(d);
  std::string path = Path("full.nrd");
  SaveDeclaration(d, path);
  const std::string full = ReadBytes(path);
  // Starts at 1 because the empty file has its own error and its own test. Even a cut of one byte
  // must be noticed: the last length then promises more than is left. A conversion error is not
  // accepted here, only errors derived from mEPrivBase.
  for (std::size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    WriteBytes(path, full.substr(0, n));
    TDeclClass back;
    EXPECT_THROW(LoadDeclarationFile(back, path), mEPrivBase);
  }
}

// Any single damaged byte either still loads or is refused as a damaged
// file, and a length field that is no longer four digits is always refused:
// the loader's short ways take nothing the strict rules refuse.
TEST_F(DeclFile, EveryFlippedByteLoadsOrIsRefused) {
  TDeclClass d;
  Fill(d);
  std::string path = Path("full.nrd");
  SaveDeclaration(d, path);
  const std::string full = ReadBytes(path);
  std::vector<bool> inLengthField(full.size(), false);
  // Walks the intact file from the end of the header, jumping over each value by its length, and
  // marks the four bytes of each length. The marks come from the undamaged bytes, so they stay
  // right for all the variants tested below.
  for (std::size_t pos = 60; pos + 4 <= full.size(); pos += 4 + std::stoul(full.substr(pos, 4)))
    for (std::size_t k = pos; k < pos + 4; ++k) inLengthField[k] = true;
  int loaded = 0, refused = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    const char c = full[i];
    // For each byte, flips the lowest and the highest bit and tries characters that matter to the
    // format. Flipping the low bit of a digit gives another digit, so "0" becomes "1" and the file
    // may still load; the high bit turns a digit into something that is no digit, which must be
    // refused within a length.
    for (char replacement : {static_cast<char>(c ^ 0x01), static_cast<char>(c ^ 0x80), '0', '9', '@', '.', '-', '\0'}) {
      if (replacement == c) continue;
      SCOPED_TRACE(std::to_string(i) + " to " + std::to_string(static_cast<unsigned char>(replacement)));
      std::string bytes = full;
      bytes[i] = replacement;
      WriteBytes(path, bytes);
      TDeclClass back;
      bool ok = false;
      try {
        LoadDeclarationFile(back, path);
        ok = true;
      } catch (const mEPrivBase&) {
      } catch (const EConvertError&) {
      }
      (ok ? loaded : refused)++;
      if (inLengthField[i] && (replacement < '0' || replacement > '9')) {
        EXPECT_FALSE(ok) << "a length field that is not a number went unnoticed";
      }
    }
  }
  // Both outcomes must occur; otherwise the loop could pass while refusing, or accepting,
  // everything.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(DeclFile, WriteToStorageWithinAShortMappingIsRefusedWithContext) {
  TDeclClass d;
  Fill(d);
  struct Case {
    std::uint64_t size;
    std::uint16_t context;
  };
  const std::string full = SaveDeclarationToBytes(d);
  const std::uint64_t personEnd = full.find(Value("@DeclInquiry"));
  // The three sizes end one byte before the person streams are complete, among the incomes, and
  // one byte before the end. The final "@Avans" stream takes fewer than 60 bytes, so 200 bytes
  // short falls within the incomes. The contexts follow: 370 for the person, 375 for the incomes
  // and 0 for the last stream.
  for (Case c : {Case{personEnd - 1, 370}, Case{full.size() - 200, 375}, Case{full.size() - 1, 0}}) {
    SCOPED_TRACE(c.size);
    std::string room(c.size, '\0');
    // Here the loader writes into memory owned by the string instead of a file. The string is
    // declared first, so it outlives the loader, and it must not be resized while the loader uses
    // it.
    mTFileLoader loader(reinterpret_cast<std::uint8_t*>(room.data()), room.size());
    auto e = Catch<mEWriteStorage>([&] { WriteToStorage(d, loader); });
    EXPECT_EQ(e.ContextCode, c.context);
  }
  // With room enough it writes what the save writes.
  std::string room(full.size() + 10, '\0');
  mTFileLoader loader(reinterpret_cast<std::uint8_t*>(room.data()), room.size());
  WriteToStorage(d, loader);
  // Compares only the written part, because the room is 10 bytes larger than the declaration
  // needs.
  EXPECT_EQ(room.substr(0, full.size()), full);
}

}  // namespace
