#pragma once
// T-SQL: bracketed names; UTC date-time with sub-second precision; the
// session's current user and login name.
#include "platform/db/DBDialect.h"

class TSqlDialect : public DBDialect {
public:
    const char* name() const override { return "tsql"; }
    std::string quote(const std::string& identifier) const override { return "[" + identifier + "]"; }
    std::string systemDateTime() const override { return "SYSUTCDATETIME()"; }
    std::string currentUser(std::vector<RWDBValue>&) const override { return "CURRENT_USER"; }
    std::string systemUser(std::vector<RWDBValue>&) const override { return "SYSTEM_USER"; }
};
