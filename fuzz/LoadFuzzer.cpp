// Arbitrary bytes as a declaration file: loading may refuse them with a
// storage error or a conversion error, and must do nothing else.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/ConvertError.h"
#include "model/DeclClass.h"
#include "storage/StorageErrors.h"

namespace {

std::string path;

void RemoveFile() { ::unlink(path.c_str()); }

const std::string& FilePath() {
  if (path.empty()) {
    // Memory-backed when there is such a folder: a disk makes each run ten times slower.
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) folder = "/dev/shm";
    std::string pattern = (folder / "tavelia-fuzz-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) abort();
    ::close(fd);
    path = pattern;
    std::atexit(RemoveFile);
  }
  return path;
}

void WriteAll(const std::string& file, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) abort();
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = FilePath();
  WriteAll(file, data, size);
  try {
    TDeclClass decl;
    decl.LoadFromFile(file);
  } catch (const mEPrivBase&) {
  } catch (const EConvertError&) {
  }
  return 0;
}
