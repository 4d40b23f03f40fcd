#include "storage/FileLoader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <limits>

#include "storage/StorageErrors.h"

mTFileLoader::mTFileLoader(std::string FileName, std::uint64_t MapSize, bool ReadOnly)
    : fileName_(std::move(FileName)), mapSize_(MapSize), readOnly_(ReadOnly) {
  struct stat st;
  if (::stat(fileName_.c_str(), &st) != 0 && errno == ENOENT) {
    int created = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created < 0 && errno != EEXIST) throw CannotCreateError(fileName_);
    if (created >= 0) ::close(created);
  }
  // O_NONBLOCK: a FIFO of that name must not hang the open; it is refused below.
  fd_ = ::open(fileName_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw CannotOpenError(fileName_);
  LockAndMap();
}

mTFileLoader::mTFileLoader(int fd, std::string FileName, std::uint64_t MapSize)
    : fileName_(std::move(FileName)), mapSize_(MapSize), fd_(fd), ownsFd_(false) {
  LockAndMap();
}

void mTFileLoader::LockAndMap() {
  struct stat st;
  // A file opened by name whose owner may not write it counts as read-only
  // whoever we are, root included, as the read-only attribute would.
  bool usable = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  if (usable && ownsFd_ && !readOnly_ && (st.st_mode & S_IWUSR) == 0) usable = false;
  if (!usable || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    Close();
    throw CannotOpenError(fileName_);
  }
  try {
    Map(static_cast<std::uint64_t>(st.st_size));
  } catch (...) {
    Close();
    throw;
  }
}

mTFileLoader::~mTFileLoader() { Close(); }

void mTFileLoader::Map(std::uint64_t fileSize) {
  if (mapSize_ == 0) mapSize_ = fileSize;
  if (mapSize_ == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  if (mapSize_ > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      mapSize_ > std::numeric_limits<std::size_t>::max())
    throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
  if (mapSize_ > fileSize) {
    // A read-only mapping cannot grow its file. A writable one reserves the
    // blocks now: a full disk fails here, not later as a fault on a page.
    if (readOnly_ || ::posix_fallocate(fd_, 0, static_cast<off_t>(mapSize_)) != 0)
      throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
  }
  void* view = ::mmap(nullptr, static_cast<std::size_t>(mapSize_), readOnly_ ? PROT_READ : PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
  view_ = static_cast<std::uint8_t*>(view);
  mapped_ = true;
}

void mTFileLoader::Flush() {
  if (!mapped_ || readOnly_) return;
  if (::msync(view_, static_cast<std::size_t>(mapSize_), MS_SYNC) != 0)
    throw mEWriteStorage(storage_msg::kCannotWrite + fileName_, 29);
}

void mTFileLoader::Close() noexcept {
  // Unmap first: the lock must outlive the mapping.
  if (mapped_) ::munmap(view_, static_cast<std::size_t>(mapSize_));
  if (fd_ >= 0) {
    if (ownsFd_) ::close(fd_);
    else ::flock(fd_, LOCK_UN);
  }
  fd_ = -1;
  view_ = nullptr;
  mapped_ = false;
  mapSize_ = 0;
  readOnly_ = false;
}
