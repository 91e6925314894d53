#pragma once
// SQLite: double-quoted names; date-times as UTC text with milliseconds; the
// embedded database has no users, so both user functions give the name of the
// process's user.
#include "platform/db/DBDialect.h"

class SqliteDialect : public DBDialect {
public:
    const char* name() const override { return "sqlite"; }
    std::string quote(const std::string& identifier) const override;
    std::string systemDateTime() const override;
    std::string currentUser(std::vector<RWDBValue>& params) const override;
    std::string systemUser(std::vector<RWDBValue>& params) const override;
};
