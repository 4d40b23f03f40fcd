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

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {
// Files from this size on are read into pages of their own, in steps of a huge page.
constexpr std::size_t kOwnPagesFrom = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

namespace {

bool SizeFits(std::uint64_t size) {
  return size <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         size <= std::numeric_limits<std::size_t>::max() / 2;
}

}  // namespace

mTFileLoader::mTFileLoader(std::string FileName, std::uint64_t MapSize)
    : fileName_(std::move(FileName)), mapSize_(MapSize), readOnly_(true) {
  Open();
  LockAndLoad();
}

void mTFileLoader::Open() {
  // O_NONBLOCK: a FIFO of that name must not hang the open; it is refused below.
  fd_ = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ >= 0) return;
  const int err = errno;
  struct stat st;
  if (err == ENOENT) throw NotFoundError(fileName_);
  if (err == EISDIR || (::stat(fileName_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) throw FolderError(fileName_);
  throw CannotOpenError(fileName_);
}

mTFileLoader::mTFileLoader(std::uint8_t* memory, std::uint64_t MapSize) : mapSize_(MapSize) {
  if (mapSize_ == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  view_ = memory;
  mapped_ = true;
}

void mTFileLoader::LockAndLoad() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    Close();
    throw CannotOpenError(fileName_);
  }
  if (S_ISDIR(st.st_mode)) {
    Close();
    throw FolderError(fileName_);
  }
  if (!S_ISREG(st.st_mode)) {
    Close();
    throw CannotOpenError(fileName_);
  }
  // Readers share the file; a save has it alone.
  if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    Close();
    if (busy) throw BusyError(fileName_);
    throw CannotOpenError(fileName_);
  }
  try {
    // The size is taken again under the lock.
    if (::fstat(fd_, &st) != 0) throw CannotOpenError(fileName_);
    Load(static_cast<std::uint64_t>(st.st_size));
  } catch (...) {
    Close();
    throw;
  }
}

mTFileLoader::~mTFileLoader() { Close(); }

void mTFileLoader::Load(std::uint64_t fileSize) {
  if (mapSize_ == 0) mapSize_ = fileSize;
  if (mapSize_ == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  if (!SizeFits(mapSize_)) throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
  // Reading cannot grow a file.
  if (mapSize_ > fileSize) throw mEMemoryAllocate(storage_msg::kNoMapping, 26);
  const auto size = static_cast<std::size_t>(mapSize_);
  std::uint8_t* into = nullptr;
  if (size >= kOwnPagesFrom) {
    // A large file goes into pages of its own that the system may back with
    // huge pages: touching fresh memory a page of 4 KB at a time is most of
    // what reading it would cost.
    const std::size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
    ::madvise(p, whole, MADV_HUGEPAGE);
    pages_ = p;
    pagesSize_ = whole;
    into = static_cast<std::uint8_t*>(p);
  } else {
    try {
      memory_.reset(new std::uint8_t[size]);  // every byte is read over below
    } catch (const std::bad_alloc&) {
      throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
    }
    into = memory_.get();
  }
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd_, into + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw mEMemoryAllocate(storage_msg::kNoMapping, 27);
    if (n == 0) break;  // shortened by someone else since it was measured
    got += static_cast<std::size_t>(n);
  }
  // The container is what there was to read: a file cut short meanwhile
  // reads as the shorter file it now is, and its own bounds still hold.
  if (got == 0) throw mEMemoryAllocate(storage_msg::kZeroLength, 25);
  mapSize_ = got;
  view_ = into;
  mapped_ = true;
  // Past the bytes read is nobody's: the sanitizers say so, as for the heap.
  if (pages_) ASAN_POISON_MEMORY_REGION(into + got, pagesSize_ - got);
}

void mTFileLoader::Close() noexcept {
  memory_.reset();
  if (pages_) {
    ASAN_UNPOISON_MEMORY_REGION(pages_, pagesSize_);
    ::munmap(pages_, pagesSize_);
  }
  pages_ = nullptr;
  pagesSize_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  view_ = nullptr;
  mapped_ = false;
  mapSize_ = 0;
  readOnly_ = false;
}
