#pragma once
// A select together with the reader opened on it; columns of the current row
// are read by name (or by alias for a computed column).
#include <string>

#include "platform/db/RWDBReader.h"
#include "platform/db/RWDBSelector.h"

class DBSelectorReader {
public:
    DBSelectorReader() = default;
    DBSelectorReader(const RWDBSelector& s, const RWDBReader& r) : selector(s), reader(r) { }

    const RWDBValue& operator[](const std::string& column) const { return reader[column]; }
    const RWDBValue& operator[](size_t position) const { return reader[position]; }

    RWDBSelector selector;
    RWDBReader reader;
};
