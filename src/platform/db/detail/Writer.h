#pragma once
// What the inserter, updater and deleter share: the dialect and table they
// were made for, and running or printing the statement that Derived::render
// makes. The members are instantiated in RWDBWriters.cpp for the three.
#include <memory>
#include <string>
#include <utility>

#include "platform/db/RWDBResult.h"
#include "platform/db/detail/Renderer.h"

class RWDBConnection;

namespace rwdb {

template <class Derived> class Writer {
public:
    RWDBResult execute(RWDBConnection& connection) const;
    std::string asString(bool verbose = false) const;
    std::string asString(const DBDialect& dialect, bool verbose = false) const;

protected:
    Writer() = default;
    Writer(std::shared_ptr<const DBDialect> dialect, TableRefPtr table)
        : dialect_(std::move(dialect)), table_(std::move(table))
    { }

    std::shared_ptr<const DBDialect> dialect_;
    TableRefPtr table_;
};

} // namespace rwdb
