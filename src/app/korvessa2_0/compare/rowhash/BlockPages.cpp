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

} // namespace

Pages take(size_t bytes)
{
    const size_t page = pageSize();
    const size_t rounded = (bytes + page - 1) / page * page;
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
