// Arbitrary bytes as a reference list file: reading the file gives its bytes
// back, and the lines are exactly those a second, plain reading of the
// splitting rules gives (CR LF, LF or CR end a line, NUL ends the text, no
// empty line after a final break). Every line converts to the text shown.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFile.h"
#include "model/Codepage.h"
#include "pages/ListFile.h"

namespace {


// The rules read once more, the slow and obvious way.
std::vector<std::string> Expected(std::string_view bytes) {
  std::string text(bytes.substr(0, bytes.find('\0')));
  std::string unified;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      unified += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      unified += text[i];
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : unified) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& file = fuzzfile::Write(data, size);
  const list_file::TReadResult read = list_file::ReadFile(file);
  if (!read.Ok || read.Bytes != bytes) abort();

  const std::vector<std::string> lines = list_file::SplitLines(read.Bytes);
  if (lines != Expected(bytes)) abort();
  for (const std::string& line : lines) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) abort();
    // What the list shows: one character or more for every byte.
    if (codepage::Cp1251ToUtf8(line).size() < line.size()) abort();
  }
  return 0;
}
