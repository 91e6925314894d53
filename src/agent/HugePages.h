// Memory for the row-hash reader's large buffers (frame batches, raw row
// blocks) in 2 MB-aligned mappings marked for transparent huge pages. Each
// page of fresh memory costs a fault on first touch, and on the virtual
// machines agents run on a fault costs 10-25 us of system time: the 6-8 MB a
// reader's pipeline fills took about 1 500 faults and 20-35 ms of CPU, a
// tenth of a 1 M row scan. Backed by huge pages, the same memory takes a
// handful of faults. Where the kernel has no huge page to give (or the
// feature is off) the mapping is filled with ordinary pages as before.
#pragma once

#include <cstddef>
#include <new>

namespace hugepages {

constexpr size_t kPageBytes = 2 * 1024 * 1024;
// Requests from this size up are mapped; smaller ones come from malloc.
constexpr size_t kMappedFrom = 1024 * 1024;

// A mapping of bytes rounded up to whole huge pages, aligned to one; null
// when the mapping fails.
void* map(size_t bytes);
// Releases what map(bytes) answered.
void unmap(void* memory, size_t bytes);

// Owns one mapping.
class Mapping {
public:
    Mapping() = default;
    explicit Mapping(size_t bytes) : memory_(map(bytes)), bytes_(memory_ ? bytes : 0) { }
    ~Mapping() { unmap(memory_, bytes_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    unsigned char* data() const { return static_cast<unsigned char*>(memory_); }

private:
    void* memory_ = nullptr;
    size_t bytes_ = 0;
};

} // namespace hugepages
