#pragma once
#include <cstdint>
#include <string>

// A file mapped into memory as one region. The file stays open, under an
// exclusive non-blocking lock, for as long as it is mapped: a second loader on
// the same file fails with number 21 instead of waiting.
class mTFileLoader {
public:
  // Opens (creating a missing file empty) and maps FileName. MapSize 0 maps
  // the file's present size; a read/write mapping larger than the file
  // extends it, the new bytes zero. Failures throw and leave nothing open.
  mTFileLoader(std::string FileName, std::uint64_t MapSize, bool ReadOnly);
  // Maps, read/write, a file the caller opened itself (the temporary of a
  // save); the descriptor stays the caller's. FileName only names it in
  // messages.
  mTFileLoader(int fd, std::string FileName, std::uint64_t MapSize);
  ~mTFileLoader();
  mTFileLoader(const mTFileLoader&) = delete;
  mTFileLoader& operator=(const mTFileLoader&) = delete;

  const std::string& FileName() const { return fileName_; }
  std::uint64_t MapSize() const { return mapSize_; }
  bool ReadOnly() const { return readOnly_; }
  std::uint8_t* View() const { return view_; }
  bool Mapped() const { return mapped_; }

  // Writes the mapped bytes to the disk now and reports a failure
  // (mEWriteStorage 29) instead of losing it in the unmapping.
  void Flush();

private:
  // Checks what the descriptor refers to, takes the exclusive lock and maps
  // it; on failure everything is released again.
  void LockAndMap();
  void Map(std::uint64_t fileSize);
  void Close() noexcept;

  std::string fileName_;
  std::uint64_t mapSize_ = 0;
  bool readOnly_ = false;
  std::uint8_t* view_ = nullptr;
  bool mapped_ = false;
  int fd_ = -1;
  bool ownsFd_ = true;
};
