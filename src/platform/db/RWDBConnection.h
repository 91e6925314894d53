#pragma once
// One connection to a database. Copies share it; when the last copy goes an
// open transaction is rolled back and the connection returns to the database's
// idle connections (up to the database's default count), else it is closed.
#include <memory>
#include <string>

#include "platform/db/RWDBResult.h"

namespace rwdb {
struct ConnectionImpl;
struct Rendered;
class Renderer;
} // namespace rwdb
class DBDialect;

class RWDBConnection {
public:
    RWDBConnection() = default; // not connected
    explicit RWDBConnection(std::shared_ptr<rwdb::ConnectionImpl> impl);

    bool isValid() const;
    RWDBStatus status() const;

    // Runs a fixed statement text that carries no values (validation and session
    // statements). Anything with a value goes through the statement builder.
    RWDBResult executeSql(const std::string& sql);

    RWDBStatus beginTransaction();
    RWDBStatus commitTransaction();
    RWDBStatus rollbackTransaction();
    void close();

    bool operator==(const RWDBConnection& o) const { return impl_ == o.impl_; }
    bool operator!=(const RWDBConnection& o) const { return impl_ != o.impl_; }

    // Used by the statement classes.
    const DBDialect& dialect() const;
    RWDBResult run(const rwdb::Rendered& statement);

private:
    RWDBResult failed(const RWDBStatus& s);
    std::shared_ptr<rwdb::ConnectionImpl> impl_;
};
