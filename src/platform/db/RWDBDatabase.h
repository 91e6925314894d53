#pragma once
// One database as the layer reaches it: its back end, its dialect and its idle
// connections. Copies share it. Hands out connections (an idle one when there
// is one), tables and selectors.
#include <memory>
#include <string>

#include "platform/db/RWDBConnection.h"
#include "platform/db/RWDBSelector.h"
#include "platform/db/RWDBTable.h"

namespace rwdb {
struct DatabaseImpl;
}

class RWDBDatabase {
public:
    RWDBDatabase(); // invalid, no back end
    explicit RWDBDatabase(std::shared_ptr<rwdb::DatabaseImpl> impl);

    bool isValid() const;
    RWDBStatus status() const;

    // A connection: an idle one when there is one, else a new one. A connection
    // that could not be opened is not valid and carries the reason in status().
    RWDBConnection connection();
    // How many released connections are kept open for reuse.
    void defaultConnections(size_t count);
    size_t defaultConnections() const;

    RWDBTable table(const std::string& name) const;
    RWDBSelector selector() const;
    const DBDialect& dialect() const;

private:
    std::shared_ptr<rwdb::DatabaseImpl> impl_;
};
