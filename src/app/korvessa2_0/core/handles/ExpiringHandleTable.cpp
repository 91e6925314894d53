#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"

#include <utility>

ExpiringHandleTable::ExpiringHandleTable(const char* name, const HouseKeeper& houseKeeper, int32_t tableSize,
                                         int32_t janitorInterval, int32_t idleTimeout, bool verbose, SecondsClock clock)
    : HandleMgrJanitor(name, idleTimeout, tableSize, verbose, std::move(clock)), houseKeeper_(houseKeeper),
      janitorInterval_(janitorInterval), idleTimeout_(idleTimeout), janitorFunctor_([this] { janitor(); })
{
    houseKeeper_.add(janitorFunctor_, janitorInterval_);
}

ExpiringHandleTable::~ExpiringHandleTable()
{
    houseKeeper_.remove(janitorFunctor_);
}
