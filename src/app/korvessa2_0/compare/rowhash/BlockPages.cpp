#include "app/korvessa2_0/compare/rowhash/BlockPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>

namespace BlockPages {
namespace {

// Two streams of a pair, two queues each when the server sorts, and the
// blocks in flight between them: a few dozen mappings cover a steady state.
constexpr size_t kMaxKept = 48;
// Bigger mappings are never kept: they are rare and would pin much memory.
constexpr size_t kMaxKeptBytes = size_t(64) << 20;

size_t pageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

struct FreeList {
    std::mutex lock; // taken once per block, never per row
    Pages pages[kMaxKept];
    size_t count = 0;
};

FreeList& freeList()
{
    static FreeList* list = new FreeList; // outlives blocks freed at exit
    return *list;
}

// A kept mapping fits when it is big enough and wastes at most a quarter.
bool fits(size_t capacity, size_t rounded)
{
    return capacity >= rounded && capacity - rounded <= rounded / 4;
}

// The kept mapping nearest in size to rounded, taken off the list; none when
// the list is empty.
Pages takeNearest(FreeList& list, size_t rounded)
{
    if (list.count == 0)
        return Pages{};
    size_t nearest = 0;
    size_t nearestDistance = size_t(-1);
    for (size_t i = 0; i < list.count; ++i) {
        const size_t capacity = list.pages[i].capacity;
        const size_t distance = capacity > rounded ? capacity - rounded : rounded - capacity;
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    const Pages found = list.pages[nearest];
    list.pages[nearest] = list.pages[--list.count];
    return found;
}

} // namespace

Pages take(size_t bytes)
{
    const size_t page = pageSize();
    const size_t rounded = (bytes + page - 1) / page * page;
    Pages other;
    {
        FreeList& list = freeList();
        std::lock_guard<std::mutex> held(list.lock);
        for (size_t i = list.count; i-- > 0;) {
            if (fits(list.pages[i].capacity, rounded)) {
                Pages found = list.pages[i];
                list.pages[i] = list.pages[--list.count];
                return found;
            }
        }
        other = takeNearest(list, rounded);
    }
    // Blocks vary in size: a kept mapping that does not fit is resized rather
    // than left kept beside a new one, so the kept memory follows the blocks
    // in flight instead of collecting one mapping per size ever seen.
    if (other.data) {
        void* resized = mremap(other.data, other.capacity, rounded, MREMAP_MAYMOVE);
        if (resized != MAP_FAILED)
            return Pages{static_cast<char*>(resized), rounded};
        munmap(other.data, other.capacity);
    }
    void* mapped = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return Pages{static_cast<char*>(mapped), rounded};
}

void give(const Pages& pages)
{
    if (!pages.data)
        return;
    if (pages.capacity <= kMaxKeptBytes) {
        FreeList& list = freeList();
        std::lock_guard<std::mutex> held(list.lock);
        if (list.count < kMaxKept) {
            list.pages[list.count++] = pages;
            return;
        }
    }
    munmap(pages.data, pages.capacity);
}

void trim()
{
    FreeList& list = freeList();
    std::lock_guard<std::mutex> held(list.lock);
    while (list.count > 0) {
        const Pages& pages = list.pages[--list.count];
        munmap(pages.data, pages.capacity);
    }
}

size_t kept()
{
    FreeList& list = freeList();
    std::lock_guard<std::mutex> held(list.lock);
    return list.count;
}

} // namespace BlockPages
