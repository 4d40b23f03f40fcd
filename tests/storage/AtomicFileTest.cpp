#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "TempDir.h"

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
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicFile, ThroughALinkReplacesTheFileItPointsTo) {
  const std::string real = Path("real.txt");
  const std::string link = Path("link.txt");
  WriteBytes(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  WriteFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "new");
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
