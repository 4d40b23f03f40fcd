#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// Files the help tests read: the committed help file and its sources, and
// a small help file of two topics without contents, made with chmcmd from
// data/small/, and a hostile one.
namespace help_test {

inline const std::string kHelpFile = TAVELIA_HELP_FILE;
inline const std::string kHelpSources = TAVELIA_HELP_SOURCES;
inline const std::string kSmallFile = std::string(TAVELIA_HELP_TEST_DATA) + "/small.chm";
// A topic asking for what lies outside the file, made by data/hostile/make-hostile.
inline const std::string kHostileFile = std::string(TAVELIA_HELP_TEST_DATA) + "/hostile.chm";

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace help_test
