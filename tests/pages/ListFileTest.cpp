/*
 * Checks how a list file's bytes become lines and what the two file-based pick lists do when the
 * file is spoilt. A table of byte strings drives the splitter alone; the damaged-file test then
 * puts a bad file, folder or pipe in the temporary data folder, builds each form over it and
 * compares both the lines shown and the lines a choice gives. A dialog script stands ready before
 * each form, as an unreadable file must bring exactly one message. The last tests replace a file
 * between two readings and compare the lists beside the program with their sources.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QListWidget>
#include <QTreeWidget>

#include "PagesTestSupport.h"
#include "pages/CodInspForm.h"
#include "pages/DoxodTypeForm.h"
#include "pages/ListFile.h"
#include "pages/ReferenceLists.h"

namespace {

using namespace pages_test;
using Lines = std::vector<std::string>;

TEST(ListFileLines, SplitAtEveryKindOfBreak) {
  const struct {
    const char* Name;
    // A std::string, because two rows hold NUL bytes at which a plain C string would stop. Those
    // rows give their length: the 10 of "NUL ends the text" counts nine written characters and the
    // literal's own closing NUL.
    std::string Bytes;
    Lines Expected;
  } cases[] = {
      {"empty file", "", {}},
      {"one line without a break", "1010 a", {"1010 a"}},
      {"a break at the end adds no line", "a\r\nb\r\n", {"a", "b"}},
      {"LF only splits as CR LF does", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb", {"a", "b"}},
      {"mixed breaks", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines stay", "a\r\n\r\n\nb", {"a", "", "", "b"}},
      {"a lone break is one empty line", "\n", {""}},
      {"only CR", "\r\r\r", {"", "", ""}},
      {"NUL ends the text", std::string("a\r\nb\0c\r\nd", 10), {"a", "b"}},
      {"NUL first", std::string("\0a", 2), {}},
      {"blanks are kept", "  7701 x  \r\n", {"  7701 x  "}},
      {"LFs, then a CR LF, then a lone CR", "a\nb\nc\r\nd\re\n", {"a", "b", "c", "d", "e"}},
  };
  for (const auto& c : cases) EXPECT_EQ(list_file::SplitLines(c.Bytes), c.Expected) << c.Name;
}

class DamagedListFile : public TPagesTest {};

// Every way a list file can be spoilt: the list opens with the lines its bytes
// give, or with one message naming the file and no lines. Neither list may
// hang, crash or show a second message.
TEST_F(DamagedListFile, OpensWithItsLinesOrOneMessageAndAnEmptyList) {
  const std::string longLine(10 * 1024 * 1024, '7');
  // Missing leaves nothing at the path. Folder and Pipe put something there that exists but is no
  // ordinary file, so a check for existence alone would let them through.
  enum TSpoil { Missing, Folder, Pipe, Bytes };
  const struct {
    const char* Name;
    TSpoil Spoil;
    std::string Content;
    QStringList Lines;  // when no message
    bool Message;
    QStringList Shown = {};  // what the list shows, when not the lines themselves
  } cases[] = {
      {"missing", Missing, "", {}, true},
      {"a folder of that name", Folder, "", {}, true},
      {"a pipe nobody writes into", Pipe, "", {}, true},
      {"empty", Bytes, "", {}, false},
      {"NUL in the middle", Bytes, std::string("1010 a\r\n2000 b") + '\0' + "3000 c\r\n", {"1010 a", "2000 b"}, false},
      {"only CR", Bytes, "\r\r", {"", ""}, false},
      // Shown cut, so that opening the list takes milliseconds; chosen whole.
      {"10 MB of one line", Bytes, longLine, {QString::fromStdString(longLine)}, false,
       {QString(500, QLatin1Char('7')) + QChar(0x2026)}},
      {"0x98, undefined in 1251", Bytes, "1010 \x98\xc4", {QStringLiteral("1010 \u0098Д")}, false},
  };
  for (const char* file : {"Sourse2.r5r", "Sourse3.r5r"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.Name);
      const QString path = DataPath(file);
      // Clears the fixture's copy or what the previous case left, so that mkdir and mkfifo find
      // the name free.
      QFile::remove(path);
      if (c.Spoil == Folder) {
        ASSERT_TRUE(QDir().mkdir(path));
      }
      // Opening a pipe for reading waits until somebody writes into it, so a reader that simply
      // opened the path would hang here.
      if (c.Spoil == Pipe) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
      }
      if (c.Spoil == Bytes) WriteData(file, QByteArray::fromStdString(c.Content));

      // Made before the form, which has its lines as soon as it is constructed. A case without a
      // message adds no step, and then any dialog at all fails the test.
      TDialogScript script;
      if (c.Message) script.Then(AcknowledgeMessage());
      QStringList shown, chosen;
      // Walks the lines through the interface both forms share. The "(none)" keeps a line that
      // gave no choice visible in the comparison instead of dropping it.
      auto choose = [&chosen](TPickForm& form) {
        for (int i = 0; i < form.LineCount(); ++i) {
          form.SelectLine(i);
          chosen << form.SelectedLine().value_or(QStringLiteral("(none)"));
        }
      };
      if (QString::fromLatin1(file) == reference_lists::kIncomeCodesFile) {
        TDoxodTypeFrm form;
        for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i) shown << form.ListView1->topLevelItem(i)->text(0);
        choose(form);
      } else {
        TCodInspFrm form;
        for (int i = 0; i < form.ListBox1->count(); ++i) shown << form.ListBox1->item(i)->text();
        choose(form);
      }
      // An empty Shown means the list displays the lines as they are. Only the 10 MB row differs:
      // 500 sevens and an ellipsis.
      EXPECT_EQ(shown, c.Shown.isEmpty() ? c.Lines : c.Shown);
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both lists on failure, ten
      // million characters included.
      EXPECT_TRUE(chosen == c.Lines) << "what a choice gives is the whole line";
      ASSERT_EQ(script.Messages().size(), c.Message ? 1u : 0u);
      if (c.Message) {
        EXPECT_TRUE(script.Messages()[0].contains(QDir::toNativeSeparators(path))) << script.Messages()[0].toStdString();
      }
      // QFile::remove does not take a folder away, so the next case would find the name still in
      // use.
      if (c.Spoil == Folder) QDir().rmdir(path);
    }
  }
}

class ListFileReading : public TPagesTest {};

// Each opening reads the file again: a list replaced while the program runs
// shows its new lines.
TEST_F(ListFileReading, ReadAnewAtEachOpening) {
  // With no steps, the script fails the test if either reading shows a dialog.
  TDialogScript script;
  EXPECT_EQ(reference_lists::ReadListFile(nullptr, reference_lists::kIncomeCodesFile).size(), 3);
  WriteData("Sourse2.r5r", "1010 a\n2000 b\n");
  EXPECT_EQ(reference_lists::ReadListFile(nullptr, reference_lists::kIncomeCodesFile),
            (QStringList{"1010 a", "2000 b"}));
}

// The build puts the two lists beside the executables, where the program looks.
TEST(ListFilesBesideTheProgram, AreTheListsOfTheSourceTree) {
  for (const char* name : {"Sourse2.r5r", "Sourse3.r5r"}) {
    QFile beside(QStringLiteral(TAVELIA_PROGRAM_DIR "/") + name);
    QFile source(QStringLiteral(TAVELIA_SOURCE_DATA "/") + name);
    ASSERT_TRUE(beside.open(QIODevice::ReadOnly)) << name;
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << name;
    // Both files are opened without text translation, so even a changed line break counts as a
    // difference.
    EXPECT_EQ(beside.readAll(), source.readAll()) << name;
  }
}

}  // namespace
