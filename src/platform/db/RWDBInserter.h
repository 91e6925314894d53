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
#include "platform/db/detail/Writer.h"

class RWDBConnection;

class RWDBInserter : public rwdb::Writer<RWDBInserter> {
public:
    class ColumnSlot {
    public:
        ColumnSlot(RWDBInserter& ins, std::string column) : ins_(ins), column_(std::move(column)) { }
        RWDBInserter& operator<<(const RWDBExpr& value) { return ins_.set(column_, value); }

    private:
        RWDBInserter& ins_;
        std::string column_;
    };

    RWDBInserter() = default;
    RWDBInserter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table, std::vector<std::string> columns);

    ColumnSlot operator[](const std::string& column) { return ColumnSlot(*this, column); }
    RWDBInserter& set(const std::string& column, const RWDBExpr& value);
    void clear() { values_.clear(); }

private:
    friend class rwdb::Writer<RWDBInserter>;
    rwdb::Rendered render(const DBDialect& dialect) const;
    std::vector<std::string> columns_;
    std::vector<std::pair<std::string, rwdb::ExprPtr>> values_;
};

extern template class rwdb::Writer<RWDBInserter>;
