#pragma once
#include <string>
#include <string_view>
#include <vector>

// The table of contents of a help file: an HTML page of nested lists whose
// items are <object type="text/sitemap"> with <param name="Name"> and
// <param name="Local">. No Qt.
namespace help {

struct TContentsEntry {
  std::string Name;   // as written, entities decoded
  std::string Local;  // the topic it opens, relative to the file's root; may be empty
  std::vector<TContentsEntry> Children;
};

// Reads what it can: unknown tags are skipped, an unclosed list ends with
// the text, lists nested deeper than kMaxContentsDepth stay at that depth.
std::vector<TContentsEntry> ParseSitemap(std::string_view html);
inline constexpr int kMaxContentsDepth = 32;

}  // namespace help
