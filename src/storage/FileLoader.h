#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file held in memory as one region. The file stays open, under a
// non-blocking lock, for as long as the loader lives: readers share the file
// (a shared lock), a read/write loader has it alone (an exclusive one), and a
// loader that meets the other kind of lock fails at once with number 23
// instead of waiting.
//
// Read-only, the file's bytes are read into memory of the loader's own while
// the lock is held, so that another process shortening the file (the lock is
// only advisory) cannot pull the bytes away under a reader. Read/write, the
// file is mapped, and what is written to the view reaches the file.
class mTFileLoader {
public:
  // Opens and loads FileName. A read-only loader never creates a file (a
  // missing one fails with number 22); a read/write one creates a missing
  // file empty. MapSize 0 takes
  // the file's present size; a read/write mapping larger than the file
  // extends it, the new bytes zero. Failures throw and leave nothing open.
  mTFileLoader(std::string FileName, std::uint64_t MapSize, bool ReadOnly);
  // Read-only, opened, locked and measured as above (the same failures), but
  // the bytes are left where they are: a reader takes them in pieces with
  // ReadAt, or ReadAll reads them all and makes the loader what the
  // constructor above would have made.
  struct TUnread {};
  mTFileLoader(std::string FileName, TUnread);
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

  // An unread loader: up to n bytes of the file from offset (not beyond the
  // size it had when opened); how many, 0 at that end; -1 on a failed read.
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t n) const;
  // The size of an unread loader's file as it was opened.
  std::uint64_t FileSize() const { return mapSize_; }
  // Reads an unread loader's bytes; the failures of the constructor's read.
  void ReadAll();

  // Writes the mapped bytes to the disk now and reports a failure
  // (mEWriteStorage 29) instead of losing it in the unmapping.
  void Flush();

private:
  // Checks what the descriptor refers to, takes the lock and
  // loads or maps it; on failure everything is released again.
  void Open();
  void LockAndLoad(bool read);
  void Measure(std::uint64_t fileSize);
  void Load(std::uint64_t fileSize);
  void Map(std::uint64_t fileSize);
  void Close() noexcept;

  std::string fileName_;
  std::uint64_t mapSize_ = 0;
  bool readOnly_ = false;
  std::uint8_t* view_ = nullptr;
  bool mapped_ = false;
  int fd_ = -1;
  bool ownsFd_ = true;
  std::unique_ptr<std::uint8_t[]> memory_;  // the bytes when not mapped
  bool external_ = false;                   // the bytes are the caller's
  bool unread_ = false;                     // opened with TUnread, ReadAll not yet done
};
