#pragma once
// The interface each back end (embedded SQLite, MariaDB client, ODBC driver
// manager) implements below the statement builder.
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RWDBResult.h"

class DBBackendConnection {
public:
    virtual ~DBBackendConnection() = default;
    virtual bool isValid() const = 0;
    // Runs one statement with its values bound to the "?" placeholders in order.
    virtual RWDBResult execute(const std::string& sql, const std::vector<RWDBValue>& params) = 0;
    virtual RWDBStatus begin() = 0;
    virtual RWDBStatus commit() = 0;
    virtual RWDBStatus rollback() = 0;
};

class DBBackend {
public:
    virtual ~DBBackend() = default;
    virtual std::unique_ptr<DBBackendConnection> connect(RWDBStatus& status) = 0;
};
