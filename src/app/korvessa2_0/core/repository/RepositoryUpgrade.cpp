#include "app/korvessa2_0/core/repository/RepositoryUpgrade.h"

#include <cinttypes>
#include <set>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/BaseProfileSettings.h"
#include "app/korvessa2_0/core/repository/DBSelectorReader.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "platform/db/RWDBExpr.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBUpdater.h"

namespace {

// The settings base profile 1 lacks are inserted; returns how many, or -1.
int addBaseProfileSettings(DBConnection& connection)
{
    RWDBTable details = connection.table("PROFILE_DETAILS");
    RWDBSelector select = connection.selector();
    select << details["PARAM_ID"];
    select.where(details["PROFILE_ID"] == 1);
    DBSelectorReader reader = connection.reader(select);
    std::set<int32_t> held;
    int fetched;
    while ((fetched = connection.fetch(reader)) > 0)
        held.insert(reader["PARAM_ID"].asInt());
    if (fetched < 0 || connection.hasError())
        return -1;
    int added = 0;
    for (size_t i = 0; i < kBaseProfileSettingCount; ++i) {
        const BaseProfileSetting& s = kBaseProfileSettings[i];
        if (held.count(s.paramId))
            continue;
        RWDBInserter insert = details.inserter();
        insert.set("PROFILE_ID", 1);
        insert.set("PARAM_ID", s.paramId);
        insert.set("PARAM_SUBID", 0);
        insert.set("PARAM_TYPE", s.isText ? "S " : "I ");
        insert.set("INT_VAL", s.isText ? 0 : s.intValue);
        insert.set("STR_VAL", s.isText && *s.text ? RWDBExpr(s.text) : RWDBExpr());
        connection.execute(insert);
        if (connection.hasError())
            return -1;
        ++added;
    }
    return added;
}

} // namespace

bool RepositoryUpgrade::run(Persistence& persistence)
{
    const uint64_t version = persistence.getCurrentVersion();
    if (version >= BASE_PROFILE_VERSION)
        return true;
    DBConnection connection(persistence);
    DBTransaction transaction(connection);
    const int added = transaction.beginFailed() ? -1 : addBaseProfileSettings(transaction);
    if (added >= 0) {
        RWDBTable control = transaction.table("KORVESSA_CONTROL");
        RWDBUpdater update = control.updater();
        update << control["CURRENT_VERSION"].assign(static_cast<int64_t>(BASE_PROFILE_VERSION));
        update.where(control["CURRENT_VERSION"] < static_cast<int64_t>(BASE_PROFILE_VERSION));
        transaction.execute(update);
    }
    if (added < 0 || transaction.hasError() || !transaction.commit().isSuccess()) {
        transaction.rollback();
        Logger::log(logger, Logger::Error, 0,
                    "The persistence database could not be upgraded from version '%" PRIu64 "' to '%" PRIu64
                    "'; the base profile's settings are missing.",
                    version, static_cast<uint64_t>(BASE_PROFILE_VERSION));
        return false;
    }
    Logger::log(logger, Logger::Info, 0,
                "The persistence database was upgraded from version '%" PRIu64 "' to '%" PRIu64
                "': %d settings added to the base profile.",
                version, static_cast<uint64_t>(BASE_PROFILE_VERSION), added);
    return true;
}
