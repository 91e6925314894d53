#pragma once
// The sort reservation of one compare pair run: the megabytes it holds and,
// per side (0 source, 1 target), one compare-function slot and one sort
// definition. NSortLibrary::reserveMemory fills it and releaseMemory empties
// it; copies share one body, and the last copy to go releases what is held.
//
//   NSortMemory memory(workItem.getRunId());
//   if (memory.reserve(workItem) == 0)
//       ... both sides sort with memory.getSlot(side), memory.getDefinition(side)

#include <cstdint>
#include <string>

#include "app/korvessa2_0/compare/ComparisonFunction.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/run/RunID.h"
#include "bigsort/BigSortApi.h"
#include "platform/kit/RWHandleBase.h"

class NSortMemoryImp;

class NSortMemory : public RWHandleBase {
public:
    explicit NSortMemory(const RunID& run);
    NSortMemory(const NSortMemory& other);
    NSortMemory& operator=(const NSortMemory& other);
    ~NSortMemory() override;

    // NSortLibrary::reserveMemory: 0 reserved, 1 refused, 2 not now, 3 library not loaded.
    int reserve(const PairRunContext& workItem);
    // NSortLibrary::releaseMemory; harmless when nothing is held.
    void release();

    const RunID& getRunId() const;
    uint32_t getReserved() const;
    void setReserved(uint32_t megabytes);
    std::string getErrorText() const;
    void setErrorText(const std::string& text);
    // The side's slot and definition (null while not held); the setters
    // exchange them and return the previous one.
    ComparisonFunction* getSlot(int side) const;
    ComparisonFunction* setSlot(int side, ComparisonFunction* slot);
    BigSortDefinition* getDefinition(int side) const;
    BigSortDefinition* setDefinition(int side, BigSortDefinition* definition);

private:
    friend class NSortLibrary;
    NSortMemoryImp& imp() const;
};
