/*
 * Builds the SQL fragments SQLite needs. Both user functions become a bound parameter holding the
 * account name of the effective user, or the numeric uid when the password database has no entry
 * for it.
 */
#include "platform/db/sqlite/SqliteDialect.h"

#include <pwd.h>
#include <unistd.h>

namespace {
std::string processUser()
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(geteuid());
}
} // namespace

std::string SqliteDialect::quote(const std::string& identifier) const
{
    return "\"" + identifier + "\"";
}

std::string SqliteDialect::systemDateTime() const
{
    // %f gives seconds with three decimals, so a value looks like 2000-01-31 12:00:05.250.
    return "strftime('%Y-%m-%d %H:%M:%f', 'now')";
}

std::string SqliteDialect::currentUser(std::vector<RWDBValue>& params) const
{
    // The value is appended to params and a placeholder is returned. The caller must therefore
    // build params in the same order the fragments appear in the SQL.
    params.emplace_back(processUser());
    return "?";
}

std::string SqliteDialect::systemUser(std::vector<RWDBValue>& params) const
{
    return currentUser(params);
}
