#include "agent/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace hugepages {

namespace {

size_t roundUp(size_t bytes)
{
    return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
}

} // namespace

void* map(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    const size_t length = roundUp(bytes);
    // One huge page more than needed, then the unaligned head and tail go back.
    void* raw = mmap(nullptr, length + kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kPageBytes - 1) / kPageBytes * kPageBytes;
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length + kPageBytes;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    void* memory = reinterpret_cast<void*>(aligned);
    madvise(memory, length, MADV_HUGEPAGE); // a kernel without the feature refuses: ordinary pages
    return memory;
}

void unmap(void* memory, size_t bytes)
{
    if (memory)
        munmap(memory, roundUp(bytes));
}

} // namespace hugepages
