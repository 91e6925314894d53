#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"

// The process-wide table of clients' metadata sessions; idle sessions expire
// on the housekeeper.
class MetaSession;

class MetaSessionFactory : public ExpiringHandleTable, public ProcessWide<MetaSessionFactory> {
    friend class ProcessWide<MetaSessionFactory>;

public:
    static MetaSessionFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                        int32_t idleTimeout);

    // A new metadata session, kept (in use) until the caller unkeeps it. A full
    // table throws HandleMgrNoMoreHandles.
    uint64_t newMetaSession();
    // Removes and deletes the session.
    void deleteMetaSession(uint64_t handle);
    // Pins the session for one call; an unknown or expired handle throws
    // HandleMgrJanitorBadHandle.
    MetaSession keepMetaSession(uint64_t handle);
    void unKeepMetaSession(uint64_t handle);
    void dump();

private:
    MetaSessionFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval, int32_t idleTimeout);
};
