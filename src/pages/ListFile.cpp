/*
 * Reads a regular file into memory and cuts its bytes into lines. The two steps are independent:
 * ReadFile() reports failure through its result, while SplitLines() works on bytes from anywhere
 * and cannot tell an empty file from a failed read, so Ok has to be tested in between.
 */
#include "pages/ListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace list_file {

std::vector<std::string> SplitLines(std::string_view bytes) {
  if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t brk = bytes.find_first_of("\r\n", start);
    if (brk == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, brk - start));
    start = brk + 1;
    // CR LF counts as one break: "a\r\n\nb" gives "a", "" and "b", the empty entry coming from the
    // second LF.
    if (bytes[brk] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

TReadResult ReadFile(const std::string& path) {
  TReadResult result;
  // Non-blocking, so that a pipe of that name cannot hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.Error = errno;
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.Error = errno;
    ::close(fd);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.NotAFile = true;
    // fstat succeeded and left no errno, so a fitting code is chosen here.
    result.Error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return result;
  }
  // The size is just a hint for the allocation; the loop reads until read() returns 0, even if the
  // file has grown.
  if (st.st_size > 0) result.Bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.Error = errno;
      // A failed read leaves no partial content behind.
      result.Bytes.clear();
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    result.Bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.Ok = true;
  return result;
}

}  // namespace list_file
