#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/handles/HandleMgrJanitor.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "platform/kit/RWFunctor0.h"

// A handle table whose idle objects the housekeeper expires every so many
// ticks: the janitor is registered on construction and taken off again on
// destruction, so it never runs on a table that is gone.
class ExpiringHandleTable : public HandleMgrJanitor {
public:
    // `clock` gives the table's current second (tests pass their own).
    ExpiringHandleTable(const char* name, const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                        int32_t idleTimeout, bool verbose, SecondsClock clock = systemSeconds);
    ~ExpiringHandleTable();

    int32_t getJanitorInterval() const { return janitorInterval_; }
    int32_t getIdleTimeout() const { return idleTimeout_; }

private:
    ExpiringHandleTable(const ExpiringHandleTable&) = delete;
    ExpiringHandleTable& operator=(const ExpiringHandleTable&) = delete;

    HouseKeeper houseKeeper_;
    int32_t janitorInterval_;
    int32_t idleTimeout_;
    RWFunctor0 janitorFunctor_;
};
