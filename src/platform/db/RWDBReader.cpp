/*
 * Walks the rows of a shared RWDBResult, already held in memory, with an index. Both a default
 * reader and a result without a table start in invalid-usage status, so their first advance
 * returns false. Reaching the end sets end of fetch, and every later advance returns false as
 * well.
 */
#include "platform/db/RWDBReader.h"

#include <stdexcept>

namespace {
std::shared_ptr<const RWDBResult> notExecuted()
{
    auto r = std::make_shared<RWDBResult>();
    r->status = RWDBStatus(RWDBStatus::invalidUsage, "Reader was not opened on a statement");
    return r;
}
} // namespace

RWDBReader::RWDBReader() : result_(notExecuted()), status_(result_->status)
{ }

RWDBReader::RWDBReader(std::shared_ptr<const RWDBResult> result, RWDBSchema schema)
    : result_(std::move(result)), schema_(std::move(schema)), status_(result_->status)
{
    // A failing status from the statement is kept as it is. Only a successful statement without a
    // result table is turned into invalid usage.
    if (status_.isValid() && !result_->hasTable)
        status_ = RWDBStatus(RWDBStatus::invalidUsage, "Statement returned no result table");
}

bool RWDBReader::operator()()
{
    if (!status_.isValid())
        return false;
    if (next_ >= result_->rows.size()) {
        status_ = RWDBStatus(RWDBStatus::endOfFetch, "End of fetch");
        return false;
    }
    ++next_;
    return true;
}

const RWDBStatus& RWDBReader::status() const
{
    return status_;
}

const RWDBValue& RWDBReader::operator[](size_t position) const
{
    // next_ is 0 before the first advance. After the final false advance it still equals the row
    // count, so the last row stays readable.
    if (next_ == 0 || next_ > result_->rows.size())
        throw std::out_of_range("RWDBReader: no current row");
    const auto& row = result_->rows[next_ - 1];
    if (position >= row.size())
        throw std::out_of_range("RWDBReader: no column at that position");
    return row[position];
}

const RWDBValue& RWDBReader::operator[](const std::string& column) const
{
    // When the result repeats a column name, this takes the first column of that name.
    size_t i = schema_.index(column);
    if (i == RWDBSchema::npos)
        throw std::out_of_range("RWDBReader: no column " + column);
    return (*this)[i];
}
