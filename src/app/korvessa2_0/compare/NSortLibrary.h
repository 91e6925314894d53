#pragma once
// The process-wide object of the external sort library. This part keeps the
// server-wide sort memory that is not reserved by running comparisons.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "app/korvessa2_0/compare/ComparisonFunction.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "bigsort/BigSortApi.h"
#include "platform/kit/RWMutexLock.h"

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

    ~NSortLibrary();
    NSortLibrary(const NSortLibrary&) = delete;
    NSortLibrary& operator=(const NSortLibrary&) = delete;

private:
    NSortLibrary();

    bool resolveEntryPoints(void* module);
    void declareCompareFunctions();
    bool refuseCall();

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

    mutable RWMutexLock lock_;
    uint32_t availableMemory_ = 0;
    // Used as a stack: slots are taken from and put back at the back.
    std::deque<ComparisonFunction*> freeSlots_;
    // Every slot, allocated once by load and kept for the life of the object.
    std::unique_ptr<ComparisonFunction[]> slots_;
};
