#pragma once
#include <cstdint>

namespace cli {

// The tool runs once per declaration, and every page of memory it touches is
// a fresh one that the system must clear first: for a file of tens of
// thousands of incomes that is megabytes of entries, page by page. Before
// such a file is read, the heap is made to grow in one large step that the
// system backs with huge pages where it can. Smaller files are left alone:
// a huge page costs more than the few small pages they need.
void PrepareHeapFor(std::uint64_t fileSize);

}  // namespace cli
