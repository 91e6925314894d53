#pragma once
// A select together with the sequential, read-only cursor opened on it.
// Buffers are bound by column name or position; fetch fills them.
#include <string>

#include "platform/db/RWDBCursor.h"
#include "platform/db/RWDBSelector.h"

class DBSelectorCursor {
public:
    DBSelectorCursor() = default;
    DBSelectorCursor(const RWDBSelector& s, const RWDBCursor& c) : selector(s), cursor(c) { }

    template <class T> void bind(const std::string& column, T* buffer) { cursor.bind(column, buffer); }
    template <class T> void bind(size_t position, T* buffer) { cursor.bind(position, buffer); }
    bool isNull(const std::string& column) const { return cursor.isNull(column); }
    bool isNull(size_t position) const { return cursor.isNull(position); }
    const RWDBSchema& schema() const { return cursor.schema(); }

    RWDBSelector selector;
    RWDBCursor cursor;
};
