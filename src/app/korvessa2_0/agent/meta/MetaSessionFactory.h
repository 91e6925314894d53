#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"

// The process-wide table of clients' metadata sessions; idle sessions expire
// on the housekeeper. The sessions themselves come with database browsing.
class MetaSessionFactory : public ExpiringHandleTable, public ProcessWide<MetaSessionFactory> {
    friend class ProcessWide<MetaSessionFactory>;

public:
    static MetaSessionFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                        int32_t idleTimeout);

private:
    MetaSessionFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                       int32_t idleTimeout);
};
