#pragma once
// Reads the rows of an executed select one by one; columns are taken by name
// (alias or column name) or by position. A failure to run the statement shows
// in status() and makes the first advance return false.
#include <memory>
#include <string>

#include "platform/db/RWDBResult.h"
#include "platform/db/RWDBSchema.h"

class RWDBReader {
public:
    RWDBReader();
    RWDBReader(std::shared_ptr<const RWDBResult> result, RWDBSchema schema);

    // Advances to the next row; false at the end or after a failure.
    bool operator()();
    const RWDBStatus& status() const;

    // Throws std::out_of_range for a column the select does not have.
    const RWDBValue& operator[](const std::string& column) const;
    const RWDBValue& operator[](size_t position) const;
    bool isNull(const std::string& column) const { return (*this)[column].isNull(); }

    const RWDBSchema& schema() const { return schema_; }

private:
    std::shared_ptr<const RWDBResult> result_;
    RWDBSchema schema_;
    size_t next_ = 0; // index of the row after the current one
    RWDBStatus status_;
};
