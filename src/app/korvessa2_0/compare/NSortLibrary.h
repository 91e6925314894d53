#pragma once
// The process-wide object of the external sort library. This part keeps the
// server-wide sort memory that is not reserved by running comparisons.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/korvessa2_0/compare/ComparisonFunction.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "app/korvessa2_0/run/RunID.h"
#include "bigsort/BigSortApi.h"
#include "platform/kit/RWMutexLock.h"

class NSortMemory;
class NSortMemoryImp;

class NSortLibrary : public ProcessWide<NSortLibrary> {
    friend class ProcessWide<NSortLibrary>;

public:
    // Creates the object on the first call and returns it.
    static NSortLibrary* instance() { return create(); }

    // Replaces the unreserved sort memory by the byte count in whole megabytes.
    // Memory held by reservations in force is not subtracted.
    void setAvailableMemory(uint64_t bytes);

    // Megabytes of sort memory not reserved.
    uint32_t getAvailableMemory() const;

    // Loads the sort library, resolves its entry points and declares the pool
    // of compare functions. False when any of this fails: the reason is logged
    // and kept (getErrorText), and the library stays not loaded.
    bool load();
    // The same with the library at the given path or name (tests load copies
    // of their own).
    bool loadFrom(const char* fileName);
    // The library's file name, looked up on the loader's search path.
    static const char* libraryFileName();
    bool isLoaded() const { return loadAttempted_ && !notLoaded_; }
    std::string getErrorText() const { return errorText_; }
    size_t freeSlotCount() const;

    // Calls into the library; each refuses (false, or an empty text) with a
    // log line when the library is not loaded.
    bool callDefineCompare(const char* slotName, BigSortDefinition* definition);
    bool callExec(BigSortDefinition* definition);
    bool callSubmit(BigSortDefinition* definition);
    bool callRetrieve(BigSortDefinition* definition);
    bool callCleanup(BigSortDefinition* definition);
    std::string callStats(BigSortDefinition* definition);

    // Sort memory of one run. reserveMemory takes both sides' memory and two
    // slots and defines both sorts, all under the lock: 0 reserved, 1 refused
    // (the reservation's error text says why), 2 not now (retry later), 3 the
    // library is not loaded. Every answer but 0 leaves the available memory,
    // the reservations and the free slots as they were.
    int reserveMemory(NSortMemory& reservation, const PairRunContext& workItem);
    // Gives back the memory and slots, freeing leftover definitions with a
    // cleanup call; a second release finds nothing.
    void releaseMemory(NSortMemory& reservation);
    void releaseMemory(NSortMemoryImp& reservation);
    // Builds one side's definition for the reservation's slot of that side and
    // defines it to the library. On refusal memoryShortage (when given) tells
    // whether the library ran short of memory, and otherwise the reservation's
    // error text begins "Could not init BIGSORTINIT(".
    bool defineSort(int side, const PairRunContext& workItem, NSortMemory& reservation, bool* memoryShortage = nullptr);
    // Takes the side's definition out of the reservation and frees it (after a
    // cleanup call when asked).
    void freeDefinition(int side, NSortMemory& reservation, bool withCleanup);
    size_t reservationCount() const;

    ~NSortLibrary();
    NSortLibrary(const NSortLibrary&) = delete;
    NSortLibrary& operator=(const NSortLibrary&) = delete;

private:
    NSortLibrary();

    bool resolveEntryPoints(void* module);
    void declareCompareFunctions();
    bool refuseCall();
    void freeDefinition(int side, NSortMemoryImp& reservation, bool withCleanup);

    BIGSORTINIT_t init_ = nullptr;
    BIGSORTEXEC_t exec_ = nullptr;
    BIGSORTSTATS_t stats_ = nullptr;
    BIGSORTSUBMITUNSORTEDRECS_t submit_ = nullptr;
    BIGSORTRETRIEVESORTEDRECS_t retrieve_ = nullptr;
    BIGSORTCLEANUP_t cleanup_ = nullptr;
    BIGSORTDECLARECOMPARE_t declareCompare_ = nullptr;
    BIGSORTDEFINECOMPARE_t defineCompare_ = nullptr;
    std::string errorText_;
    bool notLoaded_ = false;
    bool loadAttempted_ = false;

    // Covers the reservations, the available memory and the free slots, so
    // that two runs never take the same megabytes or slot; it is held while a
    // run's two sorts are defined.
    mutable RWMutexLock lock_;
    // Per run holding a grant: megabytes and (source slot name, target slot name).
    std::map<RunID, std::pair<uint32_t, std::pair<std::string, std::string>>> reservations_;
    uint32_t availableMemory_ = 0;
    // Used as a stack: slots are taken from and put back at the back.
    std::deque<ComparisonFunction*> freeSlots_;
    // Every slot, allocated once by load and kept for the life of the object.
    std::unique_ptr<ComparisonFunction[]> slots_;
};
