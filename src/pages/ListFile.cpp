#include "pages/ListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace list_file {

std::vector<std::string_view> SplitLineViews(std::string_view bytes) {
  if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  std::vector<std::string_view> lines;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  // The next CR and the next LF, each found by one memchr from where the last
  // one was used, so that a line of megabytes is scanned once, at memchr's speed.
  auto next = [end](const char* from, char c) {
    const void* hit = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* cr = next(begin, '\r');
  const char* lf = next(begin, '\n');
  const char* start = begin;
  while (start < end) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* brk = std::min(cr, lf);
    lines.emplace_back(start, static_cast<std::size_t>(brk - start));
    if (brk == end) break;
    start = brk + 1;
    if (*brk == '\r' && start < end && *start == '\n') ++start;
  }
  return lines;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  const std::vector<std::string_view> views = SplitLineViews(bytes);
  return std::vector<std::string>(views.begin(), views.end());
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
