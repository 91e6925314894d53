#pragma once
// DELETE from one table with an optional condition.
#include <memory>
#include <string>

#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBResult.h"
#include "platform/db/detail/Renderer.h"

class RWDBConnection;
namespace rwdb {
struct Rendered;
}

class RWDBDeleter {
public:
  RWDBDeleter() = default;
  RWDBDeleter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table);

  RWDBDeleter& where(const RWDBCriterion& condition);
  RWDBCriterion where() const { return where_; }

  RWDBResult execute(RWDBConnection& connection) const;
  std::string asString(bool verbose = false) const;
  std::string asString(const DBDialect& dialect, bool verbose = false) const;

private:
  rwdb::Rendered render(const DBDialect& dialect) const;
  std::shared_ptr<const DBDialect> dialect_;
  rwdb::TableRefPtr table_;
  RWDBCriterion where_;
};
