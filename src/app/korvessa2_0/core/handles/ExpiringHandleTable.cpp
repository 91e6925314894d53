/*
 * Ties a HandleMgrJanitor to a housekeeper: construction registers a functor that runs expire
 * every janitorInterval, destruction removes it, and expire passes any deleted handles on to the
 * owner's callback.
 */
#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"

#include <utility>

ExpiringHandleTable::ExpiringHandleTable(const char* name, const HouseKeeper& houseKeeper, int32_t tableSize,
                                         int32_t janitorInterval, int32_t idleTimeout, bool verbose, SecondsClock clock,
                                         AfterExpiry afterExpiry)
    : HandleMgrJanitor(name, idleTimeout, tableSize, verbose, std::move(clock)), houseKeeper_(houseKeeper),
      janitorInterval_(janitorInterval), idleTimeout_(idleTimeout), afterExpiry_(std::move(afterExpiry)),
      janitorFunctor_([this] { expire(); })
{
    // Registered in the body, once every member is built, so the housekeeper never calls expire on
    // a half-built object.
    houseKeeper_.add(janitorFunctor_, janitorInterval_);
}

ExpiringHandleTable::~ExpiringHandleTable()
{
    houseKeeper_.remove(janitorFunctor_);
}

void ExpiringHandleTable::expire()
{
    const std::vector<uint64_t> expired = janitor();
    if (afterExpiry_ && !expired.empty())
        afterExpiry_(expired);
}
