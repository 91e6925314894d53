#pragma once
// The library's tables: the compare functions declared by name, and the state
// of every defined sort keyed by the address of its definition. The lock is
// taken once per entry-point call to find or change an entry, never per
// record; a state found is used by the one call that works on its sort.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "bigsort/BigSortApi.h"
#include "bigsort/SortState.h"

namespace bigsort {

class SortRegistry {
public:
    static SortRegistry& instance();

    void declare(const std::string& name, BigSortCompareFunction compare, void* slot);
    // Starts the sort of the definition with the named compare function,
    // replacing a stale state at the same address. False after reporting the
    // reason through the definition's error callback.
    bool define(const std::string& name, BigSortDefinition* definition);
    SortState* find(BigSortDefinition* definition);
    // Removes the state (and with it its spill files); harmless when unknown.
    void remove(BigSortDefinition* definition);

private:
    struct Declared {
        BigSortCompareFunction compare;
        void* slot;
    };

    std::mutex lock_;
    std::map<std::string, Declared> declared_;
    std::unordered_map<BigSortDefinition*, std::unique_ptr<SortState>> sorts_;
    uint64_t definedMegabytes_ = 0; // over every state in sorts_
};

} // namespace bigsort
