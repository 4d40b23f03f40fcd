#include "storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "storage/FilePath.h"
#include "storage/InPlaceJournal.h"
#include "storage/StorageErrors.h"

namespace {

constexpr std::string_view kTempPrefix = ".tavelia-save-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr time_t kStaleSeconds = 60;

[[noreturn]] void Fail(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }
[[noreturn]] void Fail(const std::string& what) { Fail(errno, what); }

// Through a symbolic link the file it points to is replaced, not the link.
std::string ResolveLink(std::string path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

bool WriteAll(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

bool ReadAll(int fd, std::string& out) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

// A folder that exists but takes no files (as /proc) is no missing folder.
int CreateFailure(int err, const std::string& folder) {
  struct stat st;
  if (err == ENOENT && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EACCES;
  return err;
}

void FlushFolder(const std::string& path) {
  int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

bool IsSaveTemporaryName(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size()) return false;
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix || name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
    return false;
  for (char c : name.substr(kTempPrefix.size(), kTempRandom))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::size_t RemoveStaleTemporaries(const std::string& folder) noexcept {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return 0;
  }
  const time_t now = ::time(nullptr);
  std::size_t removed = 0;
  while (dirent* e = ::readdir(dir)) {
    if (!IsSaveTemporaryName(e->d_name)) continue;
    struct stat st;
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // A younger one may belong to a save going on right now.
    if (st.st_mtime > now - kStaleSeconds) continue;
    // An older one too, if its save was stopped for a while: its writer holds a lock on it.
    int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
        held.st_dev == st.st_dev && ::unlinkat(dirFd, e->d_name, 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

TAtomicFile::TAtomicFile(std::string target, StepHook hook)
    : target_(ResolveLink(std::move(target))), hook_(std::move(hook)) {
  const std::string folder = FolderOf(target_);
  RemoveStaleTemporaries(folder);

  std::string pattern = folder + "/" + std::string(kTempPrefix) + std::string(kTempRandom, 'X') + std::string(kTempSuffix);
  fd_ = ::mkostemps(pattern.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
  if (fd_ < 0) Fail(CreateFailure(errno, folder), target_);
  temp_ = pattern;
  // Held while the temporary lives, so that no clean-up takes it from a slow save.
  ::flock(fd_, LOCK_EX | LOCK_NB);

  mode_t mode;
  struct stat old;
  if (::stat(target_.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
    struct stat mine;
    if (::fstat(fd_, &mine) != 0) {
      int saved = errno;
      Discard();
      Fail(saved, target_);
    }
    // A rename would leave other names with the old bytes, or give the file
    // away to us: the file itself gets the new bytes at the end instead.
    if (S_ISREG(old.st_mode) && old.st_nlink > 1) inPlace_ = true;
    else if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(fd_, old.st_uid, old.st_gid) != 0)
      inPlace_ = true;
  } else {
    // A new file gets the usual mode under the umask (mkstemp alone would give 0600).
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (!inPlace_ && ::fchmod(fd_, mode) != 0) {
    int saved = errno;
    Discard();
    Fail(saved, target_);
  }
  try {
    Step("temporary");
  } catch (...) {
    Discard();
    throw;
  }
}

TAtomicFile::~TAtomicFile() {
  if (!committed_) Discard();
}

void TAtomicFile::Step(std::string_view step) const {
  if (hook_) hook_(step);
}

void TAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void TAtomicFile::Write(std::string_view bytes) {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || !WriteAll(fd_, bytes, at) || ::lseek(fd_, at + static_cast<off_t>(bytes.size()), SEEK_SET) < 0)
    Fail(target_);
}

void TAtomicFile::Commit() {
  Step("written");
  if (!inPlace_) {
    if (::fsync(fd_) != 0) Fail(target_);
    Step("flushed");
    struct stat replaced;
    const bool replacing = ::lstat(target_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    if (::rename(temp_.c_str(), target_.c_str()) == 0) {
      ::close(fd_);
      fd_ = -1;
      committed_ = true;
      temp_.clear();
      // The rename itself must reach the disk too.
      FlushFolder(target_);
      if (replacing) TInPlaceJournal::Forget(target_, replaced);
      return;
    }
    const int err = errno;
    // A sticky folder keeps others' files from being renamed over: write the file itself.
    if ((err != EPERM && err != EACCES) || ::access(target_.c_str(), W_OK) != 0) Fail(err, target_);
  }
  std::string bytes;
  if (!ReadAll(fd_, bytes)) Fail(target_);
  Discard();
  ReplaceInPlace(bytes);
  committed_ = true;
}

// The file keeps its inode, so its owner, group, mode and every hard link.
// A journal beside it holds the old and the new bytes, durable before the
// first byte changes, so that a save stopped half-way is finished at the next
// open; room is reserved before the first byte changes, and a failure on the
// way writes the old bytes back.
void TAtomicFile::ReplaceInPlace(const std::string& bytes) {
  int fd = ::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Fail(target_);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail(target_);
  if (!S_ISREG(st.st_mode)) Fail(EISDIR, target_);
  // What an earlier save stopped half-way left is finished first.
  TInPlaceJournal::Settle(target_, fd, st);
  std::string old;
  if (!ReadAll(fd, old)) Fail(target_);
  const TJournalStep step = [this](std::string_view s) { Step(s); };
  TInPlaceJournal journal(target_, fd, st, old, bytes, step);
  const auto newSize = static_cast<off_t>(bytes.size());
  const auto oldSize = static_cast<off_t>(old.size());
  auto putBack = [&] {
    if (WriteAll(fd, old, 0) && ::ftruncate(fd, oldSize) == 0 && ::fsync(fd) == 0) journal.Remove();
  };
  int err = 0;
  try {
    if (newSize > oldSize) err = ::posix_fallocate(fd, 0, newSize);
    if (err == 0) {
      Step("in place");
      if (WritePieces(fd, bytes, 0, step, "in place part") && ::ftruncate(fd, newSize) == 0 && ::fsync(fd) == 0) {
        Step("rewritten");
        journal.Remove();
        return;
      }
      err = errno;
    }
  } catch (...) {
    putBack();
    throw;
  }
  putBack();
  Fail(err, target_);
}

void WriteFileAtomically(const std::string& target, std::string_view bytes, TAtomicFile::StepHook hook) {
  TAtomicFile file(target, std::move(hook));
  file.Write(bytes);
  file.Commit();
}

std::string WriteFailureReason(const std::system_error& e) {
  if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
    return SystemReason(e.code().value());
  return e.code().message();
}
