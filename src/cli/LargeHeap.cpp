#include "cli/LargeHeap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cli {

void PrepareHeapFor(std::uint64_t fileSize) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  // The entries take about one and a half times the file; below a few
  // megabytes huge pages do not pay.
  constexpr std::uint64_t kWorthIt = 4u << 20;
  constexpr std::size_t kHuge = 2u << 20;
  if (fileSize < kWorthIt) return;
  static bool done = false;
  if (done) return;
  done = true;
  // Room for the entries and what is made from them, and all of it from the
  // heap (not a mapping of its own per large block).
  const int step = static_cast<int>(std::min<std::uint64_t>(fileSize * 4, std::uint64_t{1} << 30));
  mallopt(M_MMAP_THRESHOLD, step);
  mallopt(M_TOP_PAD, step);
  // One block larger than the free space at the top makes the heap grow now,
  // by that step; the new part is what the huge pages are asked for.
  const std::size_t top = mallinfo2().keepcost;
  void* probe = std::malloc(top + 4096);
  if (!probe) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(probe) + kHuge - 1) & ~std::uintptr_t{kHuge - 1};
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~std::uintptr_t{kHuge - 1};
  std::free(probe);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)fileSize;
#endif
}

}  // namespace cli
