#pragma once
#include <string>
#include <system_error>
#include <string_view>

// The one way this program replaces a file: the new bytes go into a temporary
// file in the target's folder, which is flushed to disk and then renamed over
// the target. Until Commit succeeds the previous file is untouched; a
// TAtomicFile destroyed without Commit removes its temporary.
// Failures throw std::system_error carrying the operating system's reason.
class TAtomicFile {
public:
  explicit TAtomicFile(std::string target);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& Target() const { return target_; }
  const std::string& TempPath() const { return temp_; }

  // Writes all bytes at the current offset (a short write, e.g. a full disk, throws).
  void Write(std::string_view bytes);
  // Flushes, closes and renames over the target, then flushes the folder.
  void Commit();

private:
  void Discard() noexcept;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// Replaces target with exactly these bytes through a TAtomicFile.
void WriteFileAtomically(const std::string& target, std::string_view bytes);

// The reason of a failed write, in words the user reads (Russian, UTF-8).
std::string WriteFailureReason(const std::system_error& e);
