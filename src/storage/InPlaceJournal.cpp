#include "storage/InPlaceJournal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <system_error>

#include "storage/FileIo.h"
#include "storage/FilePath.h"

namespace {

constexpr std::string_view kPrefix = ".tavelia-journal-";
constexpr std::string_view kSuffix = ".jnl";
constexpr char kMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '1'};

std::size_t pieceSize = 0;

struct THeader {
  char Magic[8];
  std::uint64_t Dev, Ino, OldSize, NewSize, OldSum, NewSum, HeaderSum;
};
static_assert(sizeof(THeader) == 64);
constexpr std::size_t kHeaderSize = sizeof(THeader);
constexpr std::size_t kSummed = offsetof(THeader, HeaderSum);

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

[[noreturn]] void Fail(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }

struct TFd {
  int fd = -1;
  TFd() = default;
  explicit TFd(int f) : fd(f) {}
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
};

// The file itself names its journal while it is rewritten, for an open by
// one of its other names, in another folder. Where the file system keeps no
// such attributes, the journal beside the saved name is all there is.
constexpr const char* kMarker = "user.tavelia.journal";

std::string MarkedJournal(int fd) {
  char value[PATH_MAX];
  const ssize_t n = ::fgetxattr(fd, kMarker, value, sizeof value);
  return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

bool FlushFolder(const std::string& path) {
  TFd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.fd >= 0 && ::fsync(dir.fd) == 0;
}

bool ReadExactly(int fd, std::string& out, std::size_t size) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadWhole(int fd, std::string& out) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && ReadExactly(fd, out, static_cast<std::size_t>(st.st_size));
}

// The journal still goes by its name: it was not removed or replaced meanwhile.
bool StillNamed(const std::string& journal, const struct stat& js) {
  struct stat now;
  return ::lstat(journal.c_str(), &now) == 0 && now.st_dev == js.st_dev && now.st_ino == js.st_ino;
}

void RemoveJournal(const std::string& journal, const struct stat& js) {
  if (StillNamed(journal, js) && ::unlink(journal.c_str()) == 0) FlushFolder(journal);
}

// The header of a journal of js's size, its own checksum right.
bool ReadHeader(int fd, const struct stat& js, THeader& h) {
  const auto size = static_cast<std::uint64_t>(js.st_size);
  std::string bytes;
  if (size < kHeaderSize || !ReadExactly(fd, bytes, kHeaderSize)) return false;
  std::memcpy(&h, bytes.data(), kHeaderSize);
  return std::memcmp(h.Magic, kMagic, sizeof kMagic) == 0 &&
         h.HeaderSum == Checksum(std::string_view(bytes.data(), kSummed)) && h.OldSize <= size &&
         h.NewSize <= size && kHeaderSize + h.OldSize + h.NewSize == size;
}

bool AboutThisFile(const THeader& h, const struct stat& st) {
  return h.Dev == static_cast<std::uint64_t>(st.st_dev) && h.Ino == static_cast<std::uint64_t>(st.st_ino);
}

bool Trusted(const struct stat& js, const struct stat& st) {
  return (js.st_uid == ::geteuid() || js.st_uid == st.st_uid || js.st_uid == 0) &&
         (js.st_mode & (S_IWGRP | S_IWOTH)) == 0 && js.st_nlink == 1;
}

// Every byte the file holds is the old or the new one at its place (past the
// old end, zeros of reserved room stand for the old): what a rewrite from
// the start leaves wherever it stopped.
bool PartOfTheRewrite(std::string_view file, std::string_view oldBytes, std::string_view newBytes) {
  if (file.size() != oldBytes.size() && file.size() != newBytes.size()) return false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const char c = file[i];
    if (i < newBytes.size() && c == newBytes[i]) continue;
    if (i < oldBytes.size() ? c == oldBytes[i] : c == '\0') continue;
    return false;
  }
  return true;
}

// The journal of the file open at fd, found and acted on. canWrite: the
// file may be written; lockTarget: it is open only for reading (a reader
// looking for a journal), so it must be locked and opened for writing before
// it is written (a save holds its lock and a writable descriptor already).
TRewriteRecovery Recover(const std::string& path, int fd, const struct stat& st, bool canWrite, bool lockTarget) {
  std::string journal = JournalPathFor(path, st.st_ino);
  TFd j(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (j.fd < 0 && errno == ENOENT) {
    // Only ever a journal of this file's own name: the attribute must not
    // point an open at any other file to read or remove.
    const std::string marked = MarkedJournal(fd);
    const std::string own = journal.substr(journal.find_last_of('/'));
    if (marked.size() <= own.size() || marked.front() != '/' ||
        marked.compare(marked.size() - own.size(), own.size(), own) != 0)
      return {};
    journal = marked;
    j.fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (j.fd < 0) {
    // A journal we may not read may still say the file is part new.
    if (errno == EACCES) return {TRewriteState::Unfinished, journal};
    return {};
  }
  struct stat js;
  if (::fstat(j.fd, &js) != 0 || !S_ISREG(js.st_mode)) return {};
  const bool trusted = Trusted(js, st);
  if (::flock(j.fd, LOCK_EX | LOCK_NB) != 0) return {TRewriteState::Busy, journal};
  // Its save may have ended between the open and the lock.
  if (!StillNamed(journal, js)) return {};

  std::string bytes, file;
  try {
    THeader h;
    bool whole = ReadHeader(j.fd, js, h);
    // The header first: a journal of another file, or of another size than
    // this file has, is not read at all.
    if (whole && !AboutThisFile(h, st)) return {};
    struct stat now;
    if (whole && ::fstat(fd, &now) == 0 && static_cast<std::uint64_t>(now.st_size) != h.OldSize &&
        static_cast<std::uint64_t>(now.st_size) != h.NewSize)
      return {};
    whole = whole && ReadWhole(j.fd, bytes) && bytes.size() == static_cast<std::uint64_t>(js.st_size);
    const std::string_view oldBytes = whole ? std::string_view(bytes).substr(kHeaderSize, h.OldSize) : "";
    const std::string_view newBytes = whole ? std::string_view(bytes).substr(kHeaderSize + h.OldSize) : "";
    if (!whole || Checksum(oldBytes) != h.OldSum || Checksum(newBytes) != h.NewSum) {
      // Never completed: the file was not touched yet.
      if (trusted) RemoveJournal(journal, js);
      return {};
    }
    if (!ReadWhole(fd, file)) return {TRewriteState::Unfinished, journal};
    if (file == newBytes || file == oldBytes) {
      if (!trusted) return {};
      ::fremovexattr(fd, kMarker);
      RemoveJournal(journal, js);
      return {TRewriteState::Cleared, journal};
    }
    // Changed since by someone else: the journal is not about this file now.
    if (!PartOfTheRewrite(file, oldBytes, newBytes)) return {};
    if (!trusted || !canWrite) return {TRewriteState::Unfinished, journal};
    if (lockTarget && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
      return {errno == EWOULDBLOCK ? TRewriteState::Busy : TRewriteState::Unfinished, journal};
    // Opened for writing only now that there is something to write, and
    // only if the name still is the file that was read.
    TFd writable;
    if (lockTarget) {
      writable.fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat ws;
      if (writable.fd < 0 || ::fstat(writable.fd, &ws) != 0 || ws.st_dev != st.st_dev || ws.st_ino != st.st_ino) {
        ::flock(fd, LOCK_UN);
        return {TRewriteState::Unfinished, journal};
      }
    }
    const int out = lockTarget ? writable.fd : fd;
    const bool done = WritePieces(out, newBytes, 0, {}, {}) &&
                      ::ftruncate(out, static_cast<off_t>(newBytes.size())) == 0 && ::fsync(out) == 0;
    if (lockTarget) ::flock(fd, LOCK_UN);
    if (!done) return {TRewriteState::Unfinished, journal};
    ::fremovexattr(fd, kMarker);
    RemoveJournal(journal, js);
    return {TRewriteState::Finished, journal};
  } catch (const std::bad_alloc&) {
    return {TRewriteState::Unfinished, journal};
  } catch (const std::length_error&) {
    return {TRewriteState::Unfinished, journal};
  }
}

}  // namespace

std::string JournalPathFor(const std::string& path, ino_t inode) {
  static const char kHex[] = "0123456789abcdef";
  std::string name(kPrefix);
  const auto n = static_cast<std::uint64_t>(inode);
  bool started = false;
  for (int shift = 60; shift >= 0; shift -= 4) {
    const unsigned digit = (n >> shift) & 0xF;
    if (digit == 0 && !started && shift != 0) continue;
    started = true;
    name += kHex[digit];
  }
  name += kSuffix;
  const std::string folder = FolderOf(path);
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsJournalName(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix)
    return false;
  for (char c : name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

TRewriteRecovery RecoverInPlaceRewrite(const std::string& path) noexcept {
  try {
    // Only a regular file is opened here: opening a device may act on it.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Read-only: most files have no journal, and a reader writes nothing.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // The owner's write bit stands for the read-only attribute, for root too.
    const bool canWrite = (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
    return Recover(path, fd.fd, st, canWrite, true);
  } catch (...) {
    return {};
  }
}

void TInPlaceJournal::Forget(const std::string& path, const struct stat& replaced) noexcept {
  const std::string journal = JournalPathFor(path, replaced.st_ino);
  TFd j(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat js;
  if (j.fd < 0 || ::fstat(j.fd, &js) != 0 || !S_ISREG(js.st_mode) || !Trusted(js, replaced) ||
      ::flock(j.fd, LOCK_EX | LOCK_NB) != 0)
    return;
  THeader h;
  // One that is not whole never touched the file; one of another file stays.
  if (!ReadHeader(j.fd, js, h) || AboutThisFile(h, replaced)) RemoveJournal(journal, js);
}

void TInPlaceJournal::Settle(const std::string& path, int fd, const struct stat& st) {
  const TRewriteRecovery r = Recover(path, fd, st, true, false);
  if (r.State == TRewriteState::Busy) Fail(EWOULDBLOCK, path);
  if (r.State == TRewriteState::Unfinished) Fail(EEXIST, path);
}

TInPlaceJournal::TInPlaceJournal(const std::string& path, int targetFd, const struct stat& st,
                                 std::string_view oldBytes, std::string_view newBytes, const TJournalStep& step)
    : path_(JournalPathFor(path, st.st_ino)), targetFd_(targetFd) {
  // Written under a temporary's name and locked from the start, then given
  // its name: a journal under that name is always whole.
  std::string temp = FolderOf(path) + "/.tavelia-save-XXXXXX.tmp";
  fd_ = ::mkostemps(temp.data(), 4, O_CLOEXEC);
  if (fd_ < 0) Fail(errno, path);
  bool named = false;
  auto cleanUp = [&] {
    if (marked_) ::fremovexattr(targetFd_, kMarker);
    marked_ = false;
    if (named) ::unlink(path_.c_str());
    else ::unlink(temp.c_str());
    ::close(fd_);
    fd_ = -1;
  };
  auto fail = [&](int err) {
    cleanUp();
    Fail(err, path);
  };
  try {
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) fail(errno);
    // Readable by those who may read the file, writable by no one else.
    mode_t mode = S_IRUSR | S_IWUSR | (st.st_mode & (S_IRGRP | S_IROTH));
    struct stat mine;
    if (::fstat(fd_, &mine) == 0 && mine.st_gid != st.st_gid && ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0)
      mode &= ~S_IRGRP;
    if (::fchmod(fd_, mode) != 0) fail(errno);
    if (step) step("journal");
    THeader h{};
    std::memcpy(h.Magic, kMagic, sizeof kMagic);
    h.Dev = static_cast<std::uint64_t>(st.st_dev);
    h.Ino = static_cast<std::uint64_t>(st.st_ino);
    h.OldSize = oldBytes.size();
    h.NewSize = newBytes.size();
    h.OldSum = Checksum(oldBytes);
    h.NewSum = Checksum(newBytes);
    h.HeaderSum = Checksum(std::string_view(reinterpret_cast<const char*>(&h), kSummed));
    const auto at = static_cast<off_t>(kHeaderSize);
    if (!WritePieces(fd_, std::string_view(reinterpret_cast<const char*>(&h), kHeaderSize), 0, step, "journal part") ||
        !WritePieces(fd_, oldBytes, at, step, "journal part") ||
        !WritePieces(fd_, newBytes, at + static_cast<off_t>(oldBytes.size()), step, "journal part") ||
        ::fsync(fd_) != 0)
      fail(errno);
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
      // Filesystems without that rename take a link, which does not replace either.
      if ((errno != EINVAL && errno != ENOSYS) || ::link(temp.c_str(), path_.c_str()) != 0) fail(errno);
      ::unlink(temp.c_str());
    }
    named = true;
    if (!FlushFolder(path_)) fail(errno);
    if (char* folder = ::realpath(FolderOf(path_).c_str(), nullptr)) {
      const std::string absolute = std::string(folder) + path_.substr(path_.find_last_of('/'));
      std::free(folder);
      if (::fsetxattr(targetFd_, kMarker, absolute.data(), absolute.size(), 0) == 0) {
        marked_ = true;
        if (::fsync(targetFd_) != 0) fail(errno);
      }
    }
    if (step) step("journal written");
  } catch (const std::system_error&) {
    if (fd_ >= 0) cleanUp();
    throw;
  } catch (...) {
    // A step that throws fails the save there, and leaves no journal.
    if (fd_ >= 0) cleanUp();
    throw;
  }
}

TInPlaceJournal::~TInPlaceJournal() {
  // Not removed: the file may be part new, and the journal finishes it.
  if (fd_ >= 0) ::close(fd_);
}

void TInPlaceJournal::Remove() noexcept {
  if (fd_ < 0) return;
  if (marked_) ::fremovexattr(targetFd_, kMarker);
  if (::unlink(path_.c_str()) == 0) FlushFolder(path_);
  ::close(fd_);
  fd_ = -1;
}

bool WritePieces(int fd, std::string_view bytes, off_t at, const TJournalStep& step, std::string_view part) {
  const std::size_t size = pieceSize ? pieceSize : bytes.size();
  while (!bytes.empty()) {
    const std::size_t piece = std::min(size, bytes.size());
    if (!WriteAll(fd, bytes.substr(0, piece), at)) return false;
    bytes.remove_prefix(piece);
    at += static_cast<off_t>(piece);
    if (step && pieceSize && !bytes.empty()) step(part);
  }
  return true;
}

namespace in_place_testing {
void SetPieceSize(std::size_t bytes) { pieceSize = bytes; }
}  // namespace in_place_testing
