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

class RWDBConnection;
namespace rwdb {
struct Rendered;
}

class RWDBUpdater {
public:
  RWDBUpdater() = default;
  RWDBUpdater(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table);

  RWDBUpdater& operator<<(const RWDBAssignment& a);
  RWDBUpdater& set(const std::string& column, const RWDBExpr& value);
  RWDBUpdater& where(const RWDBCriterion& condition);
  RWDBCriterion where() const { return where_; }

  RWDBResult execute(RWDBConnection& connection) const;
  std::string asString(bool verbose = false) const;
  std::string asString(const DBDialect& dialect, bool verbose = false) const;

private:
  rwdb::Rendered render(const DBDialect& dialect) const;
  std::shared_ptr<const DBDialect> dialect_;
  rwdb::TableRefPtr table_;
  std::vector<RWDBAssignment> assignments_;
  RWDBCriterion where_;
};
