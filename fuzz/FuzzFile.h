#pragma once
// The one file a fuzz target hands its bytes through, for code that reads files.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzzfile {

inline std::string& Path() {
  static std::string path;
  return path;
}

inline void Remove() { ::unlink(Path().c_str()); }

// A temporary file of this process, removed at exit. Memory-backed when there is
// such a folder: a disk makes each run ten times slower.
inline const std::string& FilePath() {
  std::string& path = Path();
  if (path.empty()) {
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) folder = "/dev/shm";
    std::string pattern = (folder / "tavelia-fuzz-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) abort();
    ::close(fd);
    path = pattern;
    std::atexit(Remove);
  }
  return path;
}

// Replaces the file's content with the bytes and returns its path.
inline const std::string& Write(const std::uint8_t* data, std::size_t size) {
  const std::string& file = FilePath();
  int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) abort();
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return file;
}

}  // namespace fuzzfile
