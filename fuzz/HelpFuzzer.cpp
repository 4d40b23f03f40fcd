// Arbitrary bytes as a compiled help file, read by the help reader exactly as
// the help window reads one: chmlib in the reader's child process, its
// objects sent back and taken apart here, the system record and the contents
// page parsed. A file is refused or read; a read one must hold what it says.
// The same bytes also go straight to the two parsers, so that the seeds of a
// contents page and a system record reach them without a file around them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "help/ChmFile.h"
#include "help/Sitemap.h"

namespace {

void Walk(const std::vector<help::TContentsEntry>& entries, int depth) {
  if (!entries.empty() && depth > help::kMaxContentsDepth) std::abort();
  for (const help::TContentsEntry& e : entries) {
    if (help::NormalChmPath(e.Local).empty()) std::abort();
    Walk(e.Children, depth + 1);
  }
}

void ParseAlone(std::string_view bytes) {
  Walk(help::ParseSitemap(bytes), 1);
  const help::TChmSystem system = help::ParseChmSystem(bytes);
  if (system.Title.size() > bytes.size() || system.DefaultTopic.size() > bytes.size() ||
      system.ContentsFile.size() > bytes.size())
    std::abort();
  if (help::NormalChmPath(bytes).front() != '/') std::abort();
}

// The bytes as a file that the reader opens by name, in memory; the reading
// child inherits it and opens /proc/self/fd/N of its own.
void ReadAsFile(std::string_view bytes) {
  const int fd = ::memfd_create("help.chm", 0);
  if (fd < 0) std::abort();
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  help::TChmError error = help::TChmError::None;
  const auto file = help::TChmFile::Open("/proc/self/fd/" + std::to_string(fd), &error);
  ::close(fd);

  if (!file) {
    if (error == help::TChmError::None) std::abort();  // refused, so it says why
    return;
  }
  if (error != help::TChmError::None) std::abort();
  // Every path it lists is found, and holds no more than the file's size can
  // explain (an object may be compressed, but not beyond the reader's bound).
  for (const std::string& path : file->Paths()) {
    if (path.empty() || path.front() != '/') std::abort();
    const std::string* object = file->Find(path);
    if (object == nullptr || object->size() > (std::size_t{64} << 20)) std::abort();
  }
  for (const std::string* named : {&file->DefaultTopic(), &file->ContentsFile()})
    if (!named->empty() && named->front() != '/') std::abort();
  // The contents page, found as the help window finds it.
  if (const std::string* hhc = file->Find(file->ContentsFile())) Walk(help::ParseSitemap(*hhc), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ParseAlone(bytes);
  ReadAsFile(bytes);
  return 0;
}
