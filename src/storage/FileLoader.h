#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A container's bytes held in memory as one region. From a file, always
// read-only: the file stays open under a shared, non-blocking lock for as
// long as the loader lives, so that readers share it and a save (which takes
// the exclusive lock) fails at once with number 23 instead of waiting, and
// the other way round. The bytes are read into memory of the loader's own
// while the lock is held, so that another process shortening the file (the
// lock is only advisory) cannot pull them away under a reader.
//
// A save never writes through a loader onto a file: it composes the
// container in memory the caller owns (the second constructor) and replaces
// the file whole (storage/AtomicFile.h).
class mTFileLoader {
public:
  // Opens and loads FileName, never creating it (a missing one fails with
  // number 22). MapSize 0 takes the file's present size; a larger one than
  // the file fails with 26, as reading cannot grow a file. Failures throw and
  // leave nothing open.
  explicit mTFileLoader(std::string FileName, std::uint64_t MapSize = 0);
  // MapSize bytes of memory the caller owns (and which must outlive the
  // loader), writable, with no file behind them: a container is composed
  // there before it is written out.
  mTFileLoader(std::uint8_t* memory, std::uint64_t MapSize);
  ~mTFileLoader();
  mTFileLoader(const mTFileLoader&) = delete;
  mTFileLoader& operator=(const mTFileLoader&) = delete;

  const std::string& FileName() const { return fileName_; }
  std::uint64_t MapSize() const { return mapSize_; }
  bool ReadOnly() const { return readOnly_; }
  std::uint8_t* View() const { return view_; }
  bool Mapped() const { return mapped_; }

private:
  // Checks what the descriptor refers to, takes the lock and loads it; on
  // failure everything is released again.
  void Open();
  void LockAndLoad();
  void Load(std::uint64_t fileSize);
  void Close() noexcept;

  std::string fileName_;
  std::uint64_t mapSize_ = 0;
  bool readOnly_ = false;
  std::uint8_t* view_ = nullptr;
  bool mapped_ = false;
  int fd_ = -1;
  std::unique_ptr<std::uint8_t[]> memory_;  // the bytes of a small file
  void* pages_ = nullptr;                    // or of a large one: pages of their own
  std::size_t pagesSize_ = 0;
};
