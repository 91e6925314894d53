/*
 * Keeps the two installed callbacks in atomics, so installing and calling may happen on different
 * threads; each call loads the pointer once and skips it when null.
 */
#include "app/korvessa2_0/compare/NSortWaiters.h"

#include <atomic>

namespace {

std::atomic<SortWaiterCall> addCall{nullptr};
std::atomic<SortWaiterCall> removeCall{nullptr};

} // namespace

void setSortWaiterCalls(SortWaiterCall add, SortWaiterCall remove)
{
    addCall.store(add);
    removeCall.store(remove);
}

void addSortWaiter()
{
    if (const SortWaiterCall call = addCall.load())
        call();
}

void removeSortWaiter()
{
    if (const SortWaiterCall call = removeCall.load())
        call();
}
