// Sort memory: defining one side's sort, and reserving and releasing the
// memory and slots of a run.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "app/korvessa2_0/compare/NSortCallbacks.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/compare/NSortMemoryImp.h"
#include "app/korvessa2_0/compare/NSortSideSettings.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvstd/dynbuf.h"

// The library's record buffer is the company library's growable buffer, so
// that the DYNBUF functions work on it in place.
static_assert(sizeof(BigSortRecordBuffer) == sizeof(DYNBUF), "record buffer and DYNBUF differ in size");
// The record buffer is cast to DYNBUF for DYNBUF_init and DYNBUF_free, so each field must sit at
// the same offset as in DYNBUF.
static_assert(offsetof(BigSortRecordBuffer, capacity) == offsetof(DYNBUF, capacity), "capacity moved");
static_assert(offsetof(BigSortRecordBuffer, length) == offsetof(DYNBUF, length), "length moved");
static_assert(offsetof(BigSortRecordBuffer, data) == offsetof(DYNBUF, data), "data moved");
static_assert(offsetof(BigSortRecordBuffer, increment) == offsetof(DYNBUF, increment), "increment moved");
static_assert(offsetof(BigSortRecordBuffer, reserve) == offsetof(DYNBUF, reserve), "reserve moved");
static_assert(offsetof(BigSortRecordBuffer, cursor) == offsetof(DYNBUF, cursor), "cursor moved");

namespace {

// The configured memory limit is in bytes; dividing by this converts it to the megabytes that the
// sort settings use.
const uint64_t BYTES_PER_MEGABYTE = 1048576ULL;
const int32_t RECORD_BUFFER_BYTES = 50000;
const int32_t RECORD_BUFFER_RESERVE = 10;
const int32_t DEFINITION_VERSION = 4;

std::string lastKeptMessageText()
{
    const char* text = CErrorContext::GetErrorContext()->GetMessageText(-1);
    return text ? text : "";
}

// Frees everything defineSort allocated for a definition: the record buffer, the strdup copies of
// the temporary directories, and the definition itself.
void freeWhole(BigSortDefinition* definition)
{
    DYNBUF_free(reinterpret_cast<DYNBUF*>(&definition->records), 0);
    for (int32_t i = 0; i < definition->directoryCount; ++i)
        free(definition->directories[i]);
    delete definition;
}

} // namespace

// Builds one side's sort definition and registers it with the library under the side's slot. On
// success the reservation holds the definition; on failure it is freed here, and *memoryShortage
// tells whether the library flagged a memory shortage on the slot.
bool NSortLibrary::defineSort(int side, const PairRunContext& workItem, NSortMemory& reservation, bool* memoryShortage)
{
    NSortSideSettings settings = NSortSideSettings::make(workItem.getSessionParams(), side);
    BigSortDefinition* definition = new BigSortDefinition();
    DYNBUF_init(reinterpret_cast<DYNBUF*>(&definition->records), RECORD_BUFFER_BYTES, RECORD_BUFFER_RESERVE);
    definition->get = NSortGetCallback;
    definition->put = NSortPutCallback;
    definition->compare = NSortCompareFunction;
    definition->apiCallFailed = NSortApiCallFailedCallback;
    definition->fileOpenError = NSortFileOpenErrorCallback;
    definition->error = NSortErrorCallback;
    definition->allocate = NSortAllocate;
    definition->release = NSortFree;
    definition->memoryMegabytes = settings.memory;
    definition->version = DEFINITION_VERSION;
    if (memoryShortage)
        *memoryShortage = false;
    // At most BIGSORT_MAX_DIRECTORIES directories are copied; any further ones are ignored.
    for (const std::string& directory : settings.directories) {
        if (definition->directoryCount == BIGSORT_MAX_DIRECTORIES)
            break;
        definition->directories[definition->directoryCount++] = strdup(directory.c_str());
    }
    ComparisonFunction* slot = reservation.getSlot(side);
    // The slot's shortage flag is cleared before the define call, so the value read after a failed
    // call comes from this call only.
    slot->owner = nullptr;
    slot->memoryShortage = 0;
    slot->nullsHigh = workItem.isNullsHigh() ? 1 : 0;
    definition->compareSlot = slot;
    if (callDefineCompare(slot->name, definition)) {
        reservation.setDefinition(side, definition);
        return true;
    }
    if (memoryShortage)
        *memoryShortage = slot->memoryShortage != 0;
    // A shortage gets no error text, because reserveMemory treats it as "not now" rather than as a
    // refusal.
    if (!slot->memoryShortage)
        reservation.setErrorText("Could not init BIGSORTINIT(" + lastKeptMessageText() + ")");
    freeWhole(definition);
    return false;
}

void NSortLibrary::freeDefinition(int side, NSortMemory& reservation, bool withCleanup)
{
    freeDefinition(side, reservation.imp(), withCleanup);
}

void NSortLibrary::freeDefinition(int side, NSortMemoryImp& reservation, bool withCleanup)
{
    // The definition is taken out and its pointer nulled before cleanup, so a second call for the
    // same side finds null and returns.
    BigSortDefinition* definition = reservation.definitions[side ? 1 : 0];
    reservation.definitions[side ? 1 : 0] = nullptr;
    if (!definition)
        return;
    if (withCleanup)
        callCleanup(definition);
    freeWhole(definition);
}

// Returns 0 when both sides are reserved and defined, 1 when refused, 2 when memory or slots are
// short now, and 3 when the library is not loaded. For example, with sort memory 256 the total is
// 512 MB: a limit of 536870912 bytes (512 MB) allows it, while 513 MB would exceed that limit and
// give 1.
int NSortLibrary::reserveMemory(NSortMemory& reservation, const PairRunContext& workItem)
{
    if (!isLoaded())
        return 3;
    const SessionParams& params = workItem.getSessionParams();
    const uint32_t total = static_cast<uint32_t>(NSortSideSettings::make(params, 0).memory) +
                           static_cast<uint32_t>(NSortSideSettings::make(params, 1).memory);
    ServerConfig* config = ServerConfig::getInstance();
    const uint64_t limit = config ? config->getMaxComparisonNsortMemory() : 0;
    // The answer stays 0 unless one of the checks below fails.
    int answer = 0;
    {
        // The guard's scope closes before the refusal cleanup because releaseMemory takes this
        // lock itself.
        RWMutexLock::LockGuard guard(lock_);
        // A limit of 0, which is also used when there is no config, means no configured cap;
        // availableMemory_ is then the only memory bound.
        if (limit != 0 && limit / BYTES_PER_MEGABYTE < total) {
            reservation.setErrorText("Combined NSORT memory cannot be greater than server.max_comparison_nsort_memory");
            answer = 1;
        } else if (availableMemory_ < total) {
            reservation.setErrorText("Combined NSORT memory cannot be greater than available memory");
            answer = 2;
        } else if (freeSlots_.size() < 2) {
            // Fewer than two free slots means "not now" without error text, since each side needs
            // its own slot.
            answer = 2;
        } else {
            availableMemory_ -= total;
            reservation.setReserved(total);
            reservation.setSlot(0, freeSlots_.back());
            freeSlots_.pop_back();
            reservation.setSlot(1, freeSlots_.back());
            freeSlots_.pop_back();
            bool shortage = false;
            // The second side is defined only if the first one succeeded; a library shortage maps
            // to 2 (try later), and any other failure maps to 1.
            if (!defineSort(0, workItem, reservation, &shortage) || !defineSort(1, workItem, reservation, &shortage)) {
                answer = shortage ? 2 : 1;
            } else {
                reservation.getSlot(0)->memoryShortage = 0;
                reservation.getSlot(1)->memoryShortage = 0;
                // A granted run is recorded by run ID, with its megabytes and both slot names.
                reservations_[reservation.getRunId()] =
                    std::make_pair(total, std::make_pair(std::string(reservation.getSlot(0)->name),
                                                         std::string(reservation.getSlot(1)->name)));
            }
        }
    }
    // Gives back what a refused grant took (memory, slots, a first definition).
    if (answer == 1 || answer == 2)
        releaseMemory(reservation);
    return answer;
}

void NSortLibrary::releaseMemory(NSortMemory& reservation)
{
    releaseMemory(reservation.imp());
}

// Undoes whatever the reservation holds, whether the grant was partial or complete: the run entry,
// the reserved megabytes, both definitions (with library cleanup) and both slots. Each of these is
// zeroed or nulled, so a second call gives nothing back twice.
void NSortLibrary::releaseMemory(NSortMemoryImp& reservation)
{
    RWMutexLock::LockGuard guard(lock_);
    reservations_.erase(reservation.run);
    availableMemory_ += reservation.reserved;
    reservation.reserved = 0;
    // Library cleanup runs while the lock is held.
    freeDefinition(0, reservation, true);
    freeDefinition(1, reservation, true);
    for (ComparisonFunction*& slot : reservation.slots) {
        if (slot)
            freeSlots_.push_back(slot);
        slot = nullptr;
    }
}

size_t NSortLibrary::reservationCount() const
{
    RWMutexLock::LockGuard guard(lock_);
    return reservations_.size();
}
