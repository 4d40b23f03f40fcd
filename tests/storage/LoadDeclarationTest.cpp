/*
 * Feeds LoadDeclaration whole, damaged, absent, locked and unnamed files and checks the failure
 * kind, message and detail it returns. Good builds the bytes of a valid declaration, and three of
 * the table cases damage a copy of them in one place, so the failure can be put down to that
 * change. TempDirTest gives each test its own folder, so a listing of it shows anything a load
 * created. The last test ties the in-memory bytes used here to those of a real save.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "TempDir.h"
#include "model/DeclClass.h"
#include "storage/LoadDeclaration.h"
#include "storage/DeclFile.h"

namespace {

class LoadDeclarationTest : public TempDirTest {};

std::string Saved(const TDeclClass& d) { return SaveDeclarationToBytes(d); }

std::string Good() {
  TDeclClass d;
  d.Person.Info.Surname = "\xC8\xE2\xE0\xED\xEE\xE2";  // Иванов
  d.InspectionCode = "7701";
  d.Incomes30.Add();
  d.Incomes30.back().Rate = Money::FromRoubles(30);
  return Saved(d);
}

struct TCase {
  const char* Name;
  std::string (*Bytes)();  // nullptr: no file at all
  TLoadFailure Failure;
  const char* Message;     // nullptr: the error's own message, not empty
  bool HasDetail;
};

const char* const kBad = "Неправильный формат файла декларации, возможно он поврежден.";
const char* const kNoRes = "Недостаточно ресурсов для программы.";

// An empty Message is still compared, so the good file must give no message at all, while nullptr
// asks only for some text. The renamed stream keeps its six characters, so no byte after it moves
// and only the lookup of that name can go wrong.
const TCase kCases[] = {
    {"good file", Good, TLoadFailure::None, "", false},
    {"empty file", [] { return std::string(); }, TLoadFailure::NoResources, kNoRes, true},
    {"wrong signature", [] { std::string b = Good(); b[0] = 'n'; return b; }, TLoadFailure::BadFormat, kBad, true},
    {"cut short", [] { std::string b = Good(); b.resize(b.size() - 3); return b; }, TLoadFailure::BadFormat, kBad, true},
    {"missing stream", [] { std::string b = Good(); b.replace(b.find("@Avans"), 6, "@Avanz"); return b; },
     TLoadFailure::Other, nullptr, false},
};

TEST_F(LoadDeclarationTest, TurnsEachFailureIntoItsMessage) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Path("decl.nrd");
    WriteBytes(path, c.Bytes());
    // A new declaration for each case, so nothing loaded by the case before is left in it.
    TDeclClass decl;
    const TLoadResult r = LoadDeclaration(decl, path);
    EXPECT_EQ(r.Failure, c.Failure);
    EXPECT_EQ(r.Ok(), c.Failure == TLoadFailure::None);
    if (c.Message)
      EXPECT_EQ(r.Message, c.Message);
    else
      EXPECT_FALSE(r.Message.empty());
    EXPECT_EQ(!r.Detail.empty(), c.HasDetail) << r.Detail;
  }
}

// What is not a damaged file is not called one.
TEST_F(LoadDeclarationTest, AMissingBusyOrFolderNameSaysWhatItIs) {
  const std::string file = Path("decl.nrd");
  WriteBytes(file, Good());
  struct Case {
    const char* Name;
    std::string Path;
    bool Hold;  // another program holds the file alone
    TLoadFailure Failure;
    std::string Message;
  };
  const Case cases[] = {
      {"missing", Path("nowhere.nrd"), false, TLoadFailure::NotFound, "Файл декларации не найден: " + Path("nowhere.nrd")},
      {"busy", file, true, TLoadFailure::Busy,
       "Файл занят другой программой: " + file + ". Повторите, когда она его освободит."},
      {"folder", dir_.string(), false, TLoadFailure::NotAFile, "Указана папка, а не файл: " + dir_.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A flock lock belongs to the open file description, not to the process, so this descriptor
    // conflicts with the one the load opens even though both are in one process.
    const int held = c.Hold ? open(c.Path.c_str(), O_RDONLY) : -1;
    if (c.Hold) {
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    TDeclClass decl;
    const TLoadResult r = LoadDeclaration(decl, c.Path);
    EXPECT_EQ(r.Failure, c.Failure);
    EXPECT_EQ(r.Message, c.Message);
    EXPECT_EQ(r.Detail, "");
    if (held >= 0) close(held);
    EXPECT_EQ(Files(), std::set<std::string>{"decl.nrd"});  // nothing created
  }
}

// A reader writes nothing: neither the load nor its look for an unfinished
// save opens the file for writing (a file opened so and closed says so).
TEST_F(LoadDeclarationTest, ALoadOpensTheFileOnlyForReading) {
  const std::string path = Path("read.nrd");
  WriteBytes(path, Good());
  // Non-blocking, so the read loop below ends with an error once the queue is empty instead of
  // waiting for more events.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch starts after WriteBytes has closed the file, so that writing close is not counted
  // against the load.
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  TDeclClass d;
  ASSERT_TRUE(LoadDeclaration(d, path).Ok());
  EXPECT_EQ(d.InspectionCode, "7701");
  bool closedAfterReading = false, closedAfterWriting = false;
  alignas(inotify_event) char events[4096];
  // One read may return several events, each followed by len bytes of name, so the step is the
  // header size plus len.
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
      const auto* e = reinterpret_cast<inotify_event*>(p);
      closedAfterReading |= (e->mask & IN_CLOSE_NOWRITE) != 0;
      closedAfterWriting |= (e->mask & IN_CLOSE_WRITE) != 0;
    }
  close(watch);
  // Shows that the watch saw the load at all; without it the check for no writing close would also
  // pass on an empty queue.
  EXPECT_TRUE(closedAfterReading);
  EXPECT_FALSE(closedAfterWriting);
}

TEST_F(LoadDeclarationTest, EmptyNameIsABadFile) {
  // What a lone "-p" on the program's command line asks for.
  TDeclClass decl;
  EXPECT_EQ(LoadDeclaration(decl, "").Failure, TLoadFailure::BadFormat);
}

TEST_F(LoadDeclarationTest, BytesInMemoryAreTheBytesOfASave) {
  TDeclClass d;
  d.Person.Info.INN = "123456789047";
  d.IncomesSpecial.Add();
  d.IncomesSpecial.back().Amount = Money::Parse("250.75").value();
  SaveDeclaration(d, Path("a.nrd"));
  EXPECT_EQ(SaveDeclarationToBytes(d), ReadBytes(Path("a.nrd")));
  // Pins the size of a declaration with nothing filled in, so a change to the fixed part of the
  // format shows up here.
  EXPECT_EQ(SaveDeclarationToBytes(TDeclClass()).size(), 300u);
}

}  // namespace
