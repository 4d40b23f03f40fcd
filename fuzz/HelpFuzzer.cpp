// Arbitrary bytes as the contents page and as the system record of a help
// file: the parsers read what they can and must do nothing else. (chmlib
// itself runs in a child process of the reader and is tested there.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Walk(help::ParseSitemap(bytes), 1);
  const help::TChmSystem system = help::ParseChmSystem(bytes);
  if (system.Title.size() > size || system.DefaultTopic.size() > size || system.ContentsFile.size() > size)
    std::abort();
  if (help::NormalChmPath(bytes).front() != '/') std::abort();
  return 0;
}
