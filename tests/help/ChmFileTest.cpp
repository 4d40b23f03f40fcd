/*
 * Checks how TChmFile opens compiled help files, finds objects in them and refuses bad ones, and
 * how ParseChmSystem and NormalChmPath treat their input. Open returns null for a refused file and
 * gives the reason through its error argument. Bad files are written into temporary directories,
 * mostly from the bytes of the small fixture, cut short or patched at fixed offsets. Those offsets
 * belong to this very fixture, so replacing it means finding them again.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "HelpTestFiles.h"
#include "help/ChmFile.h"

namespace {

using help::TChmError;
using help::TChmFile;
using namespace help_test;

TEST(ChmFile, ReadsTheHelpFileWithItsCyrillicTopicAndSystemRecord) {
  // Starts with a value that success must not leave, so the check for None below shows that Open
  // wrote the result.
  TChmError error = TChmError::CannotRead;
  const auto file = TChmFile::Open(kHelpFile, &error);
  ASSERT_TRUE(file);
  EXPECT_EQ(error, TChmError::None);
  const std::string* topic = file->Find("/запускпрограммы.htm");
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(*topic, ReadBytes(kHelpSources + "/запускпрограммы.htm"));
  EXPECT_EQ(file->DefaultTopic(), "/запускпрограммы.htm");
  EXPECT_EQ(file->ContentsFile(), "/TAVELIHP.hhc");
  EXPECT_EQ(file->Title(), "Справка Тавелии. 4-НДФЛ");
}

TEST(ChmFile, FindsPathsIgnoringTheCaseOfLatinLettersOnly) {
  const auto small = TChmFile::Open(kSmallFile);
  ASSERT_TRUE(small);
  EXPECT_TRUE(small->Contains("/a.htm"));
  EXPECT_TRUE(small->Contains("/A.HTM"));
  EXPECT_FALSE(small->Contains("/c.htm"));
  EXPECT_FALSE(small->Contains("a.htm"));  // paths are absolute
  // The compiler's own records are objects, but no topic of the file.
  EXPECT_TRUE(small->Contains("/#SYSTEM"));
  // Comparing vectors fixes the order as well as the contents. /#SYSTEM is found by Contains yet
  // is not listed here.
  EXPECT_EQ(small->Paths(), (std::vector<std::string>{"/_#_README_#_", "/a.htm", "/b.htm"}));
  EXPECT_TRUE(small->ContentsFile().empty());

  const auto file = TChmFile::Open(kHelpFile);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Contains("/GLAVNOE-OKNO.HTM"));
  // The upper-case Latin name above is found and this Cyrillic one is not, so a link must spell
  // Cyrillic letters in the case the file has.
  EXPECT_FALSE(file->Contains("/ЗАПУСКПРОГРАММЫ.htm"));
}

// A byte of the small file changed: where, what it holds there, what it becomes.
struct TPatch {
  std::size_t At;
  char Was;
  char Becomes;
};

// Kind decides which of the later fields are used: Content for Bytes, Patches for Patched, Length
// for Cut, and none of them for Missing and Folder.
struct TBadFile {
  const char* Name;
  enum { Missing, Folder, Bytes, Patched, Cut } Kind;
  std::string Content = {};
  std::vector<TPatch> Patches = {};
  std::size_t Length = 0;
  // Null when a file cut short may fail either way.
  std::optional<TChmError> Error = std::nullopt;
};

void PrintTo(const TBadFile& c, std::ostream* out) { *out << c.Name; }

class ChmFileBadInput : public ::testing::TestWithParam<TBadFile> {};

TEST_P(ChmFileBadInput, IsRefusedWithoutHarmingTheProgram) {
  const TBadFile& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("case.chm")).toStdString();
  // A copy in memory: patches change this string and go to the temporary path, so the fixture on
  // disk stays whole for the other tests.
  std::string small = ReadBytes(kSmallFile);
  switch (c.Kind) {
    case TBadFile::Missing: break;
    case TBadFile::Folder: std::filesystem::create_directory(path); break;
    case TBadFile::Bytes: WriteBytes(path, c.Content); break;
    case TBadFile::Cut: WriteBytes(path, small.substr(0, c.Length)); break;
    case TBadFile::Patched:
      for (const TPatch& p : c.Patches) {
        ASSERT_LT(p.At, small.size());
        // Comparing the old byte first ties each offset to its meaning. With a rebuilt fixture the
        // patch could hit some harmless byte, and the case would no longer test what its name
        // says.
        ASSERT_EQ(small[p.At], p.Was) << "the fixture changed";
        small[p.At] = p.Becomes;
      }
      WriteBytes(path, small);
      break;
  }
  // Starts at None, so a refusal that gave no reason would fail both forms of the check below.
  TChmError error = TChmError::None;
  EXPECT_EQ(TChmFile::Open(path, &error), nullptr);
  if (c.Error) EXPECT_EQ(error, *c.Error);
  else EXPECT_NE(error, TChmError::None);
}

// Rows of kind Cut give no error, and for them whatever error but None will do. DirectoryThatLoops
// needs four patches because the number of the next chunk takes four bytes, from 220 to 223.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChmFileBadInput,
    ::testing::Values(
        TBadFile{"Missing", TBadFile::Missing, {}, {}, 0, TChmError::CannotRead},
        TBadFile{"Folder", TBadFile::Folder, {}, {}, 0, TChmError::CannotRead},
        TBadFile{"Empty", TBadFile::Bytes, "", {}, 0, TChmError::CannotRead},
        TBadFile{"PlainText", TBadFile::Bytes, "Это не справка.\n", {}, 0, TChmError::CannotRead},
        TBadFile{"SignatureOnly", TBadFile::Bytes, "ITSF\3\0\0\0", {}, 0, TChmError::CannotRead},
        TBadFile{"CutInTheHeader", TBadFile::Cut, {}, {}, 60},
        TBadFile{"CutInTheDirectory", TBadFile::Cut, {}, {}, 1000},
        TBadFile{"CutInTheContent", TBadFile::Cut, {}, {}, 8000},
        // chmlib itself crashes on these two (an unchecked version of the
        // compression header, a zero in its sizes) and loops for ever on the
        // third (a directory chunk that names itself as the next one).
        TBadFile{"CompressionVersionThatCrashesChmlib", TBadFile::Patched, {}, {{8710, '\x02', '\x22'}}, 0,
                 TChmError::Damaged},
        TBadFile{"CompressionSizeZeroThatDividesByZero", TBadFile::Patched, {}, {{8722, '\x01', '\x00'}}, 0,
                 TChmError::Damaged},
        TBadFile{"DirectoryThatLoops", TBadFile::Patched, {},
                 {{220, '\xff', '\0'}, {221, '\xff', '\0'}, {222, '\xff', '\0'}, {223, '\xff', '\0'}}, 0,
                 TChmError::Damaged}),
    [](const auto& info) { return std::string(info.param.Name); });

// Any damage at all: the reader either refuses the file or reads it, and
// this process goes on.
TEST(ChmFile, SurvivesRandomDamageAnywhereInTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("damaged.chm")).toStdString();
  const std::string small = ReadBytes(kSmallFile);
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing round
  // comes back on the next run with the same fixture.
  std::mt19937 random(20031231);
  int refused = 0;
  for (int i = 0; i < 150; ++i) {
    std::string bytes = small;
    // Changes one, two or three bytes, by i % 3, in a fresh copy, so damage does not pile up. A
    // drawn byte may equal the one it replaces or land where nothing reads it, so a round may
    // rightly open the file.
    for (int k = 0; k < 1 + i % 3; ++k)
      bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    WriteBytes(path, bytes);
    TChmError error = TChmError::None;
    const auto file = TChmFile::Open(path, &error);
    // Null and an error must come together: neither a file with an error nor a refusal without one
    // is accepted.
    EXPECT_EQ(file == nullptr, error != TChmError::None);
    refused += file == nullptr;
  }
  EXPECT_GT(refused, 0);
}

// A program that ignores SIGCHLD loses its children's exit status; the
// reader must still tell a whole file from a damaged one.
TEST(ChmFile, ReadsWithoutTheChildsExitStatus) {
  struct sigaction ignore {}, previous {};
  // With SIGCHLD ignored the system reaps children by itself, and a later wait for one finds no
  // status to report.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
  const auto file = TChmFile::Open(kSmallFile);
  QTemporaryDir dir;
  std::string small = ReadBytes(kSmallFile);
  // The patch of CompressionVersionThatCrashesChmlib again, hence the same expected error,
  // Damaged.
  small[8710] = '\x22';
  const std::string damaged = dir.filePath(QStringLiteral("damaged.chm")).toStdString();
  WriteBytes(damaged, small);
  TChmError error = TChmError::None;
  const auto refused = TChmFile::Open(damaged, &error);
  ::sigaction(SIGCHLD, &previous, nullptr);
  // Assertions wait until the old signal action is back: a failed ASSERT leaves the test at once
  // and would keep SIGCHLD ignored for the tests after it.
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Contains("/b.htm"));
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(error, TChmError::Damaged);
}

TEST(ChmFile, SystemRecordGivesWhatItHoldsUpToABreak) {
  // Builds one entry: code and length as two bytes each, low byte first, then the data. entry(0,
  // "toc.hhc" with its zero) starts 0 0 8 0. The high bytes are fixed at zero, so data must stay
  // under 256 bytes.
  auto entry = [](unsigned code, std::string data) {
    std::string e{static_cast<char>(code), '\0', static_cast<char>(data.size()), '\0'};
    return e + data;
  };
  // The length is given because a string made from a bare literal would end at its first zero; the
  // names below need it for the same reason.
  const std::string version("\3\0\0\0", 4);
  const std::string whole = version + entry(9, std::string("chmcmd\0", 7)) + entry(0, std::string("toc.hhc\0", 8)) +
                            entry(2, std::string("a.htm\0", 6)) + entry(3, "Заголовок");
  help::TChmSystem s = help::ParseChmSystem(whole);
  EXPECT_EQ(s.ContentsFile, "toc.hhc");
  EXPECT_EQ(s.DefaultTopic, "a.htm");
  EXPECT_EQ(s.Title, "Заголовок");  // no terminating zero: all of it

  // The title's length runs past the end: what came before stays.
  s = help::ParseChmSystem(whole.substr(0, whole.size() - 3));
  // The title is 18 bytes of UTF-8. Three are cut off, so 15 remain while its entry still
  // announces 18.
  EXPECT_EQ(s.DefaultTopic, "a.htm");
  EXPECT_TRUE(s.Title.empty());
  EXPECT_TRUE(help::ParseChmSystem("\3\0").ContentsFile.empty());
}

// Backslashes count as slashes, doubled slashes become one, and a step up from the root stays at
// the root: two steps up to a.htm still give /a.htm. A slash at the end is kept.
TEST(ChmFile, NormalPathsAreAbsoluteAndResolved) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.htm", "/a.htm"},           {"/a.htm", "/a.htm"},       {"dir/../a.htm", "/a.htm"},
      {"./x/./y.htm", "/x/y.htm"},   {"..\\..\\a.htm", "/a.htm"}, {"", "/"},
      {"dir/", "/dir/"},             {"//x//y", "/x/y"},          {"/запуск.htm", "/запуск.htm"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(help::NormalChmPath(in), out) << in;
}

}  // namespace
