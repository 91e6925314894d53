#pragma once
// Body of the repository pool: the database object, the connections handed
// out and the figures read from the control table.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBType.h"
#include "platform/db/RWDBDatabase.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"

class PersistenceImp : public RWBodyBase {
public:
    PersistenceImp() : connectionFreed(lock) { }

    RWMutexLock lock;
    RWCondition connectionFreed;
    int32_t maxConnections = 0;
    std::string accessLibrary, server, user, password, databaseName;
    RWDBDatabase database;
    std::vector<RWDBConnection> inUse;
    // Slots taken by callers that are still connecting (outside the lock).
    int32_t reserved = 0;
    // Set by endWaits: no caller waits for a connection any more.
    bool waitsEnded = false;
    uint32_t bootCount = 0;
    uint64_t currentVersion = 0;
    uint64_t minimumVersion = 0;
    bool dateDefaults = false;
    bool mySql = false;
    int32_t databaseType = DBTypeUnknown;
    std::string validationStatement;
    bool validatedOnce = false;
};
