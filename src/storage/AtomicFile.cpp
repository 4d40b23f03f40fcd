#include "storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "storage/FileIo.h"
#include "storage/FilePath.h"
#include "storage/InPlaceJournal.h"
#include "storage/StorageErrors.h"

namespace {

constexpr std::string_view kTempPrefix = ".tavelia-save-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr time_t kStaleSeconds = 60;

[[noreturn]] void Fail(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }
// Reads errno, so nothing that may change it can run between the failed call and this one.
[[noreturn]] void Fail(const std::string& what) { Fail(errno, what); }

constexpr int kMaxLinks = 40;  // as the system itself follows

ESaveTargetRefused NotRegular(const std::string& path, mode_t mode) {
  const char* what = S_ISDIR(mode)                      ? "папка"
                     : S_ISCHR(mode) || S_ISBLK(mode)   ? "устройство"
                     : S_ISFIFO(mode)                   ? "именованный канал"
                     : S_ISSOCK(mode)                   ? "сокет"
                                                        : "особый файл";
  return ESaveTargetRefused(S_ISDIR(mode) ? EISDIR : EINVAL, path,
                            std::string("это не обычный файл, а ") + what + "; записывается только в обычный файл");
}

ESaveTargetRefused ForeignLink(const std::string& path, const std::string& link) {
  const std::string which = link == path ? "это" : "«" + link + "» на пути к нему —";
  return ESaveTargetRefused(EPERM, path,
                            which + " символическая ссылка другого пользователя в общей папке; запись по ней отменена");
}

std::string ReadLink(const std::string& path) {
  std::string to(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) Fail(path);
    if (static_cast<std::size_t>(n) < to.size()) {
      to.resize(static_cast<std::size_t>(n));
      return to;
    }
    to.resize(to.size() * 2);
  }
}

void PushComponents(std::vector<std::string>& pending, std::string_view path) {
  // The next component to walk is the last one.
  while (!path.empty()) {
    const auto slash = path.find_last_of('/');
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty() && part != ".") pending.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
}

// Random names, tried until one is new, made relative to the folder so that
// the temporary's path is never longer than the folder's own.
int CreateTemporary(int dir, mode_t mode, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned char random[kTempRandom];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      const auto seed = static_cast<unsigned long>(::time(nullptr)) ^ (static_cast<unsigned long>(::getpid()) << 16) ^
                        static_cast<unsigned long>(attempt) * 2654435761u;
      for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    name.assign(kTempPrefix);
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    name += kTempSuffix;
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A security label the system gives every new file of the folder may not be
// ours to set, yet already be the same.
bool HasAttribute(int fd, const char* name, std::string_view value) {
  std::string mine(value.size() + 1, '\0');
  const ssize_t n = ::fgetxattr(fd, name, mine.data(), mine.size());
  return n >= 0 && std::string_view(mine.data(), static_cast<std::size_t>(n)) == value;
}

// The access control list and the extended attributes of from, given to to.
// False when one of them cannot be set there.
bool CopyAttributes(int from, int to) {
  std::vector<char> names(1024);
  ssize_t size;
  for (;;) {
    size = ::flistxattr(from, names.data(), names.size());
    if (size >= 0) break;
    if (errno == ENOTSUP) return true;  // a file system without them
    if (errno != ERANGE) return false;
    names.resize(names.size() * 2);
  }
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    // The lists of access control go through libacl below.
    if (std::strncmp(name, "system.posix_acl_", 17) == 0) continue;
    ssize_t n;
    for (;;) {
      value.resize(std::max<std::size_t>(value.size(), 256));
      n = ::fgetxattr(from, name, value.data(), value.size());
      if (n >= 0 || errno != ERANGE) break;
      value.resize(value.size() * 2);
    }
    if (n < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(n), 0) != 0 &&
        !HasAttribute(to, name, std::string_view(value.data(), static_cast<std::size_t>(n))))
      return false;
  }
  // Set even when the file has no more than its mode: the temporary may have
  // taken entries from the folder's default list.
  acl_t acl = ::acl_get_fd(from);
  if (!acl) return errno == ENOTSUP;
  const bool set = ::acl_set_fd(to, acl) == 0 || errno == ENOTSUP;
  ::acl_free(acl);
  return set;
}

// Reads from offset 0 whatever the descriptor's position. If the file shrinks meanwhile, out is
// cut to what was read.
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

}  // namespace

std::string ResolveSaveTarget(const std::string& path) {
  if (path.empty()) Fail(ENOENT, path);
  // Whatever the links lead to (a pipe behind /dev/stdout too), only a regular file is replaced.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);

  // The walk keeps in done a path without links: a rename there follows none.
  bool absolute = path[0] == '/';
  std::string done;
  std::vector<std::string> pending;
  PushComponents(pending, path);
  auto folder = [&] { return done.empty() ? std::string(absolute ? "/" : ".") : done; };
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (part == "..") {
      const auto slash = done.find_last_of('/');
      const bool up = !absolute && (done.empty() || done == ".." ||
                                    (done.size() > 2 && done.compare(done.size() - 3, 3, "/..") == 0));
      if (up) done += done.empty() ? ".." : "/..";
      else done.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    const std::string next = done.empty() ? (absolute ? "/" + part : part) : done + "/" + part;
    struct stat ls;
    if (::lstat(next.c_str(), &ls) != 0) {
      if (errno == ENOENT && last) return next;  // a new file
      Fail(path);
    }
    if (!S_ISLNK(ls.st_mode)) {
      done = next;
      continue;
    }
    if (++links > kMaxLinks) Fail(ELOOP, path);
    struct stat dir;
    if (::stat(folder().c_str(), &dir) != 0) Fail(path);
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && ls.st_uid != ::geteuid() &&
        ls.st_uid != dir.st_uid)
      throw ForeignLink(path, next);
    const std::string to = ReadLink(next);
    if (to.empty()) Fail(ENOENT, path);
    if (to[0] == '/') {
      absolute = true;
      done.clear();
    }
    PushComponents(pending, to);
  }
  return folder();
}

bool IsSaveTemporaryName(std::string_view name) {
  // The exact length comes first: a name shorter than the suffix would make the position computed
  // below wrap around.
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
    : target_(ResolveSaveTarget(target)), hook_(std::move(hook)) {
  const std::string folder = FolderOf(target_);
  const auto slash = target_.find_last_of('/');
  name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  RemoveStaleTemporaries(folder);

  dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) Fail(target_);
  // Closes the folder and removes the temporary when the constructor fails.
  struct Undo {
    TAtomicFile* file;
    ~Undo() {
      if (!file) return;
      file->Discard();
      ::close(file->dir_);
    }
  } undo{this};

  struct stat old;
  const bool exists = ::fstatat(dir_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) Fail(target_);
  if (exists && !S_ISREG(old.st_mode)) throw NotRegular(target_, old.st_mode);

  // A new file gets the usual mode under the umask from the system itself;
  // one that replaces a file gets that file's mode below.
  fd_ = CreateTemporary(dir_, exists ? 0600 : 0666, tempName_);
  if (fd_ < 0) Fail(CreateFailure(errno, folder), target_);
  // Held while the temporary lives, so that no clean-up takes it from a slow save.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  temp_ = (folder == "/" ? "" : folder) + "/" + tempName_;

  if (exists) {
    struct stat mine;
    if (::fstat(fd_, &mine) != 0) Fail(target_);
    // A rename would leave other names with the old bytes, or give the file
    // away to us: the file itself gets the new bytes at the end instead.
    if (old.st_nlink > 1) inPlace_ = true;
    else if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(fd_, old.st_uid, old.st_gid) != 0)
      inPlace_ = true;
    if (!inPlace_ && ::fchmod(fd_, old.st_mode & 07777) != 0) Fail(target_);
    if (!inPlace_) {
      // Attributes that cannot be given to the temporary stay where they are.
      const int from = ::openat(dir_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (from < 0 || !CopyAttributes(from, fd_)) inPlace_ = true;
      if (from >= 0) ::close(from);
    }
  }
  Step("temporary");
  undo.file = nullptr;
}

TAtomicFile::~TAtomicFile() {
  if (!committed_) Discard();
  if (dir_ >= 0) ::close(dir_);
}

void TAtomicFile::Step(std::string_view step) const {
  if (hook_) hook_(step);
}

void TAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) ::unlinkat(dir_, tempName_.c_str(), 0);
  tempName_.clear();
  temp_.clear();
}

void TAtomicFile::Write(std::string_view bytes) {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) Fail(target_);
  // A file written in pieces with work between them (the export's text)
  // sets the pieces before this one on their way to the disk, so that the
  // flush in Commit has little left to wait for; one written at once is left
  // to that flush. Only a hint: the flush reports any failure.
  if (!inPlace_ && at - writtenBackTo_ >= kWriteBackPiece) {
    ::sync_file_range(fd_, writtenBackTo_, at - writtenBackTo_, SYNC_FILE_RANGE_WRITE);
    writtenBackTo_ = at;
  }
  if (!WriteAll(fd_, bytes, at) || ::lseek(fd_, at + static_cast<off_t>(bytes.size()), SEEK_SET) < 0) Fail(target_);
}

void TAtomicFile::Commit() {
  Step("written");
  if (!inPlace_) {
    if (::fsync(fd_) != 0) Fail(target_);
    Step("flushed");
    struct stat replaced;
    const bool replacing = ::fstatat(dir_, name_.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode);
    if (::renameat(dir_, tempName_.c_str(), dir_, name_.c_str()) == 0) {
      ::close(fd_);
      fd_ = -1;
      committed_ = true;
      temp_.clear();
      tempName_.clear();
      // The rename itself must reach the disk too.
      ::fsync(dir_);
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

// If Write or Commit throws, the destructor of file removes the temporary.
void WriteFileAtomically(const std::string& target, std::string_view bytes, TAtomicFile::StepHook hook) {
  TAtomicFile file(target, std::move(hook));
  file.Write(bytes);
  file.Commit();
}

std::string WriteFailureReason(const std::system_error& e) {
  if (const auto* refused = dynamic_cast<const ESaveTargetRefused*>(&e)) return refused->Reason();
  if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
    return SystemReason(e.code().value());
  return e.code().message();
}
