#include "storage/FileLoader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <new>

#include "storage/StorageErrors.h"

namespace {

bool SizeFits(std::uint64_t size) {
  return size <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         size <= std::numeric_limits<std::size_t>::max() / 2;
}

}  // namespace

mTFileLoader::mTFileLoader(std::string FileName, std::uint64_t MapSize, bool ReadOnly)
    : fileName_(std::move(FileName)), mapSize_(MapSize), readOnly_(ReadOnly) {
  Open();
  LockAndLoad(true);
}

mTFileLoader::mTFileLoader(std::string FileName, TUnread) : fileName_(std::move(FileName)), readOnly_(true) {
  Open();
  LockAndLoad(false);
  unread_ = true;
}

void mTFileLoader::Open() {
  // Reading never creates: a mistyped name must not leave an empty file behind.
  if (!readOnly_) {
    struct stat st;
    if (::stat(fileName_.c_str(), &st) != 0 && errno == ENOENT) {
      int created = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (created < 0 && errno != EEXIST) throw CannotCreateError(fileName_);
      if (created >= 0) ::close(created);
    }
  }
  // O_NONBLOCK: a FIFO of that name must not hang the open; it is refused below.
  fd_ = ::open(fileName_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ >= 0) return;
  const int err = errno;
  struct stat st;
  if (err == ENOENT) throw NotFoundError(fileName_);
  if (err == EISDIR || (::stat(fileName_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) throw FolderError(fileName_);
  throw CannotOpenError(fileName_);
}

mTFileLoader::mTFileLoader(std::uint8_t* memory, std::uint64_t MapSize) : mapSize_(MapSize), ownsFd_(false) {
  if (mapSize_ == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  view_ = memory;
  mapped_ = true;
  external_ = true;
}

void mTFileLoader::LockAndLoad(bool read) {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    Close();
    throw CannotOpenError(fileName_);
  }
  if (S_ISDIR(st.st_mode)) {
    Close();
    throw FolderError(fileName_);
  }
  // A file opened by name whose owner may not write it counts as read-only
  // whoever we are, root included, as the read-only attribute would.
  bool usable = S_ISREG(st.st_mode);
  if (usable && ownsFd_ && !readOnly_ && (st.st_mode & S_IWUSR) == 0) usable = false;
  if (!usable) {
    Close();
    throw CannotOpenError(fileName_);
  }
  // Readers share the file; a writer has it alone.
  if (::flock(fd_, (readOnly_ ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    Close();
    if (busy) throw BusyError(fileName_);
    throw CannotOpenError(fileName_);
  }
  try {
    // The size is taken again under the lock.
    if (::fstat(fd_, &st) != 0) throw CannotOpenError(fileName_);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (!read) Measure(size);
    else if (readOnly_) Load(size);
    else Map(size);
  } catch (...) {
    Close();
    throw;
  }
}

mTFileLoader::~mTFileLoader() { Close(); }

void mTFileLoader::Measure(std::uint64_t fileSize) {
  if (mapSize_ == 0) mapSize_ = fileSize;
  if (mapSize_ == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  if (!SizeFits(mapSize_)) throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
  // Reading cannot grow a file.
  if (mapSize_ > fileSize) throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
}

std::ptrdiff_t mTFileLoader::ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t n) const {
  if (!unread_ || offset >= mapSize_) return 0;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, mapSize_ - offset));
  for (;;) {
    const ssize_t got = ::pread(fd_, to, n, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

void mTFileLoader::ReadAll() {
  if (!unread_) return;
  unread_ = false;
  try {
    Load(mapSize_);
  } catch (...) {
    Close();
    throw;
  }
}

void mTFileLoader::Load(std::uint64_t fileSize) {
  Measure(fileSize);
  const auto size = static_cast<std::size_t>(mapSize_);
  try {
    memory_.reset(new std::uint8_t[size]);  // every byte is read over below
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
  }
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd_, memory_.get() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
    if (n == 0) break;  // shortened by someone else since it was measured
    got += static_cast<std::size_t>(n);
  }
  // The container is what there was to read: a file cut short meanwhile
  // reads as the shorter file it now is, and its own bounds still hold.
  if (got == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  mapSize_ = got;
  view_ = memory_.get();
  mapped_ = true;
}

void mTFileLoader::Map(std::uint64_t fileSize) {
  if (mapSize_ == 0) mapSize_ = fileSize;
  if (mapSize_ == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  if (!SizeFits(mapSize_)) throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
  if (mapSize_ > fileSize) {
    // Reserve the blocks now: a full disk fails here, not later as a fault on a page.
    const int err = ::posix_fallocate(fd_, 0, static_cast<off_t>(mapSize_));
    if (err != 0) {
      if (IsNoRoom(err)) throw WriteError(fileName_, err);
      throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
    }
  }
  void* view = ::mmap(nullptr, static_cast<std::size_t>(mapSize_), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
  view_ = static_cast<std::uint8_t*>(view);
  mapped_ = true;
}

void mTFileLoader::Flush() {
  if (!mapped_ || readOnly_ || memory_ || external_) return;
  if (::msync(view_, static_cast<std::size_t>(mapSize_), MS_SYNC) != 0)
    throw mEWriteStorage(storage_msg::kCannotWrite + fileName_, 29);
}

void mTFileLoader::Close() noexcept {
  // Unmap first: the lock must outlive the mapping.
  if (mapped_ && !memory_ && !external_) ::munmap(view_, static_cast<std::size_t>(mapSize_));
  memory_.reset();
  if (fd_ >= 0) {
    if (ownsFd_) ::close(fd_);
    else ::flock(fd_, LOCK_UN);
  }
  fd_ = -1;
  view_ = nullptr;
  mapped_ = false;
  mapSize_ = 0;
  readOnly_ = false;
  unread_ = false;
}
