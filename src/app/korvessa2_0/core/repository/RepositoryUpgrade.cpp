#include "app/korvessa2_0/core/repository/RepositoryUpgrade.h"

#include <cinttypes>
#include <set>
#include <string>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/BaseProfileSettings.h"
#include "app/korvessa2_0/core/repository/DBSelectorReader.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "platform/db/DBSchemaScripts.h"
#include "platform/db/DBScriptRunner.h"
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

// The statement of the back end's schema script that begins with `head`;
// empty when the script has none.
std::string scriptStatement(const RWDBConnection& connection, const std::string& head)
{
    const std::string dialect = connection.dialect().name();
    const std::string script = DBSchemaScripts::text(dialect == "tsql" ? "mssql" : dialect);
    for (const std::string& statement : DBScriptRunner::split(script))
        if (statement.compare(0, head.size(), head) == 0)
            return statement;
    return std::string();
}

// True when the table can be read (a read of no row).
bool tableExists(DBConnection& connection, const std::string& name, const std::string& column)
{
    RWDBTable t = connection.table(name);
    RWDBSelector select = connection.selector();
    select << t[column];
    select.where(t[column] == -1);
    DBSelectorReader reader = connection.reader(select);
    int fetched;
    while ((fetched = connection.fetch(reader)) > 0) { }
    return fetched == 0;
}

// The table of runs under way came with the run traces, after repositories
// of the server's version were first made: one made before lacks it, and
// every run would fail to leave its trace. It is made from the back end's
// own schema script, so that it is the table a new repository has. Made
// outside any transaction: some back ends end an open one at a definition.
bool addRunsUnderWay(Persistence& persistence)
{
    {
        DBConnection probe(persistence);
        if (tableExists(probe, "RUNS_UNDER_WAY", "RUN_ID"))
            return true;
    }
    RWDBConnection connection = persistence.acquireConnection();
    const std::string statement = scriptStatement(connection, "CREATE TABLE RUNS_UNDER_WAY");
    std::string failed;
    const RWDBStatus status = statement.empty() || !connection.isValid()
                                  ? RWDBStatus(RWDBStatus::invalidUsage, "No table definition for RUNS_UNDER_WAY")
                                  : DBScriptRunner::run(connection, statement + ";", &failed);
    persistence.releaseConnection(connection);
    if (!status.isSuccess()) {
        Logger::log(logger, Logger::Error, 0,
                    "The persistence database could not be upgraded: table RUNS_UNDER_WAY could not be created (%s "
                    "%s); runs leave no trace for the next start.",
                    status.message().c_str(), status.vendorMessage1().c_str());
        return false;
    }
    Logger::log(logger, Logger::Info, 0, "The persistence database was upgraded: table RUNS_UNDER_WAY was created.");
    return true;
}

} // namespace

bool RepositoryUpgrade::run(Persistence& persistence)
{
    const bool traces = addRunsUnderWay(persistence);
    const uint64_t version = persistence.getCurrentVersion();
    if (version >= BASE_PROFILE_VERSION)
        return traces;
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
    return traces;
}
