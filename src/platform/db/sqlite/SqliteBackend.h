#pragma once
// Embedded SQLite back end: one database file; a connection waits up to 30 s
// for a lock held by another; transactions take the write lock when they begin
// so that two writers never deadlock on a lock upgrade.
#include <string>

#include "platform/db/DBBackend.h"

class SqliteBackend : public DBBackend {
public:
    SqliteBackend(std::string path, bool create) : path_(std::move(path)), create_(create) { }
    std::unique_ptr<DBBackendConnection> connect(RWDBStatus& status) override;

private:
    std::string path_;
    bool create_;
};
