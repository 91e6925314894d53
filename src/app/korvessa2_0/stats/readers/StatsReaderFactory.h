#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"

// The process-wide table of statistics readers that clients open; idle readers
// expire on the housekeeper. The readers come with the running statistics.
class StatsReaderFactory : public ExpiringHandleTable, public ProcessWide<StatsReaderFactory> {
    friend class ProcessWide<StatsReaderFactory>;

public:
    static StatsReaderFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                        int32_t idleTimeout);

private:
    StatsReaderFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                       int32_t idleTimeout);
};
