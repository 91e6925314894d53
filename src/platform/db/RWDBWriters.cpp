// Inserter, updater and deleter: each renders itself for the connection's
// dialect and runs through the connection.
#include "platform/db/RWDBConnection.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBUpdater.h"
#include "platform/db/detail/DatabaseImpl.h"

RWDBInserter::RWDBInserter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table,
                           std::vector<std::string> columns)
    : dialect_(std::move(dialect)), table_(std::move(table)), columns_(std::move(columns)) {}

RWDBInserter& RWDBInserter::set(const std::string& column, const RWDBExpr& value) {
  for (auto& v : values_)
    if (v.first == column) {
      v.second = value.node();
      return *this;
    }
  values_.emplace_back(column, value.node());
  return *this;
}

rwdb::Rendered RWDBInserter::render(const DBDialect& dialect) const {
  if (!table_) {
    rwdb::Rendered r;
    r.status = RWDBStatus(RWDBStatus::invalidUsage, "Inserter has no table");
    return r;
  }
  std::vector<std::string> cols;
  std::vector<rwdb::ExprPtr> vals;
  if (columns_.empty()) {
    for (auto& v : values_) {
      cols.push_back(v.first);
      vals.push_back(v.second);
    }
  } else {
    for (auto& v : values_) {
      bool declared = false;
      for (auto& c : columns_) declared = declared || c == v.first;
      if (!declared) {
        rwdb::Rendered r;
        r.status = RWDBStatus(RWDBStatus::invalidUsage,
                              "Inserter column " + v.first + " is not in its column list");
        return r;
      }
    }
    for (auto& c : columns_) {
      rwdb::ExprPtr val;
      for (auto& v : values_)
        if (v.first == c) val = v.second;
      if (!val) {
        rwdb::Rendered r;
        r.status = RWDBStatus(RWDBStatus::invalidUsage, "No value for inserter column " + c);
        return r;
      }
      cols.push_back(c);
      vals.push_back(val);
    }
  }
  return rwdb::Renderer(dialect).insert(*table_, cols, vals);
}

RWDBResult RWDBInserter::execute(RWDBConnection& connection) const {
  return connection.run(render(connection.dialect()));
}

std::string RWDBInserter::asString(bool verbose) const {
  return asString(dialect_ ? *dialect_ : *rwdb::fallbackDialect(), verbose);
}

std::string RWDBInserter::asString(const DBDialect& dialect, bool verbose) const {
  rwdb::Rendered r = render(dialect);
  return verbose ? r.verbose() : r.sql;
}

RWDBUpdater::RWDBUpdater(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table)
    : dialect_(std::move(dialect)), table_(std::move(table)) {}

RWDBUpdater& RWDBUpdater::operator<<(const RWDBAssignment& a) {
  assignments_.push_back(a);
  return *this;
}

RWDBUpdater& RWDBUpdater::set(const std::string& column, const RWDBExpr& value) {
  return *this << RWDBAssignment(column, value);
}

RWDBUpdater& RWDBUpdater::where(const RWDBCriterion& condition) {
  where_ = condition;
  return *this;
}

rwdb::Rendered RWDBUpdater::render(const DBDialect& dialect) const {
  if (!table_) {
    rwdb::Rendered r;
    r.status = RWDBStatus(RWDBStatus::invalidUsage, "Updater has no table");
    return r;
  }
  std::vector<std::string> cols;
  std::vector<rwdb::ExprPtr> vals;
  for (auto& a : assignments_) {
    cols.push_back(a.column());
    vals.push_back(a.value().node());
  }
  return rwdb::Renderer(dialect).update(*table_, cols, vals, where_.node());
}

RWDBResult RWDBUpdater::execute(RWDBConnection& connection) const {
  return connection.run(render(connection.dialect()));
}

std::string RWDBUpdater::asString(bool verbose) const {
  return asString(dialect_ ? *dialect_ : *rwdb::fallbackDialect(), verbose);
}

std::string RWDBUpdater::asString(const DBDialect& dialect, bool verbose) const {
  rwdb::Rendered r = render(dialect);
  return verbose ? r.verbose() : r.sql;
}

RWDBDeleter::RWDBDeleter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table)
    : dialect_(std::move(dialect)), table_(std::move(table)) {}

RWDBDeleter& RWDBDeleter::where(const RWDBCriterion& condition) {
  where_ = condition;
  return *this;
}

rwdb::Rendered RWDBDeleter::render(const DBDialect& dialect) const {
  if (!table_) {
    rwdb::Rendered r;
    r.status = RWDBStatus(RWDBStatus::invalidUsage, "Deleter has no table");
    return r;
  }
  return rwdb::Renderer(dialect).remove(*table_, where_.node());
}

RWDBResult RWDBDeleter::execute(RWDBConnection& connection) const {
  return connection.run(render(connection.dialect()));
}

std::string RWDBDeleter::asString(bool verbose) const {
  return asString(dialect_ ? *dialect_ : *rwdb::fallbackDialect(), verbose);
}

std::string RWDBDeleter::asString(const DBDialect& dialect, bool verbose) const {
  rwdb::Rendered r = render(dialect);
  return verbose ? r.verbose() : r.sql;
}
