#pragma once
// UPDATE of one table: assignments ("COL = expression", also "COL = COL + 1")
// and an optional condition; without one every row is updated.
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RWDBAssignment.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBResult.h"
#include "platform/db/detail/Renderer.h"
#include "platform/db/detail/Writer.h"

class RWDBConnection;
namespace rwdb {
struct Rendered;
}

class RWDBUpdater : public rwdb::Writer<RWDBUpdater> {
public:
    RWDBUpdater() = default;
    RWDBUpdater(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table);

    RWDBUpdater& operator<<(const RWDBAssignment& a);
    RWDBUpdater& set(const std::string& column, const RWDBExpr& value);
    RWDBUpdater& where(const RWDBCriterion& condition);
    RWDBCriterion where() const { return where_; }

private:
    friend class rwdb::Writer<RWDBUpdater>;
    rwdb::Rendered render(const DBDialect& dialect) const;
    std::vector<RWDBAssignment> assignments_;
    RWDBCriterion where_;
};

extern template class rwdb::Writer<RWDBUpdater>;
