// What a save keeps and leaves behind when something goes wrong around it:
// another process shortening a file, long names, files shared by a group,
// a full disk, a save killed half-way.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

#include "TempDir.h"
#include "model/DeclClass.h"
#include "SavedFiles.h"
#include "storage/AtomicFile.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "storage/FilePath.h"
#include "system/ProcessSignals.h"
#include "storage/StorageErrors.h"
#include "storage/DeclFile.h"

namespace {

using saved_files::Bytes;
using saved_files::Fill;
using saved_files::Save;
using saved_files::InChild;

// Travels as a child's exit code next to the error numbers of SaveCode, so a save that failed with
// error 77 would be taken for a failed switch of user.
constexpr int kCannotBecomeUser = 77;

// As another user (numeric ids need no account) with these groups.
int AsUser(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<int()>& f) {
  return InChild([&] {
    // The groups go first and the user last, because a process that has given up root may no
    // longer change its groups. Real, effective and saved ids are all set, so the child cannot
    // switch back, and the test process itself stays who it was.
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      return kCannotBecomeUser;
    return f();
  });
}

// The save's error number, 0 when it worked.
int SaveCode(const std::string& path, int incomes, const std::string& tag) {
  // Only errors of the mEPrivBase family become a number. Another exception leaves this function,
  // and inside InChild it ends as exit code 98.
  try {
    Save(path, incomes, tag);
    return 0;
  } catch (const mEPrivBase& e) {
    return e.ErrorCode;
  }
}

class SaveSafety : public TempDirTest {
protected:
  std::set<std::string> FilesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  void TearDown() override {
    // The mount has to go before the base class removes the folder, since a mount point cannot be
    // deleted. MNT_DETACH takes it out of the tree even if something in it is still open.
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
    TempDirTest::TearDown();
  }
  // Folder of the disk a test mounted, empty when there is none; set only after mount succeeds.
  std::string mounted_;
};

TEST_F(SaveSafety, AFileShortenedWhileItIsReadDoesNotPullTheBytesAway) {
  const std::string path = Path("shrinking.nrd");
  Save(path, 300, "whole");
  // The file must span several pages: after the cut to 10 bytes, touching a mapped page wholly
  // past the new end raises SIGBUS, while the rest of the first page would still read as zeros.
  ASSERT_GT(std::filesystem::file_size(path), 3 * 4096u);
  // The lock is only advisory: another process may cut the file while it is open.
  const int code = InChild([&] {
    // The loader takes the file before the cut, so everything read from here on must come from
    // what it already holds.
    mTFileLoader loader(path);
    if (truncate(path.c_str(), 10) != 0) return 2;
    mTDocumentStorage storage(&loader);
    storage.OpenStorage();
    storage.OpenStream("@Avans");  // walks every byte of the file as it was
    storage.ReadMoney();
    return loader.View()[loader.MapSize() - 1] == '0' ? 0 : 3;
  });
  // InChild reports a death by signal as 1000 plus its number, so with SIGBUS as 7 the code would
  // be 1007; 2 means the cut failed and 3 a wrong last byte.
  EXPECT_EQ(code, 0) << "1000 + signal " << SIGBUS << " is a bus error";
}

TEST_F(SaveSafety, NamesUpToTheLongestTheFolderTakesAreSaved) {
  // Linux file systems commonly take names of up to 255 bytes. A temporary named after the target
  // with seven more bytes, like decl.nrd.Ab12Cd, would fit for 248 bytes but not for 249, which
  // makes 256.
  for (std::size_t length : {249u, 250u, 254u, 255u}) {
    SCOPED_TRACE(length);
    std::string name;
    while (name.size() + 2 <= length - 4) name += "\xD1\x8F";  // "я" in UTF-8, two bytes
    // Fills the odd byte a two-byte letter cannot. For 249 the stem is 245 bytes: 122 letters make
    // 244 and one 'a' is added; for 250 the stem is 246, 123 letters, and nothing is added.
    name.append(length - 4 - name.size(), 'a');
    name += ".nrd";
    ASSERT_EQ(name.size(), length);
    const std::string path = Path(name);
    Save(path, 2, "first");
    // The first save creates the file and the second replaces it, so both ways are tried at each
    // length.
    Save(path, 3, "second");
    TDeclClass back;
    LoadDeclarationFile(back, path);
    EXPECT_EQ(back.Person.Info.Surname, "second");
    EXPECT_EQ(Files(), std::set<std::string>{name});
    std::filesystem::remove(path);
  }
}

// The longest path the system takes, with a short name in a long folder.
TEST_F(SaveSafety, APathAsLongAsTheSystemTakesIsSavedAndOpens) {
  // The folder part is 4091 - 1 - 5 = 4085 bytes. A 24-byte temporary name such as
  // .tavelia-save-Ab12Cd.tmp would bring a full path to 4110, over the 4096 of Linux's PATH_MAX,
  // although the target itself fits.
  const std::string path = DeepPath(Path("deep"), 4091, "a.nrd");
  Save(path, 2, "first");
  Save(path, 3, "second");
  TDeclClass back;
  LoadDeclarationFile(back, path);
  EXPECT_EQ(back.Person.Info.Surname, "second");
  EXPECT_EQ(FilesIn(FolderOf(path)), std::set<std::string>{"a.nrd"});
}

// What the save refuses to write through or over, in words and before any byte is written.
TEST_F(SaveSafety, ARefusedTargetIsNamedWithItsReasonAndLeftAsItWas) {
  const std::string victim = Path("victim.nrd");
  Save(victim, 1, "victim");
  const std::string shared = Path("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  // The umask cuts the mode given to mkdir, so chmod sets it in full, sticky bit included.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases;
  const std::string planted = shared + "/planted.nrd";
  // Giving a link to another user and making a device node need root, so other users run only the
  // last two cases.
  if (geteuid() == 0) {
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    // lchown changes the link itself and not the victim it points to; a group of -1 leaves the
    // group alone.
    ASSERT_EQ(lchown(planted.c_str(), 12345, static_cast<gid_t>(-1)), 0);
    cases.push_back({planted, "это символическая ссылка другого пользователя в общей папке; запись по ней отменена"});
    const std::string device = Path("null");
    // Device 1,3 is the Linux null device, where a write would succeed and the bytes would be lost
    // without any error.
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    cases.push_back({device, "это не обычный файл, а устройство; записывается только в обычный файл"});
  }
  const std::string fifo = Path("fifo.nrd");
  // Opening a pipe for writing waits for a reader, and there is none here, so a save that opened
  // it before looking at its type could hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  cases.push_back({fifo, "это не обычный файл, а именованный канал; записывается только в обычный файл"});
  cases.push_back({shared, "это не обычный файл, а папка; записывается только в обычный файл"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TDeclClass d;
    Fill(d, 3, "new");
    try {
      SaveDeclaration(d, c.path);
      // Does not return from the test, unlike FAIL, so the remaining targets are still tried.
      ADD_FAILURE() << "saved";
    } catch (const mEBadStorage& e) {
      EXPECT_EQ(e.ErrorCode, 30);
      EXPECT_EQ(e.ContextCode, 389);
      EXPECT_EQ(std::string(e.what()), "Не удается записать фаил: " + c.path + ": " + c.reason);
    }
  }
  // The victim still has its one income, so nothing was written through the planted link.
  EXPECT_EQ(ReadBytes(victim), Bytes(1, "victim"));
  EXPECT_EQ(FilesIn(shared), geteuid() == 0 ? std::set<std::string>{"planted.nrd"} : std::set<std::string>{});
}

// Files shared through a group, saved by a member who is not their owner.
TEST_F(SaveSafety, ASaveKeepsOwnerGroupModeAndLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play the other users";
  constexpr uid_t kMember = 54321;
  constexpr gid_t kOwnGroup = 54321, kShared = 54322;
  // mkdtemp makes the folder for its owner alone; the member must be able to pass through it to
  // the files.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool asMember;  // else as root
  };
  // Each row is a place where simply putting a new file in the old one's place would show. In the
  // first two it would belong to the member instead of root, and the sticky folder forbids
  // replacing another's file at all. In the third it would get the member's own group, 54321
  // instead of 54322. In the last it would become root's, and with mode 0600 the member could no
  // longer read it.
  const Case cases[] = {
      {"group folder, root's file", 02775, 0, kShared, 0664, true},
      {"sticky folder, root's file", 01777, 0, kShared, 0664, true},
      {"own file of the shared group", 0777, kMember, kShared, 0640, true},
      {"root saves a member's file", 0755, kMember, kShared, 0600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = Path(std::string("f") + std::to_string(&c - cases));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 0, kShared), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string path = folder + "/shared.nrd";
    Save(path, 1, "old");
    // The file is saved by the test process first and only then given its owner and mode, so the
    // save under test finds them already in place.
    ASSERT_EQ(chown(path.c_str(), c.fileOwner, c.fileGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    const int code = c.asMember ? AsUser(kMember, kOwnGroup, {kShared}, [&] { return SaveCode(path, 40, "new"); })
                                : SaveCode(path, 40, "new");
    if (code == kCannotBecomeUser) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(code, 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.fileOwner);
    EXPECT_EQ(st.st_gid, c.fileGroup);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    EXPECT_EQ(ReadBytes(path), Bytes(40, "new"));
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"shared.nrd"});
  }
}

TEST_F(SaveSafety, HardLinksSeeTheNewBytes) {
  const std::string path = Path("decl.nrd");
  const std::string other = Path("other-name.nrd");
  Save(path, 1, "old");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  // Renaming a new file over this name would leave the other one on the old bytes, so the save has
  // to write into the shared file.
  Save(path, 20, "new");
  EXPECT_EQ(ReadBytes(other), Bytes(20, "new"));
  Save(other, 0, "shorter");  // and a shorter file leaves nothing of the longer one
  EXPECT_EQ(ReadBytes(path), Bytes(0, "shorter"));
  EXPECT_EQ(Files(), (std::set<std::string>{"decl.nrd", "other-name.nrd"}));
}

TEST_F(SaveSafety, AnInPlaceSaveThatFindsNoRoomKeepsTheOldBytes) {
  // A hard link makes the save write the file itself; the size limit stops it.
  const std::string path = Path("decl.nrd");
  Save(path, 1, "old");
  ASSERT_EQ(link(path.c_str(), Path("link.nrd").c_str()), 0);
  const std::string old = ReadBytes(path);
  const int code = InChild([&] {
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process, so this
    // comes before the save for the failure to return as an error number.
    process_signals::IgnoreFileSizeLimitSignal();
    // Set in the child only, because a lowered hard limit cannot be raised again without privilege
    // and would stay with the later tests.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    return SaveCode(path, 200, "new");
  });
  // 28 is ENOSPC on Linux, the same number a full disk gives in the next test.
  EXPECT_EQ(code, 28);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Files(), (std::set<std::string>{"decl.nrd", "link.nrd"}));
}

TEST_F(SaveSafety, AFullDiskSaysSoAndKeepsTheOldFile) {
  const std::string folder = Path("small");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  if (mount("tavelia-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small disk";
  // Noted right after the mount, so TearDown unmounts it even when a later check ends the test.
  mounted_ = folder;
  const std::string path = folder + "/decl.nrd";
  Save(path, 1, "old");
  const std::string old = ReadBytes(path);
  try {
    Save(path, 2000, "too big");
    FAIL() << "the save went through";
  } catch (const mEWriteStorage& e) {
    EXPECT_EQ(e.ErrorCode, 28);
    EXPECT_EQ(std::string(e.what()), "Не удается записать фаил: " + path + ": на диске нет места");
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(FilesIn(folder), std::set<std::string>{"decl.nrd"});
}

void MakeOld(const std::string& path) {
  // Both access and modification time go back 120 seconds, so a test need not wait for a file to
  // become stale.
  const timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(SaveSafety, StaleTemporariesAndOnlyThoseAreRemoved) {
  struct Case {
    const char* name;
    bool old;
    bool directory;
    bool removed;
  };
  // To be removed, an entry must have the exact name pattern with six letters or digits, be old,
  // and not be a folder. The kept rows each break one of these: too fresh, five characters, an
  // underscore, an extra ending, no leading dot, another pattern, a folder.
  const Case cases[] = {
      {".tavelia-save-Ab12Cd.tmp", true, false, true},
      {".tavelia-save-zzzzzz.tmp", true, false, true},
      {".tavelia-save-Xy34Zw.tmp", false, false, false},  // a save going on now
      {".tavelia-save-Ab12C.tmp", true, false, false},
      {".tavelia-save-Ab_2Cd.tmp", true, false, false},
      {".tavelia-save-Ab12Cd.tmp.bak", true, false, false},
      {"tavelia-save-Ab12Cd.tmp", true, false, false},
      {"decl.nrd.Ab12Cd", true, false, false},
      {".tavelia-save-Dir000.tmp", true, true, false},
      {"decl.nrd", true, false, false},
  };
  for (bool bySave : {true, false}) {
    SCOPED_TRACE(bySave ? "the next save" : "start-up");
    std::set<std::string> kept;
    for (const Case& c : cases) {
      const std::string path = Path(c.name);
      if (c.directory) ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      else WriteBytes(path, "left behind");
      // Comes after the file is written, since writing would set its time to now again.
      if (c.old) MakeOld(path);
      if (!c.removed) kept.insert(c.name);
    }
    if (bySave) {
      Save(Path("decl.nrd"), 1, "new");
    } else {
      EXPECT_EQ(RemoveStaleTemporaries(dir_.string()), 2u);
    }
    EXPECT_EQ(Files(), kept);
    // Empties the folder for the second round, where mkdir would otherwise fail on the folder kept
    // from the first.
    for (const std::string& name : kept) std::filesystem::remove_all(Path(name));
  }
}

// A save killed at any moment leaves the old bytes or the new ones, and the
// temporary it may leave goes with the next save once it is stale.
TEST_F(SaveSafety, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  const std::string path = Path("decl.nrd");
  // Built in memory; the comparison below works because a finished save puts exactly these bytes
  // in the file.
  const std::string oldBytes = Bytes(2, "old");
  const std::string newBytes = Bytes(3000, "new");
  // How long one save over the old file takes in a child, to spread the kills over it.
  long saveMicros = 0;
  for (int i = 0; i < 3; ++i) {
    Save(path, 2, "old");
    saveMicros = std::max(saveMicros, saved_files::ChildSaveMicros(path, 3000, "new"));
  }
  // A fixed seed repeats the same random sequence in each run, though the delays still scale with
  // the measured time.
  std::mt19937 random(20040615);
  // The range runs to one and a half times the slowest save, so some kills can come after the end:
  // 4000 microseconds give delays of 0 to 6000. A very quick save of 100 would give 150, which is
  // raised to 200.
  std::uniform_int_distribution<long> delay(0, std::max<long>(saveMicros * 3 / 2, 200));
  int leftTemporary = 0, gotOld = 0, gotNew = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    Save(path, 2, "old");
    // An ASSERT inside the helper returns only from the helper, so the wrapper is needed to stop
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(saved_files::KillSaveAfter(path, 3000, "new", delay(random)));
    const std::string now = ReadBytes(path);
    ASSERT_TRUE(now == oldBytes || now == newBytes) << "a mix of " << now.size() << " bytes";
    (now == oldBytes ? gotOld : gotNew)++;
    std::set<std::string> files = Files();
    files.erase("decl.nrd");
    // Each round clears its own leftover below, so more than one here would mean that a single
    // save made several.
    ASSERT_LE(files.size(), 1u);
    if (files.empty()) continue;
    ++leftTemporary;
    ASSERT_TRUE(IsSaveTemporaryName(*files.begin())) << *files.begin();
    // A temporary this fresh would pass for a save still going on and be kept, so it is aged
    // before the next save.
    MakeOld(Path(*files.begin()));
    Save(path, 2, "old");
    EXPECT_EQ(Files(), std::set<std::string>{"decl.nrd"});
  }
  std::printf("kills: %d left the old file, %d the new one; %d left a temporary\n", gotOld, gotNew, leftTemporary);
  EXPECT_GT(leftTemporary, 0) << "no kill fell inside a save";
}

}  // namespace
