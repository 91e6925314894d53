/*
 * Keeps owned objects in a fixed array of slots and hands out 64-bit handles built from a slot
 * number and random bits, with a stack of free slot numbers that makes insert and release cheap.
 * insert pops a slot and stamps the object with a rising key, its handle and an access time.
 * lookup and take accept a handle only when it equals the one stored on the object in that slot,
 * so a stale or made-up handle for a reused slot resolves to nothing. remove is take followed by
 * delete.
 */
#include "app/korvessa2_0/core/handles/HandleMgrImp.h"

#include <cassert>
#include <sys/random.h>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"

HandleMgrImp::HandleMgrImp(int32_t size, const std::string& name, SecondsClock clock)
    : table_(size > 0 ? static_cast<size_t>(size) : 0, nullptr), name_(name), clock_(std::move(clock))
{
    if (size > kMaxHandleTableSize)
        throw KorvessaException(KorvessaException::formatted, "%s: a handle table holds at most %d entries, not %d",
                                name_.c_str(), kMaxHandleTableSize, size);
    if (!clock_)
        clock_ = systemSeconds;
    freeSlots_.reserve(table_.size());
    // Slots are pushed from 0 upward, so with size 3 the first insert takes slot 2, then 1, then
    // 0.
    for (int32_t s = 0; s < size; ++s)
        freeSlots_.push_back(s);
}

HandleMgrImp::~HandleMgrImp()
{
    for (HandleObj*& obj : table_) {
        delete obj;
        obj = nullptr;
    }
}

uint32_t HandleMgrImp::nextKey()
{
    // Example: if the clock gives 100, 100, 99, the keys are 100, 101, 102; keyIssued_ lets the
    // very first key take any value, 0 included.
    uint32_t key = static_cast<uint32_t>(clock_());
    if (keyIssued_ && key <= lastKey_)
        key = lastKey_ + 1;
    lastKey_ = key;
    keyIssued_ = true;
    return key;
}

namespace {

// 48 bits from the kernel's random source (getrandom, which blocks only until
// the pool is first seeded at boot).
uint64_t randomBits()
{
    uint64_t bits = 0;
    // Retries until getrandom fills all eight bytes; the shift keeps the top kHandleRandomBits
    // bits.
    while (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) { }
    return bits >> (64 - kHandleRandomBits);
}

} // namespace

uint64_t HandleMgrImp::insert(HandleObj* obj)
{
    // The full check comes first, so even a null object throws on a full table.
    if (freeSlots_.empty()) {
        Logger::log(logger, Logger::Info, 0, "HandleMgrImp::insert(" KORV_PTR_FMT ") no free handles", ptrArg(obj));
        throw HandleMgrNoMoreHandles(KorvessaException::formatted, "No free %s handles: ", name_.c_str());
    }
    if (obj == nullptr) {
        Logger::log(logger, Logger::Info, 0, "HandleMgrImp::insert(" KORV_PTR_FMT ") NULL object", ptrArg(obj));
        return kNoHandle;
    }
    const uint32_t key = nextKey();
    const int32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    // The free stack names exactly the empty slots, each once.
    assert(slot >= 0 && static_cast<size_t>(slot) < table_.size() && table_[slot] == nullptr);
    table_[slot] = obj;
    obj->setKey(static_cast<int32_t>(key));
    uint64_t handle;
    // Draws again in the case where slot and bits together form kNoHandle, which lookup treats as
    // no handle.
    do
        handle = makeHandle(static_cast<uint32_t>(slot), randomBits());
    while (handle == kNoHandle);
    obj->setHandle(handle);
    obj->touch(clock_());
    return obj->getHandle();
}

HandleObj* HandleMgrImp::lookup(uint64_t handle) const
{
    if (handle == kNoHandle)
        return nullptr;
    const uint32_t slot = handleSlot(handle);
    if (slot >= table_.size())
        return nullptr;
    HandleObj* obj = table_[slot];
    if (obj == nullptr)
        return nullptr;
    // The whole handle must match: key, random bits and slot.
    if (obj->getHandle() != handle)
        return nullptr;
    return obj;
}

void HandleMgrImp::remove(uint64_t handle)
{
    delete take(handle);
}

HandleObj* HandleMgrImp::take(uint64_t handle)
{
    const uint32_t slot = handleSlot(handle);
    // An out-of-range slot is treated like an empty one and logged the same way.
    HandleObj* obj = slot < table_.size() ? table_[slot] : nullptr;
    if (obj != nullptr && obj->getHandle() == handle) {
        table_[slot] = nullptr;
        freeSlots_.push_back(static_cast<int32_t>(slot));
        assert(freeSlots_.size() <= table_.size());
        return obj;
    }
    // One line: a client sending made-up handles must not multiply the log.
    Logger::log(logger, Logger::Info, 0,
                "HandleMgrImp::remove(" KORV_HANDLE_FMT "). Not removed because %s, handle object = " KORV_PTR_FMT,
                handle, obj != nullptr ? "handles don't match" : "handle object is NULL", ptrArg(obj));
    return nullptr;
}

void HandleMgrImp::dumpAll()
{
    for (HandleObj* obj : table_) {
        if (obj != nullptr)
            obj->dump();
    }
}
