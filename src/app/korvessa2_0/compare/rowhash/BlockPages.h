#pragma once
// Page-aligned memory for row-hash blocks. Blocks are large and come and go
// at the rate of the agent's replies, so freed mappings are kept in a small
// bounded list and handed out again to a block of about the same size: a
// steady stream makes no system call and takes no page fault per block. A
// block that fits no kept mapping resizes one (mremap), so the kept mappings
// never outnumber the blocks that were in flight at once.
// Failure to map throws std::bad_alloc.
#include <cstddef>

namespace BlockPages {

struct Pages {
    char* data = nullptr;
    size_t capacity = 0; // mapped bytes, a multiple of the page size
};

// At least `bytes` bytes (bytes > 0), page-aligned and writable.
Pages take(size_t bytes);
// Gives a mapping from take back: kept for reuse while the list has room,
// unmapped otherwise.
void give(const Pages& pages);
// Unmaps every kept mapping (tests and the benchmark use it to start clean).
void trim();
// How many mappings are kept for reuse.
size_t kept();

} // namespace BlockPages
