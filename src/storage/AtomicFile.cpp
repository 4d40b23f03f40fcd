#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "storage/FilePath.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }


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

}  // namespace

TAtomicFile::TAtomicFile(std::string target) : target_(ResolveLink(std::move(target))) {
  std::string pattern = target_ + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_ = mkstemp(buf.data());
  if (fd_ < 0) Fail(target_);
  temp_ = buf.data();
  // The replacement keeps the mode of the file it replaces; a new file gets
  // the usual mode under the umask (mkstemp alone would give 0600).
  mode_t mode;
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0) {
    int saved = errno;
    Discard();
    errno = saved;
    Fail(target_);
  }
}

TAtomicFile::~TAtomicFile() {
  if (!committed_) Discard();
}

void TAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void TAtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(target_);
    }
    if (n == 0) {
      errno = ENOSPC;
      Fail(target_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TAtomicFile::Commit() {
  if (::fsync(fd_) != 0) Fail(target_);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(target_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(target_);
  committed_ = true;
  temp_.clear();
  // The rename itself must reach the disk too.
  int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteFileAtomically(const std::string& target, std::string_view bytes) {
  TAtomicFile file(target);
  file.Write(bytes);
  file.Commit();
}

std::string WriteFailureReason(const std::system_error& e) {
  if (e.code().category() == std::generic_category() || e.code().category() == std::system_category()) {
    switch (e.code().value()) {
      case EACCES:
      case EPERM: return "нет доступа";
      case ENOENT: return "папка не существует";
      case ENOTDIR: return "путь не является папкой";
      case EISDIR: return "на месте файла находится папка";
      case EROFS: return "файловая система доступна только для чтения";
      case ENOSPC: return "на диске нет места";
#ifdef EDQUOT
      case EDQUOT: return "превышена дисковая квота";
#endif
      case EFBIG: return "превышен допустимый размер файла";
      case EIO: return "ошибка ввода-вывода";
      case ENAMETOOLONG: return "слишком длинное имя файла";
      default: break;
    }
  }
  return e.code().message();
}
