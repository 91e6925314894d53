#pragma once
// The body of NSortMemory. Its fields are changed only by NSortLibrary under
// the library's lock (reserve and release) and by the side's sort, which
// takes its own definition out when it ends.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/compare/ComparisonFunction.h"
#include "app/korvessa2_0/run/RunID.h"
#include "bigsort/BigSortApi.h"
#include "platform/kit/RWBodyBase.h"

class NSortMemoryImp : public RWBodyBase {
public:
    explicit NSortMemoryImp(const RunID& id) : run(id) { }
    ~NSortMemoryImp() override;

    RunID run;
    uint32_t reserved = 0;
    ComparisonFunction* slots[2] = {nullptr, nullptr};
    BigSortDefinition* definitions[2] = {nullptr, nullptr};
    std::string errorText;
};
