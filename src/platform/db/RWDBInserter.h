#pragma once
// INSERT of one row at a time: values are set by column name, the statement is
// executed, and clear() empties the values for the next row.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/RWDBExpr.h"
#include "platform/db/RWDBResult.h"
#include "platform/db/detail/Renderer.h"

class RWDBConnection;

class RWDBInserter {
public:
  class ColumnSlot {
  public:
    ColumnSlot(RWDBInserter& ins, std::string column) : ins_(ins), column_(std::move(column)) {}
    RWDBInserter& operator<<(const RWDBExpr& value) { return ins_.set(column_, value); }

  private:
    RWDBInserter& ins_;
    std::string column_;
  };

  RWDBInserter() = default;
  RWDBInserter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table,
               std::vector<std::string> columns);

  ColumnSlot operator[](const std::string& column) { return ColumnSlot(*this, column); }
  RWDBInserter& set(const std::string& column, const RWDBExpr& value);
  void clear() { values_.clear(); }

  RWDBResult execute(RWDBConnection& connection) const;
  std::string asString(bool verbose = false) const;
  std::string asString(const DBDialect& dialect, bool verbose = false) const;

private:
  rwdb::Rendered render(const DBDialect& dialect) const;
  std::shared_ptr<const DBDialect> dialect_;
  rwdb::TableRefPtr table_;
  std::vector<std::string> columns_;
  std::vector<std::pair<std::string, rwdb::ExprPtr>> values_;
};
