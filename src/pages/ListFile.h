#pragma once
#include <string>
#include <string_view>
#include <vector>

// The reference list files beside the program: plain Windows-1251 text, one
// entry a line. Plain C++ so that the fuzz build, which has no Qt, runs it.
namespace list_file {

// The lines of a list file's bytes. A line ends at CR LF, at a lone LF or at a
// lone CR; a NUL byte ends the text; a last line without a break counts, and
// a break at the very end adds no empty line. Empty lines stay as empty
// entries; nothing is trimmed or sorted.
std::vector<std::string> SplitLines(std::string_view bytes);
// The same lines as views into `bytes`, without a copy of each.
std::vector<std::string_view> SplitLineViews(std::string_view bytes);

// The whole content of a regular file. Anything else of that name (a
// folder, a pipe, a device) is refused without waiting on it.
struct TReadResult {
  bool Ok = false;
  std::string Bytes;
  int Error = 0;           // errno of the failing call when not Ok
  bool NotAFile = false;   // the name is there but is no regular file
};
TReadResult ReadFile(const std::string& path);

}  // namespace list_file
