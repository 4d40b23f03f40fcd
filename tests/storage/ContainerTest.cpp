/*
 * Checks the storage container byte by byte: a 60-byte header, then values stored as a four-digit
 * decimal length followed by that many bytes. The fixture supplies two kinds of storage, one
 * reading a file the test has just written and one composing into a memory buffer of fixed size.
 * The header comes first on both sides, through CreateStorage or OpenStorage, and reading or
 * opening a stream before it raises mEObjectAccess. Expected bytes are spelled out by hand rather
 * than taken from the writer, so the writing and reading sides cannot pass by sharing the same
 * mistake. The larger tests run tables of cases, with SCOPED_TRACE naming the row that failed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <functional>
#include <optional>

#include "TempDir.h"
#include "model/ConvertError.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"

namespace {

// 60 bytes in all: signature at 0..3, name right-aligned in 20 bytes at 4..23, two-digit fields at
// 24 and 26, then 32 filler bytes at 28..59. Positions in the tests count from this size.
const std::string kTvHeader = "NDFL" + std::string(13, ' ') + "TV_2003" + "01" + "00" + std::string(32, 'F');

// Builds a stored value by hand: "next" becomes "0004next" and an empty text "0000". The text must
// not exceed 9999 bytes; with five digits 4 - len.size() wraps round as an unsigned number and the
// std::string constructor throws.
std::string Value(const std::string& text) {
  std::string len = std::to_string(text.size());
  return std::string(4 - len.size(), '0') + len + text;
}

// Readers and writers are handed out by unique_ptr because their members point at one another: the
// object has to stay at one address for as long as its storage is used.
class Container : public TempDirTest {
protected:
  // A read-only storage over these bytes, header already verified when asked.
  struct Reader {
    // With open false the header is left unread, so a test can call OpenStorage itself and catch
    // what it throws; otherwise the exception would leave this constructor.
    Reader(const std::string& path, bool open) : loader(path), storage(&loader) {
      if (open) storage.OpenStorage();
    }
    // Declared before the storage, which is given its address: members are built in this order and
    // destroyed in reverse, so the loader outlives its user.
    mTFileLoader loader;
    mTDocumentStorage storage;
  };
  // A writable storage in memory of the given size, as a save composes one.
  struct Writer {
    // The size is final: the loader holds a raw pointer into bytes, so growing or reassigning the
    // string could leave it dangling. A test has to count the header's 60 bytes plus all it means
    // to write.
    Writer(std::uint64_t size, bool create)
        : bytes(size, '\0'), loader(reinterpret_cast<std::uint8_t*>(bytes.data()), size), storage(&loader) {
      if (create) storage.CreateStorage("TV_2003");
    }
    // Must stay the first member, since the loader's initialiser takes its data pointer. Tests
    // compare it directly with the expected container.
    std::string bytes;
    mTFileLoader loader;
    mTDocumentStorage storage;
  };

  // Each call writes a file of its own, so several readers can live side by side in one test.
  std::unique_ptr<Reader> Read(const std::string& bytes, bool open = true) {
    std::string path = Path("r" + std::to_string(counter_++));
    WriteBytes(path, bytes);
    return std::make_unique<Reader>(path, open);
  }
  std::unique_ptr<Writer> Write(std::uint64_t size, bool create = true) {
    return std::make_unique<Writer>(size, create);
  }

  // Makes file names unique within a test; googletest builds a new fixture for every test, so it
  // starts again from 0.
  int counter_ = 0;
};

// The buffer is exactly as long as the header, so this also shows that creating needs no spare
// byte. Opened and Created are both set after a create, but only Opened after an open.
TEST_F(Container, HeaderForTv2003) {
  auto w = Write(60, false);
  w->storage.CreateStorage("TV_2003");
  EXPECT_EQ(w->storage.Position(), 60u);
  EXPECT_TRUE(w->storage.Opened() && w->storage.Created());
  EXPECT_EQ(w->bytes, kTvHeader);
  auto r = Read(kTvHeader);
  EXPECT_EQ(r->storage.StorageName(), "TV_2003");
  EXPECT_EQ(r->storage.Position(), 60u);
  EXPECT_TRUE(r->storage.Opened());
  EXPECT_FALSE(r->storage.Created());
}

// The 20-byte name field here is three blanks, a tab, the name, a \x01 byte and eight blanks, so
// control characters are trimmed at both ends as well as blanks. The numbers 07 and 42 differ from
// the usual 01 and 00 and still open.
TEST_F(Container, NameFieldIsTrimmedAndVersionsAreNotCompared) {
  std::string header = "NDFL" + std::string(3, ' ') + "\tDeclVek\x01" + std::string(8, ' ') + "07" + "42" +
                       std::string(32, 'x');
  ASSERT_EQ(header.size(), 60u);
  EXPECT_EQ(Read(header)->storage.StorageName(), "DeclVek");
}

// One value both ways: write has to produce exactly bytes after the header, and readBack has to
// get the same value from them and use them up.
struct ValueCase {
  const char* what;
  std::function<void(mTDocumentStorage&)> write;
  std::string bytes;
  std::function<void(mTDocumentStorage&)> readBack;
};

// Negative integers are stored in unsigned 32-bit form: -1 becomes 4294967295, ten digits, hence
// "0010" before it. Money is written with a point, without trailing zeros, and down to 1/10000:
// INT64_MAX units give 922337203685477.5807, twenty characters. A text of 9999 bytes is the
// longest that four length digits can describe.
TEST_F(Container, ValueBytesAndReadBack) {
  const std::string ivanov = "\xC8\xE2\xE0\xED\xEE\xE2";  // Иванов in 1251
  const std::vector<ValueCase> cases = {
      {"stream name", [](auto& s) { s.BeginStream("@Avans"); }, "0006@Avans",
       [](auto& s) { EXPECT_EQ(s.ReadString(), "@Avans"); }},
      {"text", [&](auto& s) { s.WriteString(ivanov); }, "0006" + ivanov,
       [&](auto& s) { EXPECT_EQ(s.ReadString(), ivanov); }},
      {"empty text", [](auto& s) { s.WriteString(""); }, "0000", [](auto& s) { EXPECT_EQ(s.ReadString(), ""); }},
      {"integer", [](auto& s) { s.WriteInteger(1010); }, "00041010", [](auto& s) { EXPECT_EQ(s.ReadInteger(), 1010); }},
      {"negative integer", [](auto& s) { s.WriteInteger(-1); }, "00104294967295",
       [](auto& s) { EXPECT_EQ(s.ReadInteger(), -1); }},
      {"smallest integer", [](auto& s) { s.WriteInteger(INT32_MIN); }, "00102147483648",
       [](auto& s) { EXPECT_EQ(s.ReadInteger(), INT32_MIN); }},
      {"word", [](auto& s) { s.WriteWord(65535); }, "000565535", [](auto& s) { EXPECT_EQ(s.ReadWord(), 65535); }},
      {"money 1234.5", [](auto& s) { s.WriteMoney(Money::Parse("1234.5").value()); }, "00061234.5",
       [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money::Parse("1234.5").value()); }},
      {"money 0", [](auto& s) { s.WriteMoney(Money()); }, "00010", [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money()); }},
      {"money -12.3456", [](auto& s) { s.WriteMoney(Money::Parse("-12.3456").value()); }, "0008-12.3456",
       [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money::Parse("-12.3456").value()); }},
      {"money -0.5", [](auto& s) { s.WriteMoney(Money::Parse("-0.5").value()); }, "0004-0.5",
       [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money::Parse("-0.5").value()); }},
      {"money 100", [](auto& s) { s.WriteMoney(Money::FromRoubles(100)); }, "0003100",
       [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money::FromRoubles(100)); }},
      {"largest money", [](auto& s) { s.WriteMoney(Money::FromUnits(INT64_MAX)); }, "0020922337203685477.5807",
       [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money::FromUnits(INT64_MAX)); }},
      {"smallest money", [](auto& s) { s.WriteMoney(Money::FromUnits(INT64_MIN)); }, "0021-922337203685477.5808",
       [](auto& s) { EXPECT_EQ(s.ReadMoney(), Money::FromUnits(INT64_MIN)); }},
      {"longest text", [](auto& s) { s.WriteString(std::string(9999, 'z')); }, "9999" + std::string(9999, 'z'),
       [](auto& s) { EXPECT_EQ(s.ReadString(), std::string(9999, 'z')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Room for the header and this one value, no more: a writer that produced a byte too many
    // would run past the end and throw.
    auto w = Write(60 + c.bytes.size());
    c.write(w->storage);
    // The position is checked on both sides, since a value that reads back correctly but leaves
    // the position off would spoil the next one.
    EXPECT_EQ(w->storage.Position(), 60 + c.bytes.size());
    EXPECT_EQ(w->bytes, kTvHeader + c.bytes);
    auto r = Read(w->bytes);
    c.readBack(r->storage);
    EXPECT_EQ(r->storage.Position(), 60 + c.bytes.size());
  }
}

// For integers value is the number itself; for money it is a count of 1/10000 units, so "12.5"
// goes with 125000.
struct NumberCase {
  std::string text;
  std::optional<std::int64_t> value;  // empty: a conversion error
};

// Integers are accepted from -2147483648 to 4294967295, and those above INT32_MAX wrap by 2^32:
// 2147483648 reads as -2147483648. One step beyond either end is refused, as are an empty text, a
// plus sign, blanks and trailing characters.
TEST_F(Container, NumbersOutsideTheirTypeAreConversionErrors) {
  const std::vector<NumberCase> integers = {
      {"0", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},  // the unsigned form of the smallest
      {"4294967295", -1},
      {"-1", -1},
      {"-2147483648", INT32_MIN},
      {"4294967296", {}},
      {"-2147483649", {}},
      {"99999999999999999999999", {}},
      {"", {}},
      {"-", {}},
      {"+1", {}},
      {" 1", {}},
      {"12a", {}},
      {"1.0", {}},
  };
  for (const auto& c : integers) {
    SCOPED_TRACE("integer '" + c.text + "'");
    auto r = Read(kTvHeader + Value(c.text));
    if (c.value) EXPECT_EQ(r->storage.ReadInteger(), *c.value);
    else EXPECT_THROW(r->storage.ReadInteger(), EConvertError);
  }
  // A word is read as an integer and keeps its low 16 bits; a count must be a word.
  struct WordCase {
    std::string text;
    std::optional<std::int64_t> word, count;
  };
  // The rows where word and count part: 65536 is 0x10000, whose low 16 bits are 0, and 65537 gives
  // 1, yet neither is a valid count. Leading zeros do no harm.
  const std::vector<WordCase> words = {
      {"0", 0, 0},
      {"65535", 65535, 65535},
      {"00065535", 65535, 65535},
      {"65536", 0, {}},
      {"65537", 1, {}},
      {"4294967295", 65535, {}},
      {"-1", 65535, {}},
      {"4294967296", {}, {}},
      {"x", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : words) {
    SCOPED_TRACE("word '" + c.text + "'");
    // The same text is stored twice because each read consumes one value: the first copy is for
    // ReadWord, the second for ReadCount.
    auto r = Read(kTvHeader + Value(c.text) + Value(c.text));
    if (c.word) EXPECT_EQ(r->storage.ReadWord(), *c.word);
    else EXPECT_THROW(r->storage.ReadWord(), EConvertError);
    if (c.count) EXPECT_EQ(r->storage.ReadCount(), *c.count);
    else EXPECT_THROW(r->storage.ReadCount(), EConvertError);
  }
  // The limits are those of a signed 64-bit count of units; a single unit beyond them fails
  // instead of wrapping. Exponents and a decimal comma are refused too.
  const std::vector<NumberCase> amounts = {
      {"922337203685477.5807", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"12.5", 125000},
      {"922337203685477.5808", {}},
      {"-922337203685477.5809", {}},
      {"100000000000000000000", {}},
      {"1e5", {}},
      {"1,5", {}},
      {"", {}},
      {"abc", {}},
  };
  for (const auto& c : amounts) {
    SCOPED_TRACE("money '" + c.text + "'");
    auto r = Read(kTvHeader + Value(c.text));
    if (c.value) EXPECT_EQ(r->storage.ReadMoney(), Money::FromUnits(*c.value));
    else EXPECT_THROW(r->storage.ReadMoney(), EConvertError);
  }
}

// The explicit length 5 keeps the zero byte and "cd" in the string, which a plain literal would
// lose. The text ends at "ab", but the position moves by the stored length: 60 + 4 + 5 = 69, where
// "next" begins.
TEST_F(Container, ZeroByteEndsATextButNotTheValue) {
  auto r = Read(kTvHeader + Value(std::string("ab\0cd", 5)) + Value("next"));
  EXPECT_EQ(r->storage.ReadString(), "ab");
  EXPECT_EQ(r->storage.Position(), 69u);
  EXPECT_EQ(r->storage.ReadString(), "next");
}

// Each field is four bytes with four bytes of data behind it, so the failure comes from the digits
// and not from the end of the file. Signs and blanks do not count as digits even where the number
// would make sense.
TEST_F(Container, LengthFieldThatIsNotANumberIsAConversionError) {
  for (const char* field : {"00x1", " 001", "-001", "+001"}) {
    SCOPED_TRACE(field);
    auto r = Read(kTvHeader + field + "abcd");
    EXPECT_THROW(r->storage.ReadString(), EConvertError);
  }
}

// A plain byte search for "0006@Avans" would stop inside the fourth value and read "bad". Going
// from value to value passes over it, and over "x@Avans" and "@Avansy", to the real name followed
// by "good". Of two streams with one name the first wins, and a mere prefix such as "@Avan" is not
// found.
TEST_F(Container, StreamNamesAreWholeValuesOnValueBoundaries) {
  // Texts that hold the name, or a whole stored value of it, come before the stream.
  std::string bytes = kTvHeader + Value("@PersonNaim") + Value("x@Avans") + Value("@Avansy") +
                      Value("0006@Avans0003bad") + Value("@Avans") + Value("good") + Value("@Avans") + Value("later");
  auto r = Read(bytes);
  r->storage.OpenStream("@Avans");
  EXPECT_EQ(r->storage.ReadString(), "good");
  r->storage.OpenStream("@PersonNaim");
  EXPECT_EQ(r->storage.ReadString(), "x@Avans");
  // Streams may be opened in any order and again.
  r->storage.OpenStream("@Avans");
  EXPECT_EQ(r->storage.ReadString(), "good");
  EXPECT_THROW(r->storage.OpenStream("@Avan"), mEOpenStream);
}

// The walk goes only as far as each name asks and reading on carries it:
// in every order of asking, and reading on or not after each, a name finds
// its first stream, an entry's name too, wherever the walk had come to.
TEST_F(Container, StreamsAreFoundInAnyOrderAsFarAsTheWalkHadCome) {
  // "@B" and "@Income001" occur twice with different contents, so a lookup that resumed from the
  // current position, or let a later stream replace an earlier one, would read an "again" text.
  const std::string bytes = kTvHeader + Value("@B") + Value("b") + Value("@Income001") + Value("i1") +
                            Value("@A") + Value("a") + Value("@B") + Value("b again") + Value("@Income000") +
                            Value("i0") + Value("@Income001") + Value("i1 again") + Value("@C") + Value("c");
  // Must start sorted: next_permutation returns false after the last order, so from any other
  // start the loop would skip some of the 120.
  std::vector<std::string> names = {"@A", "@B", "@C", "@Income000", "@Income001"};
  const std::map<std::string, std::string> first = {
      {"@A", "a"}, {"@B", "b"}, {"@C", "c"}, {"@Income000", "i0"}, {"@Income001", "i1"}};
  do {
    for (bool readOn : {false, true}) {
      // A fresh reader for each order, since what an earlier walk had come to know would otherwise
      // carry over.
      auto r = Read(bytes);
      for (const std::string& name : names) {
        SCOPED_TRACE(name + (readOn ? " reading on" : ""));
        r->storage.OpenStream(name);
        EXPECT_EQ(r->storage.ReadString(), first.at(name));
        if (readOn) {
          // The extra read only moves the position. After "@C" there is nothing left to read, so
          // the error from running past the end is expected and dropped.
          try {
            r->storage.ReadString();
          } catch (const mEPrivBase&) {
          }
        }
      }
      EXPECT_THROW(r->storage.OpenStream("@D"), mEOpenStream);
    }
  } while (std::next_permutation(names.begin(), names.end()));
}

// Opening "last" leaves the position right at the end of the file, so the next read has no length
// field to take. On the writing side "0003abc" fills the 7 spare bytes, and even an empty text
// then fails, as its "0000" needs four more.
TEST_F(Container, ReadsAndWritesStopAtTheEnd) {
  auto r = Read(kTvHeader + Value("last"));
  r->storage.OpenStream("last");
  EXPECT_EQ(Catch<mEBadStorage>([&] { r->storage.ReadString(); }).ErrorCode, 94);

  auto w = Write(60 + 7);
  w->storage.WriteString("abc");
  EXPECT_EQ(w->storage.Position(), 67u);
  EXPECT_EQ(Catch<mEWriteStorage>([&] { w->storage.WriteString(""); }).ErrorCode, 152);
}

// Every error number the container can be made to raise, with its class and message.
struct ErrorCase {
  const char* what;
  std::function<void()> act;
  // A type cannot be stored in a table, so each row carries a pointer to the Is instance for its
  // class.
  bool (*isClass)(const mEPrivBase&);
  std::uint16_t number;
  std::string message;
};

// Also true for classes derived from T; it is the error number that tells one failing call from
// another.
template <class T>
bool Is(const mEPrivBase& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

// Where two errors apply, the rows fix which is reported: writing to a read-only storage before
// its header gives 150, not 151. A damaged length field gives a conversion error when read as a
// value, but mEBadStorage 213 when OpenStream meets it on its walk.
TEST_F(Container, ErrorNumbers) {
  using namespace storage_msg;
  const std::string valid = kTvHeader + Value("@S") + Value("1");
  // These build a new storage at every call, so no row sees the state another one left. An
  // exception from making the storage would be caught as well, and its number would then not match
  // the row.
  auto readOpen = [&] { return Read(valid); };
  auto readNew = [&] { return Read(valid, false); };
  auto writeNew = [&] { return Write(100, false); };
  auto writeFull = [&] { return Write(60); };  // header only, nothing more fits
  // The rows for values that are too long use a 20000-byte buffer, so that 10000 bytes would fit
  // and only the four-digit length can be at fault. In a smaller one the error for the end of the
  // storage could hide it.
  const std::vector<ErrorCase> cases = {
      {"create without loader", [] { mTDocumentStorage(nullptr).CreateStorage("x"); }, Is<mEMemoryAllocate>, 50,
       kNoLoader},
      {"create read-only", [&] { readNew()->storage.CreateStorage("x"); }, Is<mEWriteStorage>, 51, kReadOnlyWrite},
      {"create twice", [&] { Write(100)->storage.CreateStorage("x"); }, Is<mEAlreadyCreated>, 52, kAlreadyCreated},
      {"create in a container shorter than the header", [&] { Write(59, false)->storage.CreateStorage("x"); },
       Is<mEWriteStorage>, 53, kPastEnd},
      {"header shorter than 60 bytes", [&] { Read(kTvHeader.substr(0, 59), false)->storage.OpenStorage(); },
       Is<mEBadStorage>, 65, kBadFormat},
      {"shorter than the signature", [&] { Read("NDF", false)->storage.OpenStorage(); }, Is<mEBadStorage>, 65,
       kBadFormat},
      {"wrong signature", [&] { Read("NDFl" + valid.substr(4), false)->storage.OpenStorage(); }, Is<mEBadStorage>, 68,
       kBadFormat},
      {"open twice", [&] { readOpen()->storage.OpenStorage(); }, Is<mEAlreadyCreated>, 69, kAlreadyCreated},
      {"open after create", [&] { Write(100)->storage.OpenStorage(); }, Is<mEAlreadyCreated>, 69, kAlreadyCreated},
      {"stream on read-only", [&] { readOpen()->storage.BeginStream("@S"); }, Is<mEWriteStorage>, 81, kReadOnlyWrite},
      {"stream before header", [&] { writeNew()->storage.BeginStream("@S"); }, Is<mEObjectAccess>, 82, kNotInitialised},
      {"stream past the end", [&] { writeFull()->storage.BeginStream("@S"); }, Is<mEWriteStorage>, 83, kPastEnd},
      {"stream name too long", [&] { Write(20000)->storage.BeginStream(std::string(10000, 'n')); },
       Is<mEWriteStorage>, 84, kValueTooLong},
      {"text before header", [&] { readNew()->storage.ReadString(); }, Is<mEObjectAccess>, 93, kNotInitialised},
      {"text past the end", [&] { Read(kTvHeader + "0009abc")->storage.ReadString(); }, Is<mEBadStorage>, 94,
       kBadFormat},
      {"integer before header", [&] { readNew()->storage.ReadInteger(); }, Is<mEObjectAccess>, 102, kNotInitialised},
      {"integer past the end", [&] { Read(kTvHeader + "001")->storage.ReadInteger(); }, Is<mEBadStorage>, 103,
       kBadFormat},
      {"word before header", [&] { readNew()->storage.ReadWord(); }, Is<mEObjectAccess>, 112, kNotInitialised},
      {"word past the end", [&] { Read(kTvHeader)->storage.ReadWord(); }, Is<mEBadStorage>, 113, kBadFormat},
      {"money before header", [&] { readNew()->storage.ReadMoney(); }, Is<mEObjectAccess>, 122, kNotInitialised},
      {"money past the end", [&] { Read(kTvHeader + "0002")->storage.ReadMoney(); }, Is<mEBadStorage>, 123,
       kBadFormat},
      {"text on read-only", [&] { readOpen()->storage.WriteString("a"); }, Is<mEWriteStorage>, 150, kReadOnlyWrite},
      {"text read-only before header", [&] { readNew()->storage.WriteString("a"); }, Is<mEWriteStorage>, 150,
       kReadOnlyWrite},
      {"text before header", [&] { writeNew()->storage.WriteString("a"); }, Is<mEObjectAccess>, 151, kNotInitialised},
      {"text past the end", [&] { writeFull()->storage.WriteString("a"); }, Is<mEWriteStorage>, 152, kPastEnd},
      {"text too long", [&] { Write(20000)->storage.WriteString(std::string(10000, 't')); }, Is<mEWriteStorage>, 153,
       kValueTooLong},
      {"integer on read-only", [&] { readOpen()->storage.WriteInteger(1); }, Is<mEWriteStorage>, 160, kReadOnlyWrite},
      {"integer before header", [&] { writeNew()->storage.WriteInteger(1); }, Is<mEObjectAccess>, 161,
       kNotInitialised},
      {"integer past the end", [&] { writeFull()->storage.WriteInteger(1); }, Is<mEWriteStorage>, 162, kPastEnd},
      {"word on read-only", [&] { readOpen()->storage.WriteWord(1); }, Is<mEWriteStorage>, 170, kReadOnlyWrite},
      {"word before header", [&] { writeNew()->storage.WriteWord(1); }, Is<mEObjectAccess>, 171, kNotInitialised},
      {"word past the end", [&] { writeFull()->storage.WriteWord(1); }, Is<mEWriteStorage>, 172, kPastEnd},
      {"money on read-only", [&] { readOpen()->storage.WriteMoney(Money()); }, Is<mEWriteStorage>, 180,
       kReadOnlyWrite},
      {"money before header", [&] { writeNew()->storage.WriteMoney(Money()); }, Is<mEObjectAccess>, 181,
       kNotInitialised},
      {"money past the end", [&] { writeFull()->storage.WriteMoney(Money()); }, Is<mEWriteStorage>, 182, kPastEnd},
      {"missing stream", [&] { readOpen()->storage.OpenStream("@T"); }, Is<mEOpenStream>, 210, kNoStream},
      {"stream before header", [&] { readNew()->storage.OpenStream("@S"); }, Is<mEObjectAccess>, 211,
       kNotInitialised},
      // The walk stops at damage; a name not found before it may lie beyond.
      {"stream beyond a value past the end", [&] { Read(valid + "0005abc")->storage.OpenStream("@T"); },
       Is<mEBadStorage>, 213, kBadFormat},
      {"stream beyond a cut length field", [&] { Read(valid + "00")->storage.OpenStream("@T"); }, Is<mEBadStorage>,
       213, kBadFormat},
      {"stream beyond a bad length field", [&] { Read(valid + "0x01a0002@T")->storage.OpenStream("@T"); },
       Is<mEBadStorage>, 213, kBadFormat},
      {"other name beyond a bad length field", [&] { Read(valid + "0x01T")->storage.OpenStream("T"); },
       Is<mEBadStorage>, 213, kBadFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      // Recorded without throwing, so the remaining rows still run. An exception outside
      // mEPrivBase is not caught here and ends the whole test.
      ADD_FAILURE() << "nothing was thrown";
    } catch (const mEPrivBase& e) {
      EXPECT_TRUE(c.isClass(e));
      EXPECT_EQ(e.ErrorCode, c.number);
      EXPECT_EQ(e.ContextCode, 0);
      EXPECT_STREQ(e.what(), c.message.c_str());
    }
  }
}

// Flipping bit 0x20 turns "N" into "n", so the comparison has to be case-sensitive in all four
// places. After the failure the storage is as before the open: not opened, at position 0.
TEST_F(Container, SignatureMismatchInAnyByteResetsTheStorage) {
  const std::string valid = kTvHeader + Value("@S");
  for (std::size_t i = 0; i < 4; ++i) {
    for (char replacement : {static_cast<char>(valid[i] ^ 0x20), '\0', ' '}) {  // letter case, zero, blank
      std::string bytes = valid;
      bytes[i] = replacement;
      SCOPED_TRACE(bytes.substr(0, 4));
      auto r = Read(bytes, false);
      EXPECT_EQ(Catch<mEBadStorage>([&] { r->storage.OpenStorage(); }).ErrorCode, 68);
      EXPECT_FALSE(r->storage.Opened());
      EXPECT_EQ(r->storage.Position(), 0u);
    }
  }
}

TEST_F(Container, VersionFieldThatIsNotANumberFailsTheOpen) {
  std::string bytes = kTvHeader;
  // Offset 25 is the second digit of the "01" field after the name, which becomes "0x". The number
  // is not compared with anything, but it must still parse.
  bytes[25] = 'x';
  EXPECT_THROW(Read(bytes, false)->storage.OpenStorage(), EConvertError);
}

// Reset drops the opened state but keeps the loader: streams are refused until the header is read
// again, and the second OpenStorage does not count as opening twice. The stream is then found from
// the start once more.
TEST_F(Container, ResetAllowsAnotherOpen) {
  auto r = Read(kTvHeader + Value("@S") + Value("1"));
  r->storage.OpenStream("@S");
  r->storage.Reset();
  EXPECT_FALSE(r->storage.Opened());
  EXPECT_EQ(r->storage.Position(), 0u);
  EXPECT_THROW(r->storage.OpenStream("@S"), mEObjectAccess);
  r->storage.OpenStorage();
  r->storage.OpenStream("@S");
  EXPECT_EQ(r->storage.ReadInteger(), 1);
}

}  // namespace
