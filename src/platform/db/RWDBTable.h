#pragma once
// One reference to a table of a database. Each table object the database makes
// is a distinct reference with its own correlation name in a statement, so a
// table taken twice can be joined with itself; copies share the reference.
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RWDBColumn.h"
#include "platform/db/detail/Nodes.h"

namespace rwdb {
struct DatabaseImpl;
}
class RWDBInserter;
class RWDBUpdater;
class RWDBDeleter;

class RWDBTable {
public:
    RWDBTable() = default;
    RWDBTable(std::shared_ptr<rwdb::DatabaseImpl> db, const std::string& name);

    const std::string& name() const;
    RWDBColumn operator[](const std::string& column) const;

    // An inserter on the given column list (values are then set by name), or on
    // the columns in the order their values are first set.
    RWDBInserter inserter(const std::vector<std::string>& columns = {}) const;
    RWDBUpdater updater() const;
    RWDBDeleter deleter() const;

    const rwdb::TableRefPtr& ref() const { return ref_; }
    const std::shared_ptr<rwdb::DatabaseImpl>& database() const { return db_; }

private:
    std::shared_ptr<rwdb::DatabaseImpl> db_;
    rwdb::TableRefPtr ref_;
};
