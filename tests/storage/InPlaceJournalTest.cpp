// A save stopped at any step or byte, on either road (rename, or the file
// rewritten in place with its journal): the next open gives exactly the old
// or exactly the new bytes, or says in words that the save was stopped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "TempDir.h"
#include "model/DeclClass.h"
#include "SavedFiles.h"
#include "storage/AtomicFile.h"
#include "storage/DeclFile.h"
#include "storage/InPlaceJournal.h"
#include "storage/LoadDeclaration.h"
#include "storage/StorageErrors.h"

namespace {

using saved_files::Bytes;
using saved_files::Fill;
using saved_files::Save;

// Runs f in a child process; 0 when it returned, else as saved_files::InChild.
int InChild(const std::function<void()>& f) {
  return saved_files::InChild([&] {
    f();
    return 0;
  });
}

constexpr int kKilled = 1000 + SIGKILL;

// The steps of one save, in order, as its hook sees them.
std::vector<std::string> StepsOf(const std::function<void()>& save) {
  std::vector<std::string> steps;
  decl_file_testing::SetSaveHook([&](std::string_view s) { steps.emplace_back(s); });
  save();
  decl_file_testing::SetSaveHook({});
  return steps;
}

// Saves in a child that kills itself at its step number `at`.
int SaveKilledAt(std::size_t at, const std::function<void()>& save) {
  return InChild([&] {
    std::size_t n = 0;
    decl_file_testing::SetSaveHook([&](std::string_view) {
      if (n++ == at) raise(SIGKILL);
    });
    save();
  });
}

// A journal with one bit changed (out of line: inlined, GCC 12 warns of a
// write past a short string it imagines).
[[gnu::noinline]] std::string Flipped(std::string bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 1);
  return bytes;
}

void MakeOld(const std::string& path) {
  const timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::string InterruptedMessage(const std::string& path, const std::string& journal) {
  return "Файл декларации сохранялся, когда программа была остановлена, и записан не до конца: " + path +
         ". Прежнее и новое содержимое файла целиком сохранены рядом с ним, в файле " + journal +
         ". Откройте декларацию от имени пользователя, которому разрешено ее изменять, и сохранение будет "
         "завершено.";
}

class InPlaceJournal : public TempDirTest {
protected:
  void TearDown() override {
    in_place_testing::SetPieceSize(0);
    decl_file_testing::SetSaveHook({});
    TempDirTest::TearDown();
  }
  std::string JournalOf(const std::string& path) const {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return JournalPathFor(path, st.st_ino);
  }
  // A file of 2000 incomes, hard-linked so that a save rewrites it in place.
  std::string Linked(const std::string& tag = "old") {
    const std::string path = Path("decl.nrd");
    Save(path, 2000, tag);
    EXPECT_EQ(link(path.c_str(), Path("link.nrd").c_str()), 0);
    return path;
  }
  // The file left part new by a save of 2000 "new" incomes killed half-way through its rewrite.
  std::string Mixed() {
    for (const std::string& name : Files()) std::filesystem::remove(Path(name));
    const std::string path = Linked();
    in_place_testing::SetPieceSize(10007);
    const auto steps = StepsOf([&] { Save(path, 2000, "new"); });
    Save(path, 2000, "old");
    std::size_t at = 0;
    for (std::size_t i = 0, parts = 0; i < steps.size(); ++i)
      if (steps[i] == "in place part" && ++parts == 5) at = i;
    EXPECT_GT(at, 0u);
    EXPECT_EQ(SaveKilledAt(at, [&] { Save(path, 2000, "new"); }), kKilled);
    in_place_testing::SetPieceSize(0);
    const std::string now = ReadBytes(path);
    EXPECT_NE(now, Bytes(2000, "old"));
    EXPECT_NE(now, Bytes(2000, "new"));
    return path;
  }
};

struct TKillShape {
  const char* Name;
  int OldIncomes, NewIncomes;
  bool InPlace;  // else the rename
};

const TKillShape kKillShapes[] = {
    {"in place, same size", 2000, 2000, true},
    {"in place, growing", 300, 2000, true},
    {"in place, shrinking", 2000, 300, true},
    {"rename", 300, 2000, false},
};

// Every step of a save, and every piece of its journal and of its rewrite
// (pieces of an odd size, so that the kills fall at odd byte offsets).
TEST_F(InPlaceJournal, ASaveKilledAtEveryStepAndByteLeavesTheOldOrTheNewFile) {
  int totalMixedOnDisk = 0;
  for (const TKillShape& shape : kKillShapes) {
    SCOPED_TRACE(shape.Name);
    int kills = 0, gotOld = 0, gotNew = 0, refused = 0, mixedOnDisk = 0;
    const std::string path = Path("decl.nrd"), link = Path("link.nrd");
    const std::string oldBytes = Bytes(shape.OldIncomes, "old"), newBytes = Bytes(shape.NewIncomes, "new");
    if (shape.OldIncomes == shape.NewIncomes) {
      ASSERT_EQ(oldBytes.size(), newBytes.size());
    }
    auto saveOld = [&] { Save(path, shape.OldIncomes, "old"); };
    auto saveNew = [&] { Save(path, shape.NewIncomes, "new"); };
    saveOld();
    if (shape.InPlace) {
      ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    }
    in_place_testing::SetPieceSize(7919);
    const std::vector<std::string> steps = StepsOf(saveNew);
    ASSERT_EQ(std::count(steps.begin(), steps.end(), "in place"), shape.InPlace ? 1 : 0);
    for (std::size_t at = 0; at < steps.size(); ++at) {
      SCOPED_TRACE(std::to_string(at) + ": " + steps[at]);
      saveOld();
      ASSERT_EQ(SaveKilledAt(at, saveNew), kKilled);
      ++kills;
      const std::string left = ReadBytes(path);
      const bool mixed = left != oldBytes && left != newBytes;
      if (mixed) {
        ++mixedOnDisk;
        // Only a file with its journal beside it is ever part new.
        ASSERT_TRUE(std::filesystem::exists(JournalOf(path)));
        // Who may not write the file is told, and nothing changes.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        TDeclClass d;
        const TLoadResult r = LoadDeclaration(d, path);
        EXPECT_EQ(r.Failure, TLoadFailure::Interrupted);
        EXPECT_EQ(r.Message, InterruptedMessage(path, JournalOf(path)));
        EXPECT_EQ(ReadBytes(path), left);
        ++refused;
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
      }
      TDeclClass d;
      const TLoadResult r = LoadDeclaration(d, path);
      ASSERT_TRUE(r.Ok()) << r.Message;
      const std::string now = ReadBytes(path);
      ASSERT_TRUE(now == oldBytes || now == newBytes) << "a mix of " << now.size() << " bytes";
      EXPECT_EQ(d.Person.Info.Surname, now == oldBytes ? "old" : "new");
      if (shape.InPlace) {
        EXPECT_EQ(ReadBytes(link), now);
      }
      (now == oldBytes ? gotOld : gotNew)++;
      // What is left beside it: at most one temporary, which goes once stale.
      std::set<std::string> others = Files();
      others.erase("decl.nrd");
      others.erase("link.nrd");
      ASSERT_LE(others.size(), 1u);
      if (others.empty()) continue;
      ASSERT_TRUE(IsSaveTemporaryName(*others.begin())) << *others.begin();
      MakeOld(Path(*others.begin()));
      EXPECT_EQ(RemoveStaleTemporaries(dir_.string()), 1u);
    }
    in_place_testing::SetPieceSize(0);
    std::filesystem::remove(path);
    std::filesystem::remove(link);
    std::printf("%s: %d kills at steps; the next open gave %d old, %d new, 0 mixed; %d left part new on disk, "
                "refused with the message where the file was read only, finished where it was not\n",
                shape.Name, kills, gotOld, gotNew, refused);
    totalMixedOnDisk += mixedOnDisk;
  }
  EXPECT_GT(totalMixedOnDisk, 0) << "no kill fell inside a rewrite";
}

// Kills at random moments of a save in place, as a user's kill -9 would fall.
TEST_F(InPlaceJournal, ASaveInPlaceKilledAtAnyMomentIsFinishedOrUndoneByTheNextOpen) {
  const std::string path = Linked();
  const std::string oldBytes = Bytes(2000, "old"), newBytes = Bytes(2000, "new");
  // How long one save in place takes in a child, to spread the kills over it.
  long saveMicros = 0;
  for (int i = 0; i < 3; ++i) {
    Save(path, 2000, "old");
    saveMicros = std::max(saveMicros, saved_files::ChildSaveMicros(path, 2000, "new"));
  }
  std::mt19937 random(20040615);
  std::uniform_int_distribution<long> delay(0, std::max<long>(saveMicros * 3 / 2, 200));
  int gotOld = 0, gotNew = 0, leftJournal = 0, mixedOnDisk = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    Save(path, 2000, "old");
    ASSERT_NO_FATAL_FAILURE(saved_files::KillSaveAfter(path, 2000, "new", delay(random)));
    const std::string left = ReadBytes(path);
    if (left != oldBytes && left != newBytes) ++mixedOnDisk;
    if (std::filesystem::exists(JournalOf(path))) ++leftJournal;
    TDeclClass d;
    const TLoadResult r = LoadDeclaration(d, path);
    ASSERT_TRUE(r.Ok()) << r.Message;
    const std::string now = ReadBytes(path);
    ASSERT_TRUE(now == oldBytes || now == newBytes) << "a mix of " << now.size() << " bytes";
    (now == oldBytes ? gotOld : gotNew)++;
    for (const std::string& name : Files())
      if (IsSaveTemporaryName(name)) MakeOld(Path(name));
    RemoveStaleTemporaries(dir_.string());
    EXPECT_EQ(Files(), (std::set<std::string>{"decl.nrd", "link.nrd"}));
  }
  std::printf("kills in place: the next open gave %d old, %d new, 0 mixed; %d left a journal, %d part new on disk\n",
              gotOld, gotNew, leftJournal, mixedOnDisk);
}

// A journal that is not whole was being written when the save stopped: the
// file itself was not touched yet, and the journal goes.
TEST_F(InPlaceJournal, ADamagedJournalIsRemovedAndTheFileOpensAsItWas) {
  const std::string path = Linked();
  const std::string oldBytes = Bytes(2000, "old");
  const auto steps = StepsOf([&] { Save(path, 2000, "new"); });
  Save(path, 2000, "old");
  const auto written = std::find(steps.begin(), steps.end(), "journal written");
  ASSERT_NE(written, steps.end());
  ASSERT_EQ(SaveKilledAt(static_cast<std::size_t>(written - steps.begin()), [&] { Save(path, 2000, "new"); }), kKilled);
  const std::string journal = JournalOf(path);
  const std::string whole = ReadBytes(journal);
  ASSERT_GT(whole.size(), 2 * oldBytes.size());
  struct Case {
    const char* Name;
    std::function<std::string(std::string)> Damage;
  };
  const Case cases[] = {
      {"whole", [](std::string j) { return j; }},
      {"empty", [](std::string) { return std::string(); }},
      {"header only in part", [](std::string j) { return j.substr(0, 40); }},
      {"header only", [](std::string j) { return j.substr(0, 64); }},
      {"half", [](std::string j) { return j.substr(0, j.size() / 2); }},
      {"one byte short", [](std::string j) { return j.substr(0, j.size() - 1); }},
      {"one byte more", [](std::string j) { return j + "x"; }},
      {"a header byte flipped", [](std::string j) { return Flipped(std::move(j), 20); }},
      {"an old byte flipped", [](std::string j) { return Flipped(std::move(j), 100); }},
      {"a new byte flipped", [](std::string j) { return Flipped(std::move(j), j.size() - 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(journal, c.Damage(whole));
    ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
    TDeclClass d;
    const TLoadResult r = LoadDeclaration(d, path);
    ASSERT_TRUE(r.Ok()) << r.Message;
    EXPECT_EQ(ReadBytes(path), oldBytes);
    EXPECT_EQ(Files(), (std::set<std::string>{"decl.nrd", "link.nrd"}));
  }
}

// A journal that cannot be used to finish the rewrite here: the open says
// where both copies are, and changes nothing.
TEST_F(InPlaceJournal, AFilePartNewThatCannotBeFinishedHereIsRefusedInWords) {
  const std::string path = Mixed();
  const std::string journal = JournalOf(path);
  const std::string left = ReadBytes(path), journalBytes = ReadBytes(journal);
  struct Case {
    const char* Name;
    std::function<bool()> Make, Undo;  // Make false: cannot be made here
    bool SaveMeetsTheJournal;          // else a save is refused before, as for any read-only file
  };
  const Case cases[] = {
      {"the file is read only", [&] { return chmod(path.c_str(), 0444) == 0; },
       [&] { return chmod(path.c_str(), 0644) == 0; }, false},
      {"others may write the journal", [&] { return chmod(journal.c_str(), 0620) == 0; },
       [&] { return chmod(journal.c_str(), 0600) == 0; }, true},
      {"the journal is another user's",
       [&] { return geteuid() == 0 && chown(journal.c_str(), 54321, 54321) == 0 && chown(path.c_str(), 0, 0) == 0; },
       [&] { return chown(journal.c_str(), 0, 0) == 0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Make()) {
      std::printf("skipped: %s (needs root)\n", c.Name);
      continue;
    }
    TDeclClass d;
    const TLoadResult r = LoadDeclaration(d, path);
    EXPECT_EQ(r.Failure, TLoadFailure::Interrupted);
    EXPECT_EQ(r.Message, InterruptedMessage(path, journal));
    EXPECT_EQ(ReadBytes(path), left);
    EXPECT_EQ(ReadBytes(journal), journalBytes);
    if (c.SaveMeetsTheJournal) {
      TDeclClass other;
      Fill(other, 5, "zzz");
      const auto e = Catch<mEWriteStorage>([&] { SaveDeclaration(other, path); });
      EXPECT_EQ(e.what(), "Не удается записать фаил: " + path + ": " + SystemReason(EEXIST));
      EXPECT_EQ(ReadBytes(path), left);
      EXPECT_EQ(ReadBytes(journal), journalBytes);
    }
    ASSERT_TRUE(c.Undo());
  }
  // Where it can be, the rewrite is finished.
  TDeclClass d;
  ASSERT_TRUE(LoadDeclaration(d, path).Ok());
  EXPECT_EQ(ReadBytes(path), Bytes(2000, "new"));
  EXPECT_EQ(Files(), (std::set<std::string>{"decl.nrd", "link.nrd"}));
}

TEST_F(InPlaceJournal, AJournalInUseSaysTheFileIsBusy) {
  const std::string path = Mixed();
  const std::string journal = JournalOf(path);
  const int held = open(journal.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // as its save would hold it
  TDeclClass d;
  const TLoadResult r = LoadDeclaration(d, path);
  EXPECT_EQ(r.Failure, TLoadFailure::Busy);
  EXPECT_EQ(r.Message, "Файл занят другой программой: " + path + ". Повторите, когда она его освободит.");
  close(held);
  ASSERT_TRUE(LoadDeclaration(d, path).Ok());
  EXPECT_EQ(ReadBytes(path), Bytes(2000, "new"));
}

// A file changed by someone else after the save stopped is not the journal's
// business any more: it opens as it is, and the journal stays.
TEST_F(InPlaceJournal, AJournalOfAnEarlierStateLeavesTheFileAsItIs) {
  const std::string path = Mixed();
  const std::string journal = JournalOf(path);
  std::string other = Bytes(2000, "xyz");
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");  // the same inode, other bytes
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(other.data(), 1, other.size(), f), other.size());
    std::fclose(f);
  }
  TDeclClass d;
  ASSERT_TRUE(LoadDeclaration(d, path).Ok());
  EXPECT_EQ(d.Person.Info.Surname, "xyz");
  EXPECT_EQ(ReadBytes(path), other);
  EXPECT_TRUE(std::filesystem::exists(journal));
}

// The next save finishes the stopped one before it keeps its own journal:
// killed in turn, it can only leave the earlier save's new bytes or its own.
TEST_F(InPlaceJournal, TheNextSaveFinishesAStoppedOneFirst) {
  const std::string newBytes = Bytes(2000, "new"), thirdBytes = Bytes(1000, "3rd");
  for (const char* step : {"journal", "journal written", "in place", "in place part", "rewritten"}) {
    SCOPED_TRACE(step);
    std::string path = Mixed();
    in_place_testing::SetPieceSize(10007);
    const auto steps = StepsOf([&] { Save(path, 1000, "3rd"); });
    EXPECT_EQ(ReadBytes(path), thirdBytes);
    EXPECT_EQ(Files(), (std::set<std::string>{"decl.nrd", "link.nrd"}));
    path = Mixed();
    in_place_testing::SetPieceSize(10007);
    const auto at = std::find(steps.begin(), steps.end(), step);
    ASSERT_NE(at, steps.end());
    ASSERT_EQ(SaveKilledAt(static_cast<std::size_t>(at - steps.begin()), [&] { Save(path, 1000, "3rd"); }), kKilled);
    TDeclClass d;
    ASSERT_TRUE(LoadDeclaration(d, path).Ok());
    const std::string now = ReadBytes(path);
    EXPECT_TRUE(now == newBytes || now == thirdBytes) << "a mix of " << now.size() << " bytes";
  }
}

// The file names its journal while it is rewritten: an open by another of
// its names, in another folder, finishes the rewrite too.
TEST_F(InPlaceJournal, AnotherNameInAnotherFolderFindsTheJournal) {
  const std::string path = Mixed();
  const std::string journal = JournalOf(path);
  char value[4096];
  const ssize_t n = getxattr(path.c_str(), "user.tavelia.journal", value, sizeof value);
  if (n < 0) GTEST_SKIP() << "the file system keeps no user attributes";
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(n)), std::filesystem::canonical(journal).string());
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
  const std::string other = Path("elsewhere/same.nrd");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  TDeclClass d;
  ASSERT_TRUE(LoadDeclaration(d, other).Ok());
  EXPECT_EQ(ReadBytes(other), Bytes(2000, "new"));
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_LT(getxattr(path.c_str(), "user.tavelia.journal", value, sizeof value), 0);
}

// Whoever may set the attribute cannot point an open at another file.
TEST_F(InPlaceJournal, TheAttributeNamesNothingButTheFilesOwnJournal) {
  const std::string path = Path("plain.nrd");
  Save(path, 3, "abc");
  const std::string victim = Path("victim");
  WriteBytes(victim, "precious");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const std::string otherJournal = JournalPathFor(victim, st.st_ino + 1);
  WriteBytes(otherJournal, "precious too");
  for (const std::string& target : {victim, otherJournal, std::string("relative/.tavelia-journal-1.jnl")}) {
    SCOPED_TRACE(target);
    const std::string absolute = target[0] == '/' ? std::filesystem::canonical(target).string() : target;
    if (setxattr(path.c_str(), "user.tavelia.journal", absolute.data(), absolute.size(), 0) != 0)
      GTEST_SKIP() << "the file system keeps no user attributes";
    TDeclClass d;
    ASSERT_TRUE(LoadDeclaration(d, path).Ok());
    EXPECT_EQ(d.Person.Info.Surname, "abc");
  }
  EXPECT_EQ(ReadBytes(victim), "precious");
  EXPECT_EQ(ReadBytes(otherJournal), "precious too");
}

// A save by rename replaces the whole file: the journal of the one it
// replaced is about a file that is gone.
TEST_F(InPlaceJournal, ASaveByRenameTakesTheJournalOfTheFileItReplaces) {
  const std::string path = Mixed();
  const std::string journal = JournalOf(path);
  ASSERT_EQ(unlink(Path("link.nrd").c_str()), 0);  // now a rename keeps everything
  Save(path, 3, "abc");
  EXPECT_EQ(ReadBytes(path), Bytes(3, "abc"));
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(Files(), std::set<std::string>{"decl.nrd"});
}

TEST_F(InPlaceJournal, TheCleanUpNeverTakesAJournal) {
  const std::string path = Mixed();
  const std::string journal = JournalOf(path);
  MakeOld(journal);
  EXPECT_EQ(RemoveStaleTemporaries(dir_.string()), 0u);
  EXPECT_TRUE(std::filesystem::exists(journal));
}

}  // namespace
