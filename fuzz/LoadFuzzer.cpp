// Arbitrary bytes as a declaration file: loading may refuse them with a
// storage error or a conversion error, and must do nothing else; what loads,
// once saved, loads back to the same declaration; and the storage finds every
// stream where a walk of the whole container finds it, however far its walk
// had come when the name was asked for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vector>

#include "../tests/support/DeclHeld.h"
#include "FuzzFile.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"

namespace {

const char* const kNames[] = {"@PersonNaim", "@PersonDocument", "@PersonAddress", "@HomePhone", "@WorkPhone",
                              "@DeclInquiry", "@Income000", "@Income001", "@Income002", "@Avans"};

// Where each name is found, or the number of the error: first in the order
// the bytes choose, reading a few values after each as a loader would, and
// then after the whole container was walked.
void CompareWithWholeWalk(const std::uint8_t* data, std::size_t size) {
  if (size < mTDocumentStorage::kHeaderSize) return;
  std::vector<std::uint8_t> bytes(data, data + size);
  auto found = [&](bool walkFirst, std::vector<long long>& at) {
    mTFileLoader loader(bytes.data(), bytes.size());
    mTDocumentStorage storage(&loader);
    try {
      storage.OpenStorage();
    } catch (...) {
      return false;
    }
    if (walkFirst) {
      try {
        storage.OpenStream("no stream's name");  // walks to the end or the damage
      } catch (const mEPrivBase&) {
      }
    }
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      const char* name = kNames[(k + size) % std::size(kNames)];
      try {
        storage.OpenStream(name);
        at.push_back(static_cast<long long>(storage.Position()));
      } catch (const mEPrivBase& e) {
        at.push_back(-static_cast<long long>(e.ErrorCode));
        continue;
      }
      for (std::size_t v = 0; v < (k + size) % 4; ++v) try {
          storage.ReadString();
        } catch (...) {
          break;
        }
    }
    return true;
  };
  std::vector<long long> asAsked, afterWalk;
  if (!found(false, asAsked) || !found(true, afterWalk)) return;
  if (asAsked != afterWalk) {
    std::fprintf(stderr, "a stream was found elsewhere than the whole walk finds it\n");
    for (std::size_t k = 0; k < asAsked.size(); ++k)
      std::fprintf(stderr, "%s: %lld against %lld\n", kNames[(k + size) % std::size(kNames)], asAsked[k],
                   afterWalk[k]);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CompareWithWholeWalk(data, size);
  const std::string& file = fuzzfile::Write(data, size);
  TDeclClass d;
  const decl_held::TOutcome first = decl_held::Load(file, d);
  if (first.Error != "loaded") return 0;
  std::string saved;
  try {
    saved = SaveDeclarationToBytes(d);
  } catch (const mEWriteStorage&) {
    return 0;  // a text the file cannot hold again (too long, or a stream's name)
  }
  const std::string& again = fuzzfile::Write(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
  const decl_held::TOutcome second = decl_held::Load(again);
  if (second.Error != "loaded" || second.Held != first.Held) {
    std::fprintf(stderr, "what loaded does not load back the same once saved\nfirst:\n%s\nthen: %s %s\n%s\n",
                 first.Held.c_str(), second.Error.c_str(), second.Words.c_str(), second.Held.c_str());
    std::abort();
  }
  return 0;
}
