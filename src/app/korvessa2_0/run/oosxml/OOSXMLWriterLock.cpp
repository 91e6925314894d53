#include "app/korvessa2_0/run/oosxml/OOSXMLWriterLock.h"

#include <cassert>
#include <set>

#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"

namespace {

// The pair runs being written. Invariant: a run id is in the set exactly while
// one OOSXMLWriterLock of it exists; the mutex guards the set and the
// condition wakes the waiters when one leaves it.
struct Writers {
    RWMutexLock mutex;
    RWCondition released{mutex};
    std::set<RunID> writing;
};

Writers& writers()
{
    static Writers* all = new Writers(); // never destroyed: writers may end during exit
    return *all;
}

} // namespace

OOSXMLWriterLock::OOSXMLWriterLock(const RunID& pairRun) : pairRun_(pairRun)
{
    Writers& w = writers();
    RWMutexLock::LockGuard guard(w.mutex);
    while (w.writing.count(pairRun_) != 0)
        w.released.wait();
    w.writing.insert(pairRun_);
}

OOSXMLWriterLock::~OOSXMLWriterLock()
{
    Writers& w = writers();
    RWMutexLock::LockGuard guard(w.mutex);
    const size_t removed = w.writing.erase(pairRun_);
    assert(removed == 1);
    (void)removed;
    w.released.signalAll();
}
