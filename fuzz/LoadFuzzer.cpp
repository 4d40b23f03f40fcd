// Arbitrary bytes as a declaration file: loading may refuse them with a
// storage error or a conversion error, and must do nothing else.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFile.h"
#include "model/ConvertError.h"
#include "model/DeclClass.h"
#include "storage/StorageErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = fuzzfile::Write(data, size);
  try {
    TDeclClass decl;
    decl.LoadFromFile(file);
  } catch (const mEPrivBase&) {
  } catch (const EConvertError&) {
  }
  return 0;
}
