/*
 * Keeps the compare functions by name, and one SortState for each defined sort keyed by its
 * definition's address. It also counts the megabytes handed out, so that an optional limit from
 * the environment can refuse new sorts. define checks the named function, drops a stale state,
 * checks the size and the limit, allocates the block and registers the state. remove takes a state
 * out.
 */
#include "bigsort/SortRegistry.h"

#include <cstdlib>
#include <string>

namespace bigsort {

namespace {

const uint64_t BYTES_PER_MEGABYTE = 1048576;

// The optional limit over all defined sorts, in megabytes; 0 for none.
uint64_t memoryLimitMegabytes()
{
    const char* text = getenv("BIGSORT_MEMORY_LIMIT_MB");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    unsigned long long value = strtoull(text, &end, 10);
    // The value must be whole decimal digits. "512" gives 512, while "512MB" gives 0, meaning no
    // limit. It is read again on every define.
    return end && *end == '\0' ? value : 0;
}

void report(BigSortDefinition* definition, int code, const std::string& text)
{
    // The definition must not be null; the entry points check for that first.
    if (definition->error)
        definition->error(definition, code, text.c_str());
}

} // namespace

SortRegistry& SortRegistry::instance()
{
    static SortRegistry registry;
    return registry;
}

void SortRegistry::declare(const std::string& name, BigSortCompareFunction compare, void* slot)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A later declaration under the same name replaces the earlier one. Sorts already defined keep
    // the function they were given.
    declared_[name] = Declared{compare, slot};
}

bool SortRegistry::define(const std::string& name, BigSortDefinition* definition)
{
    std::unique_lock<std::mutex> guard(lock_);
    auto found = declared_.find(name);
    if (found == declared_.end() || !found->second.compare) {
        // The lock is released before the error callback runs. A callback that enters the library
        // again would otherwise block on this non-recursive mutex.
        guard.unlock();
        report(definition, ERROR_GENERAL, "no compare function is declared as " + name);
        return false;
    }
    // A definition at an address still in the table is a new sort: the old
    // state was left behind (its sort was never cleaned up) and goes now.
    auto stale = sorts_.find(definition);
    if (stale != sorts_.end()) {
        definedMegabytes_ -= static_cast<uint64_t>(stale->second->megabytes());
        sorts_.erase(stale);
    }
    // The stale state is already gone at this point, so a refused definition leaves no state at
    // its address.
    if (definition->memoryMegabytes <= 0 ||
        static_cast<uint64_t>(definition->memoryMegabytes) * BYTES_PER_MEGABYTE < SortState::MINIMUM_MEMORY) {
        guard.unlock();
        report(definition, ERROR_GENERAL, "the sort memory must be at least 1 megabyte");
        return false;
    }
    uint64_t megabytes = static_cast<uint64_t>(definition->memoryMegabytes);
    uint64_t limit = memoryLimitMegabytes();
    char* memory = nullptr;
    // Example: a limit of 1024, 900 already defined and 200 requested makes 1100, which is over
    // the limit. No block is allocated, and the same memory error as a failed malloc is reported.
    if (limit == 0 || definedMegabytes_ + megabytes <= limit)
        memory = static_cast<char*>(malloc(static_cast<size_t>(megabytes * BYTES_PER_MEGABYTE)));
    if (!memory) {
        guard.unlock();
        report(definition, ERROR_MEMORY,
               "cannot have " + std::to_string(megabytes) + " megabytes of sort memory within the process rss space");
        return false;
    }
    // The state takes ownership of the block and frees it when destroyed.
    sorts_[definition].reset(new SortState(definition, found->second.compare, found->second.slot, memory,
                                           static_cast<size_t>(megabytes * BYTES_PER_MEGABYTE)));
    // The total rises only after the state is stored, so a refused define leaves it unchanged.
    definedMegabytes_ += megabytes;
    return true;
}

SortState* SortRegistry::find(BigSortDefinition* definition)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto found = sorts_.find(definition);
    return found == sorts_.end() ? nullptr : found->second.get();
}

void SortRegistry::remove(BigSortDefinition* definition)
{
    std::unique_ptr<SortState> gone;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = sorts_.find(definition);
        if (found == sorts_.end())
            return;
        definedMegabytes_ -= static_cast<uint64_t>(found->second->megabytes());
        // Moving the state out of the map lets other calls look up their sorts while this one's
        // destructor runs.
        gone = std::move(found->second);
        sorts_.erase(found);
    }
    // Files are removed and memory freed outside the lock.
}

} // namespace bigsort
