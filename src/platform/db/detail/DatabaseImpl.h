#pragma once
// Shared state of one database object and of one connection.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/DBBackend.h"
#include "platform/db/DBDialect.h"

namespace rwdb {

struct DatabaseImpl {
    std::unique_ptr<DBBackend> backend;
    std::shared_ptr<const DBDialect> dialect;
    RWDBStatus status;
    std::string secret; // removed from every status text
    std::mutex idleLock;
    std::vector<std::unique_ptr<DBBackendConnection>> idle;
    size_t maxIdle = 0;
};

struct ConnectionImpl {
    std::shared_ptr<DatabaseImpl> db;
    std::unique_ptr<DBBackendConnection> conn;
    RWDBStatus status;
    bool inTransaction = false;
    ~ConnectionImpl();
};

uint64_t nextTableId();
std::shared_ptr<const DBDialect> fallbackDialect();

} // namespace rwdb
