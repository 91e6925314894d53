#pragma once
// How one database writes what the statement builder needs: identifier quoting
// and its own functions. Everything else (SELECT, joins, sub-selects, UNION,
// parameters as "?") is common SQL and rendered by the builder.
#include <string>
#include <vector>

#include "platform/db/RWDBValue.h"

class DBDialect {
public:
    virtual ~DBDialect() = default;
    virtual const char* name() const = 0;
    // Quotes a name already checked to be a plain identifier.
    virtual std::string quote(const std::string& identifier) const = 0;
    virtual std::string systemDateTime() const = 0;
    // May add bound values (a database without users binds the process's user).
    virtual std::string currentUser(std::vector<RWDBValue>& params) const = 0;
    virtual std::string systemUser(std::vector<RWDBValue>& params) const = 0;
    virtual std::string trimTrailing(const std::string& argument) const { return "RTRIM(" + argument + ")"; }
};
