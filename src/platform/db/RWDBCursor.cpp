/*
 * Reads the rows of an already fetched result into the caller's variables, one row at a time.
 * Bindings name either a column or a position. fetchRow moves to the next row and converts each
 * bound value with the assignValue overload for that variable's type. current and isNull read the
 * row reached by the last fetchRow. The status sticks: once it holds anything but success,
 * fetchRow only returns it.
 */
#include "platform/db/RWDBCursor.h"

#include "platform/kit/RWDateTime.h"

namespace rwdb {
void assignValue(const RWDBValue& v, std::string& out)
{
    out = v.asString();
}
void assignValue(const RWDBValue& v, int& out)
{
    out = v.asInt();
}
void assignValue(const RWDBValue& v, unsigned& out)
{
    out = v.asUnsigned();
}
void assignValue(const RWDBValue& v, long& out)
{
    out = v.asLong();
}
void assignValue(const RWDBValue& v, unsigned long& out)
{
    out = v.asUnsignedLong();
}
void assignValue(const RWDBValue& v, long long& out)
{
    out = v.asInt64();
}
void assignValue(const RWDBValue& v, unsigned long long& out)
{
    out = v.asUnsigned64();
}
void assignValue(const RWDBValue& v, double& out)
{
    out = v.asDouble();
}
void assignValue(const RWDBValue& v, RWDBDateTime& out)
{
    out = v.asDateTime();
}
void assignValue(const RWDBValue& v, RWDBValue& out)
{
    out = v;
}
void assignValue(const RWDBValue& v, RWDateTime& out)
{
    // The value is read as an RWDBDateTime first and then converted.
    out = v.asDateTime().toDateTime();
}
} // namespace rwdb

RWDBCursor::RWDBCursor() : status_(RWDBStatus::invalidUsage, "Cursor was not opened on a statement")
{ }

RWDBCursor::RWDBCursor(std::shared_ptr<const RWDBResult> result, RWDBSchema schema)
    : result_(std::move(result)), schema_(std::move(schema)), status_(result_->status)
{
    // A statement that succeeded but produced no result table leaves the cursor unusable.
    if (status_.isValid() && !result_->hasTable)
        status_ = RWDBStatus(RWDBStatus::invalidUsage, "Statement returned no result table");
}

RWDBStatus RWDBCursor::fetchRow()
{
    if (!status_.isSuccess())
        return status_;
    if (!result_ || next_ >= result_->rows.size()) {
        // next_ is the 1-based number of the current row. Example: with 3 rows, fetches set it to
        // 1, 2 and 3; the fourth sets it to 4 and reports endOfFetch, and current() then finds no
        // row.
        if (result_)
            next_ = result_->rows.size() + 1;
        status_ = RWDBStatus(RWDBStatus::endOfFetch, "End of fetch");
        return status_;
    }
    ++next_;
    for (const Binding& b : bindings_) {
        // Named bindings are looked up in the schema on every row; positional ones use their
        // number as it is.
        size_t pos = b.column.empty() ? b.position : schema_.index(b.column);
        const RWDBValue* v = current(pos);
        if (!v) {
            // Bindings before the missing column have already been assigned for this row.
            status_ = RWDBStatus(RWDBStatus::invalidUsage,
                                 "Cursor has no column " + (b.column.empty() ? std::to_string(b.position) : b.column));
            return status_;
        }
        b.assign(*v);
    }
    return status_;
}

const RWDBStatus& RWDBCursor::status() const
{
    return status_;
}

const RWDBValue* RWDBCursor::current(size_t position) const
{
    // There is no row before the first fetch (next_ is 0) or after the end.
    if (!result_ || next_ == 0 || next_ > result_->rows.size())
        return nullptr;
    const auto& row = result_->rows[next_ - 1];
    return position < row.size() ? &row[position] : nullptr;
}

bool RWDBCursor::isNull(const std::string& column) const
{
    return isNull(schema_.index(column));
}

bool RWDBCursor::isNull(size_t position) const
{
    const RWDBValue* v = current(position);
    // A column that does not exist, or the lack of a current row, also counts as null.
    return !v || v->isNull();
}
