#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "TempDir.h"
#include "storage/FilePath.h"

// Every umask call of this program counted on its way to the system.
std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept {
  ++umaskCalls;
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

class AtomicFile : public TempDirTest {};

TEST_F(AtomicFile, ReplacesOnlyOnCommit) {
  const std::string path = Path("a.txt");
  WriteBytes(path, "old");
  {
    TAtomicFile file(path);
    file.Write("new and longer");
    EXPECT_EQ(ReadBytes(path), "old");  // not yet
    EXPECT_EQ(Files().size(), 2u);
  }  // dropped without Commit
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Files(), std::set<std::string>{"a.txt"});

  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(Files(), std::set<std::string>{"a.txt"});
}

TEST_F(AtomicFile, KeepsTheModeOfTheFileItReplaces) {
  const std::string path = Path("m.txt");
  WriteBytes(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  WriteFileAtomically(path, "y");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicFile, ThroughALinkReplacesTheFileItPointsTo) {
  const std::string real = Path("real.txt");
  const std::string link = Path("link.txt");
  WriteBytes(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  WriteFileAtomically(link, "new");
  // Replacing the link itself would leave a plain file here.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "new");
}

// The kernel's rule for protected links, kept by the save itself: in a sticky
// folder everyone may write to, only the user's and the folder owner's links
// are followed.
TEST_F(AtomicFile, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link away";
  constexpr uid_t kOther = 12345, kFolderOwner = 23456;
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a sticky shared folder", 01777, 0, kOther, false},
      {"own link there", 01777, 0, 0, true},
      {"the folder owner's link there", 01777, kFolderOwner, kFolderOwner, true},
      {"another user's link in a folder not sticky", 0777, 0, kOther, true},
      {"another user's link in a sticky folder only its owner writes", 01755, kFolderOwner, kOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string n = std::to_string(&c - cases);
    const std::string folder = Path("shared" + n);
    const std::string victim = Path("victim" + n + ".txt");
    WriteBytes(victim, "private");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string link = folder + "/O1234502.001";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    if (c.followed) {
      WriteFileAtomically(link, "export");
      EXPECT_EQ(ReadBytes(victim), "export");
    } else {
      const auto e = Catch<ESaveTargetRefused>([&] { WriteFileAtomically(link, "export"); });
      EXPECT_EQ(e.Reason(), "это символическая ссылка другого пользователя в общей папке; запись по ней отменена");
      EXPECT_EQ(ReadBytes(victim), "private");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
}

// Every link of a chain is looked at, and the refusal names the one that failed.
TEST_F(AtomicFile, EveryLinkOfAChainIsChecked) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link away";
  const std::string shared = Path("shared");
  const std::string victim = Path("victim.txt");
  WriteBytes(victim, "private");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string planted = shared + "/planted";
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  ASSERT_EQ(lchown(planted.c_str(), 12345, static_cast<gid_t>(-1)), 0);
  // The user's own links, to the planted one, and through a planted folder link.
  const std::string own = Path("own.txt");
  ASSERT_EQ(symlink("shared/planted", own.c_str()), 0);
  const std::string plantedDir = shared + "/dir";
  ASSERT_EQ(symlink(dir_.c_str(), plantedDir.c_str()), 0);
  ASSERT_EQ(lchown(plantedDir.c_str(), 12345, static_cast<gid_t>(-1)), 0);
  for (const std::string& target : {own, plantedDir + "/victim.txt"}) {
    SCOPED_TRACE(target);
    const auto e = Catch<ESaveTargetRefused>([&] { WriteFileAtomically(target, "new"); });
    EXPECT_NE(e.Reason().find("на пути к нему"), std::string::npos) << e.Reason();
    EXPECT_EQ(ReadBytes(victim), "private");
  }
}

// Devices, pipes, sockets and folders are never turned into regular files.
TEST_F(AtomicFile, OnlyARegularFileOrNothingIsReplaced) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string socketPath = Path("socket");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string folder = Path("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string linkToFifo = Path("to-fifo");
  ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);
  // A device of its own, like /dev/null: a fault here must not replace the system's.
  const std::string device = Path("null");
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    std::string path;
    const char* kind;
  };
  const Case cases[] = {
      {device, "устройство"}, {fifo, "именованный канал"}, {linkToFifo, "именованный канал"},
      {socketPath, "сокет"},  {folder, "папка"},
  };
  for (const Case& c : cases) {
    if (c.path == device && !haveDevice) continue;
    SCOPED_TRACE(c.path);
    struct stat before, after;
    ASSERT_EQ(stat(c.path.c_str(), &before), 0);
    const auto e = Catch<ESaveTargetRefused>([&] { WriteFileAtomically(c.path, std::string(1000, 'x')); });
    EXPECT_EQ(e.Reason(), std::string("это не обычный файл, а ") + c.kind + "; записывается только в обычный файл");
    ASSERT_EQ(stat(c.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  close(sock);
  std::set<std::string> names{"fifo", "socket", "folder", "to-fifo"};
  if (haveDevice) names.insert("null");
  EXPECT_EQ(Files(), names);
}

// A named user's entry, the group's own bits and an attribute of the user's.
TEST_F(AtomicFile, KeepsTheAccessListAndTheAttributes) {
  const std::string path = Path("acl.txt");
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  if (setxattr(path.c_str(), "user.x", "y", 1, 0) != 0) GTEST_SKIP() << "no extended attributes in " << dir_;
  const std::string quoted = "'" + path + "'";
  if (std::system(("setfacl -m u:12345:rw " + quoted + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no access control lists in " << dir_ << " (or no setfacl)";
  auto acl = [&] {
    std::string text;
    if (FILE* p = popen(("getfacl -cp " + quoted).c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
      pclose(p);
    }
    return text;
  };
  const std::string before = acl();
  struct stat was;
  ASSERT_EQ(stat(path.c_str(), &was), 0);
  ASSERT_NE(before.find("user:12345:rw-"), std::string::npos) << before;

  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(acl(), before);
  struct stat now;
  ASSERT_EQ(stat(path.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode, was.st_mode);
  char value[8] = {};
  EXPECT_EQ(getxattr(path.c_str(), "user.x", value, sizeof value), 1);
  EXPECT_STREQ(value, "y");
  EXPECT_EQ(Files(), std::set<std::string>{"acl.txt"});
}

// The temporary's name is never longer than the target's folder allows:
// a long folder with a short name in it.
TEST_F(AtomicFile, APathAsLongAsTheSystemTakesIsSaved) {
  for (std::size_t length : {4091u, 4095u}) {
    SCOPED_TRACE(length);
    const std::string path = DeepPath(Path("deep" + std::to_string(length)), length, "a.nrd");
    const std::string folder = FolderOf(path);
    ASSERT_EQ(path.size(), length);
    WriteFileAtomically(path, "first");
    WriteFileAtomically(path, "second");
    EXPECT_EQ(ReadBytes(path), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
}

// Under the umask, as any program creates a file; and a save never sets the
// umask, not even for a moment, since other threads create files meanwhile.
TEST_F(AtomicFile, ANewFileGetsTheModeTheUmaskLeavesAndTheUmaskStays) {
  const mode_t mask = umask(027);
  const int calls = umaskCalls;
  const std::string path = Path("new.txt");
  WriteFileAtomically(path, "x");
  EXPECT_EQ(umaskCalls, calls);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicFile, MissingFolderFailsWithTheSystemsReason) {
  try {
    WriteFileAtomically(Path("no/such/file"), "x");
    FAIL() << "nothing was thrown";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

// A save stopped for over a minute (a slow disk, a process stopped and
// continued) keeps its temporary: its writer holds a lock on it.
TEST_F(AtomicFile, ATemporaryInUseIsNeverTakenByTheCleanUp) {
  const std::string path = Path("slow.txt");
  WriteBytes(path, "old");
  TAtomicFile file(path);
  file.Write("new");
  const timespec times[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.TempPath().c_str(), times, 0), 0);
  EXPECT_EQ(RemoveStaleTemporaries(dir_.string()), 0u);  // as another save's clean-up would
  file.Commit();
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(Files(), std::set<std::string>{"slow.txt"});
}

}  // namespace
