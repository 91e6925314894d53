#pragma once
// A sequential, read-only cursor over an executed select. Buffers are bound to
// columns by name or position; each fetchRow() copies the next row into them
// (a NULL gives an empty text or zero) and answers end of fetch (9) after the
// last row. isNull() tests a column of the current row.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RWDBResult.h"
#include "platform/db/RWDBSchema.h"

namespace rwdb {
void assignValue(const RWDBValue& v, std::string& out);
void assignValue(const RWDBValue& v, int& out);
void assignValue(const RWDBValue& v, unsigned& out);
void assignValue(const RWDBValue& v, long& out);
void assignValue(const RWDBValue& v, unsigned long& out);
void assignValue(const RWDBValue& v, long long& out);
void assignValue(const RWDBValue& v, unsigned long long& out);
void assignValue(const RWDBValue& v, double& out);
void assignValue(const RWDBValue& v, RWDBDateTime& out);
void assignValue(const RWDBValue& v, RWDBValue& out);
void assignValue(const RWDBValue& v, RWDateTime& out); // NULL gives a null date-time
} // namespace rwdb

class RWDBCursor {
public:
    RWDBCursor();
    RWDBCursor(std::shared_ptr<const RWDBResult> result, RWDBSchema schema);

    template <class T> void bind(const std::string& column, T* buffer)
    {
        bindings_.push_back(
            {column, RWDBSchema::npos, [buffer](const RWDBValue& v) { rwdb::assignValue(v, *buffer); }});
    }
    template <class T> void bind(size_t position, T* buffer)
    {
        bindings_.push_back({std::string(), position, [buffer](const RWDBValue& v) { rwdb::assignValue(v, *buffer); }});
    }

    RWDBStatus fetchRow();
    const RWDBStatus& status() const;
    bool isNull(const std::string& column) const;
    bool isNull(size_t position) const;
    const RWDBSchema& schema() const { return schema_; }

private:
    struct Binding {
        std::string column;
        size_t position;
        std::function<void(const RWDBValue&)> assign;
    };
    const RWDBValue* current(size_t position) const;
    std::shared_ptr<const RWDBResult> result_;
    RWDBSchema schema_;
    std::vector<Binding> bindings_;
    size_t next_ = 0;
    RWDBStatus status_;
};
