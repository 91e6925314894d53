/*
 * A condition is set through where(), and the Writer base reaches the private render() through
 * friendship to produce the statement.
 */
#pragma once
// DELETE from one table with an optional condition.
#include <memory>
#include <string>

#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBResult.h"
#include "platform/db/detail/Renderer.h"
#include "platform/db/detail/Writer.h"

class RWDBConnection;
namespace rwdb {
struct Rendered;
}

class RWDBDeleter : public rwdb::Writer<RWDBDeleter> {
public:
    RWDBDeleter() = default;
    RWDBDeleter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table);

    RWDBDeleter& where(const RWDBCriterion& condition);
    RWDBCriterion where() const { return where_; }

private:
    friend class rwdb::Writer<RWDBDeleter>;
    rwdb::Rendered render(const DBDialect& dialect) const;
    RWDBCriterion where_;
};

// The Writer members for this type are instantiated once, in a source file, not in every file that
// includes this header.
extern template class rwdb::Writer<RWDBDeleter>;
