#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "app/korvessa2_0/core/handles/HandleMgrJanitor.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "platform/kit/RWFunctor0.h"

// A handle table whose idle objects the housekeeper expires every so many
// ticks: the janitor is registered on construction and taken off again on
// destruction, so it never runs on a table that is gone.
class ExpiringHandleTable : public HandleMgrJanitor {
public:
    // What an owner does once an expiry pass has deleted objects: it gets
    // their handles, on the housekeeper's thread, with no lock of the table
    // held.
    using AfterExpiry = std::function<void(const std::vector<uint64_t>& expired)>;

    // `clock` gives the table's current second (tests pass their own).
    ExpiringHandleTable(const char* name, const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                        int32_t idleTimeout, bool verbose, SecondsClock clock = systemSeconds,
                        AfterExpiry afterExpiry = nullptr);
    ~ExpiringHandleTable();

    // The work the housekeeper runs: the expiry pass, then afterExpiry when
    // the pass deleted anything.
    void expire();

    int32_t getJanitorInterval() const { return janitorInterval_; }
    int32_t getIdleTimeout() const { return idleTimeout_; }

private:
    ExpiringHandleTable(const ExpiringHandleTable&) = delete;
    ExpiringHandleTable& operator=(const ExpiringHandleTable&) = delete;

    HouseKeeper houseKeeper_;
    int32_t janitorInterval_;
    int32_t idleTimeout_;
    AfterExpiry afterExpiry_;
    RWFunctor0 janitorFunctor_;
};
