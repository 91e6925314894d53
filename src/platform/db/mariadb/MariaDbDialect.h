/*
 * Gives the renderer MariaDB's spellings: identifiers in back quotes, the current UTC time as a
 * server function, and user functions that add no bound values.
 */
#pragma once
// MariaDB: back-quoted names; UTC date-times with milliseconds.
#include "platform/db/DBDialect.h"

class MariaDbDialect : public DBDialect {
public:
    const char* name() const override { return "mariadb"; }
    std::string quote(const std::string& identifier) const override { return "`" + identifier + "`"; }
    std::string systemDateTime() const override { return "UTC_TIMESTAMP(3)"; }
    std::string currentUser(std::vector<RWDBValue>&) const override { return "CURRENT_USER()"; }
    std::string systemUser(std::vector<RWDBValue>&) const override { return "SYSTEM_USER()"; }
};
