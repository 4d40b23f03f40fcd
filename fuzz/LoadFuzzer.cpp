// Arbitrary bytes as a declaration file: loading may refuse them with a
// storage error or a conversion error, and must do nothing else; and the
// one-pass way of reading a file gives exactly what the search by name gives.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/LoadWays.h"
#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = fuzzfile::Write(data, size);
  const load_ways::TBoth both = load_ways::BothWays(file);
  if (!both.Same()) {
    std::fprintf(stderr, "the two ways of loading differ\nin file order:\n%s\nby name:\n%s\n", both.InFileOrder.c_str(),
                 both.ByName.c_str());
    std::abort();
  }
  return 0;
}
