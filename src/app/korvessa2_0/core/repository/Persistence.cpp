/*
 * Holds one repository pool: it builds the database handle for the chosen back end, hands out
 * connections up to maxConnections and takes them back. acquireConnection reserves a slot under
 * the body's lock, then opens and validates the connection outside that lock through
 * openConnection, and finally records it in inUse. releaseConnection removes a connection and
 * wakes a waiter, while endWaits makes every waiting or later-blocked caller return an empty
 * connection. connect() opens one connection, reads the control row's versions and boot data into
 * the body, and stamps a new boot.
 */
#include "app/korvessa2_0/core/repository/Persistence.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <mutex>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/PersistenceImp.h"
#include "app/korvessa2_0/core/repository/RepositorySetup.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBManager.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWDateTime.h"

namespace {

// The access module of each repository type on this platform.
const char* accessModule(DBType type)
{
    // An unknown type yields an empty module name.
    switch (type) {
    case DBTypeSarvexQtl:
        return "sqlite";
    case DBTypeMySql:
        return "mariadb";
    case DBTypeMsSql:
        return "odbc";
    default:
        return "";
    }
}

// The server as logged: an ODBC connection string given as the server keeps a
// password out of the log.
std::string loggableServer(const std::string& server)
{
    // The search runs on an upper-case copy, so "pwd=" and "Pwd=" are found too; both strings are
    // edited alike to keep their positions aligned. For example, "DSN=x;pwd=abc;UID=u" becomes
    // "DSN=x;pwd=*****;UID=u": the match at 6 ends at the ';' at 13, and the three characters from
    // 10 are replaced.
    std::string out = server;
    std::string upper;
    for (char c : out)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t pos = upper.find("PWD="); pos != std::string::npos; pos = upper.find("PWD=", pos + 1)) {
        size_t end = out.find(';', pos);
        // A password that runs to the end of the string is masked to the end.
        if (end == std::string::npos)
            end = out.size();
        out.replace(pos + 4, end - pos - 4, "*****");
        upper.replace(pos + 4, end - pos - 4, "*****");
    }
    return out;
}

void logDateTime(const char* format, const RWDateTime& dt)
{
    // The format must take six integers in the order year, month, day, hour, minute, second.
    Logger::log(logger, Logger::Info, 0, format, dt.year(), dt.month(), dt.dayOfMonth(), dt.hour(), dt.minute(),
                dt.second());
}

} // namespace

// An empty pool with no database configured.
Persistence::Persistence() : RWHandleBase(new PersistenceImp)
{ }

Persistence::Persistence(int32_t maxConnections, DBType type, const std::string& server, const std::string& user,
                         const std::string& password, const std::string& databaseName, const std::string& port)
    : RWHandleBase(new PersistenceImp)
{
    PersistenceImp& b = imp();
    b.maxConnections = maxConnections;
    b.databaseType = type;
    b.accessLibrary = accessModule(type);
    b.server = server;
    b.user = user;
    b.password = password;
    // For the embedded type, RepositorySetup turns the name into the repository file; the other
    // types pass it through unchanged.
    b.databaseName = type == DBTypeSarvexQtl ? RepositorySetup::repositoryFile(databaseName) : databaseName;
    // openConnection runs this statement to test a fresh connection; "from dual" is left off only
    // for MS SQL.
    b.validationStatement = type == DBTypeMsSql ? "select 1" : "select 1 from dual";
    // The port reaches the module only as a "port=" property, and only when one is given.
    std::string properties = port.empty() ? std::string() : "port=" + port;
    b.database = RWDBManager::database(b.accessLibrary, server, user, password, b.databaseName, properties);
    // A zero or negative maximum gives zero default connections.
    b.database.defaultConnections(maxConnections > 0 ? static_cast<size_t>(maxConnections) : 0);
    // A module that fails to load is only logged: the object is still built, and isValid() then
    // reports false.
    if (!b.database.isValid()) {
        RWDBStatus s = b.database.status();
        // When the module gives no first vendor message, its general message is logged in its
        // place.
        Logger::log(logger, Logger::Info, 0, "Load of database module failed with vendor error1: (%ld) %s",
                    s.vendorError1(), s.vendorMessage1().empty() ? s.message().c_str() : s.vendorMessage1().c_str());
        Logger::log(logger, Logger::Info, 0, "Load of database module failed with vendor error2: (%ld) %s",
                    s.vendorError2(), s.vendorMessage2().c_str());
    }
    // Only MySQL is treated as lacking date defaults.
    b.dateDefaults = type != DBTypeMySql;
    b.mySql = type == DBTypeMySql;
}

Persistence::~Persistence() = default;

PersistenceImp& Persistence::imp() const
{
    return static_cast<PersistenceImp&>(body());
}

DBType Persistence::dbTypeFromName(const std::string& name)
{
    // Exact, case-sensitive match: any other name, lower case included, is DBTypeUnknown.
    if (name == "SARVEX_QTL")
        return DBTypeSarvexQtl;
    if (name == "MYSQL")
        return DBTypeMySql;
    if (name == "MS_SQL")
        return DBTypeMsSql;
    return DBTypeUnknown;
}

Persistence* Persistence::instance(int32_t maxConnections, DBType type, const std::string& server,
                                   const std::string& user, const std::string& password,
                                   const std::string& databaseName, const std::string& port)
{
    // An existing instance wins and the arguments are then ignored; an unknown type never creates
    // one.
    if (Persistence* existing = getInstance())
        return existing;
    if (type == DBTypeUnknown)
        return nullptr;
    return create(maxConnections, type, server, user, password, databaseName, port);
}

bool Persistence::isValid() const
{
    return RWHandleBase::isValid() && imp().database.isValid();
}

uint64_t Persistence::getCurrentVersion() const
{
    return imp().currentVersion;
}
uint64_t Persistence::getMinimumVersion() const
{
    return imp().minimumVersion;
}
uint32_t Persistence::getBootCount() const
{
    return imp().bootCount;
}
bool Persistence::hasDateDefaults() const
{
    return imp().dateDefaults;
}
bool Persistence::isMySql() const
{
    return imp().mySql;
}
DBType Persistence::getType() const
{
    return static_cast<DBType>(imp().databaseType);
}

bool Persistence::isVersionCompatible() const
{
    // The server's version must lie within the repository's range. With minimum 3 and current 5, a
    // server version of 4 is compatible and 6 is not.
    return imp().minimumVersion <= SERVER_VERSION && imp().currentVersion >= SERVER_VERSION;
}

RWDBSelector Persistence::selector() const
{
    return imp().database.selector();
}
RWDBTable Persistence::table(const std::string& name) const
{
    return imp().database.table(name);
}

void Persistence::initialise(RWDBConnection& c)
{
    // Only MySQL connections get this session setting. It raises the idle time, in seconds, before
    // the server drops the connection; a failure is logged but the connection is still used.
    if (imp().databaseType != DBTypeMySql)
        return;
    RWDBResult r = c.executeSql("set wait_timeout = 2073600");
    if (!r.status.isSuccess())
        Logger::log(logger, Logger::Error, 0, "RW error (%d): %s", static_cast<int>(r.status.errorCode()),
                    r.status.message().c_str());
}

RWDBConnection Persistence::acquireConnection()
{
    // Cancellation is serviced before any pool state changes, so a cancelled caller leaves no slot
    // reserved.
    rwServiceCancellation();
    PersistenceImp& b = imp();
    bool firstInProcess = false;
    {
        RWMutexLock::LockGuard guard(b.lock);
        // A pool that may hand out nothing would make every caller wait forever.
        if (b.maxConnections <= 0)
            return RWDBConnection();
        // Slots still connecting count as taken. With a maximum of 2, one connection in use and
        // one caller connecting, a third caller waits.
        while (static_cast<int32_t>(b.inUse.size()) + b.reserved >= b.maxConnections) {
            if (b.waitsEnded) {
                Logger::log(logger, Logger::Error, 0,
                            "No repository connection is free and the server stops: the caller gets none.");
                return RWDBConnection();
            }
            Logger::log(logger, Logger::Info, 0, "Wait for a connection to free up.");
            // Sliced: a cancellation of the caller is serviced, and endWaits
            // wakes every waiter.
            b.connectionFreed.wait();
        }
        // The slot is this caller's while it connects, which happens outside the
        // lock: one slow connect must not stall every other acquire and release.
        ++b.reserved;
        // The pool's first acquire takes its first connection as it is, without retries.
        // validatedOnce is set before connecting so that concurrent callers do not also count as
        // first.
        firstInProcess = !b.validatedOnce;
        b.validatedOnce = true;
    }
    RWDBConnection accepted;
    try {
        accepted = openConnection(firstInProcess);
    } catch (...) {
        RWMutexLock::LockGuard guard(b.lock);
        --b.reserved;
        b.connectionFreed.signal();
        throw;
    }
    // The lock is taken again to turn the reservation into an entry in inUse, where
    // releaseConnection later finds it.
    RWMutexLock::LockGuard guard(b.lock);
    --b.reserved;
    b.inUse.push_back(accepted);
    return accepted;
}

RWDBConnection Persistence::openConnection(bool firstInProcess)
{
    PersistenceImp& b = imp();
    // A new connection that fails the validation statement is closed and
    // another one opened, at most as many as the pool holds; the last one is
    // handed out whatever its state, and so is the very first of the process.
    for (int32_t opened = 1;; ++opened) {
        // Each candidate gets the per-session setup, then is validated; it counts as good only
        // when the statement succeeds and returns a result table. For example, with a maximum of
        // 3, two failing candidates are closed and the third is returned as it is.
        RWDBConnection candidate = b.database.connection();
        initialise(candidate);
        bool good = false;
        if (candidate.isValid()) {
            RWDBResult r = candidate.executeSql(b.validationStatement);
            good = r.status.isValid() && r.hasTable;
        }
        if (firstInProcess || good || opened >= b.maxConnections)
            return candidate;
        candidate.close();
    }
}

// Once waitsEnded is set, every acquire that finds the pool full returns an empty connection,
// including ones that start later.
void Persistence::endWaits()
{
    // A handle without a body has no pool to wake.
    if (!RWHandleBase::isValid())
        return;
    PersistenceImp& b = imp();
    RWMutexLock::LockGuard guard(b.lock);
    b.waitsEnded = true;
    b.connectionFreed.signalAll();
}

void Persistence::releaseConnection(const RWDBConnection& connection)
{
    // Called from the destructor of a connection's body, so this is no
    // cancellation point: a cancellation thrown here would end the process.
    if (!RWHandleBase::isValid())
        return;
    PersistenceImp& b = imp();
    RWMutexLock::LockGuard guard(b.lock);
    // A connection not in inUse, such as an empty or already released one, is ignored and wakes
    // nobody.
    auto it = std::find(b.inUse.begin(), b.inUse.end(), connection);
    if (it == b.inUse.end())
        return;
    const bool wasFull = static_cast<int32_t>(b.inUse.size()) >= b.maxConnections;
    b.inUse.erase(it);
    if (wasFull)
        Logger::log(logger, Logger::Info, 0, "Send the wakeup signal to those waiting for connection.");
    // Every release wakes a waiter: with two waiters and two quick releases the
    // second release finds the pool no longer full, and its waiter must not
    // sleep on while a connection is free.
    b.connectionFreed.signal();
}

bool Persistence::connect()
{
    PersistenceImp& b = imp();
    // The connection comes from this pool and goes back to it when conn is destroyed on return.
    DBConnection conn(*this);
    if (!conn.isValid()) {
        // The server is logged through loggableServer, so an ODBC password given in it is masked.
        Logger::log(logger, Logger::Error, 0, "Could not connect to persistence database: %s",
                    loggableServer(b.server).c_str());
        Logger::log(logger, Logger::Error, 0, "RW error (%d): %s", conn.getErrorCode(), conn.getErrorMessage().c_str());
        if (conn.getVendorError1() != 0) {
            Logger::log(logger, Logger::Error, 0, "Database specfic error (%ld): %s", conn.getVendorError1(),
                        conn.getVendorMessage1().c_str());
            if (conn.getVendorError2() != 0)
                Logger::log(logger, Logger::Error, 0, "Database specfic error (%ld): %s", conn.getVendorError2(),
                            conn.getVendorMessage2().c_str());
        }
        return false;
    }

    // One query reads the database's own user names and time together with the control row.
    RWDBTable control = conn.table("KORVESSA_CONTROL");
    RWDBSelector select = conn.selector();
    select << rwdbSystemUser().as("SYSTEMUSER_RESULT") << rwdbCurrentUser().as("CURRENTUSER_RESULT")
           << rwdbSystemDateTime().as("SYSTEMDATE_RESULT") << control["CURRENT_VERSION"] << control["MINIMUM_VERSION"]
           << control["BOOT_COUNT"] << control["LASTBOOT_DATE"];
    select.from(control);
    DBSelectorReader reader = conn.reader(select);
    int rows = 0;
    int fetched;
    // Every row is read and logged; with several rows, the last one's values stay in the body.
    while ((fetched = conn.fetch(reader)) > 0) {
        ++rows;
        b.currentVersion = reader["CURRENT_VERSION"].asUnsigned64();
        b.minimumVersion = reader["MINIMUM_VERSION"].asUnsigned64();
        b.bootCount = reader["BOOT_COUNT"].asUnsigned();
        const RWDBValue& last = reader["LASTBOOT_DATE"];
        RWDateTime lastBoot(RWDateTime::setNull);
        if (!last.isNull())
            lastBoot = last.asDateTime().toDateTime();

        Logger::log(logger, Logger::Info, 0, "\t   Current Server version: %" PRIu64, SERVER_VERSION);
        Logger::log(logger, Logger::Info, 0, "Connected to persistent database.");
        Logger::log(logger, Logger::Info, 0, "\t   system user: %s", reader["SYSTEMUSER_RESULT"].asString().c_str());
        Logger::log(logger, Logger::Info, 0, "\t   current user: %s", reader["CURRENTUSER_RESULT"].asString().c_str());
        logDateTime("\t   system date: %04.4d-%02.2d-%02.2d %02.2d:%02.2d:%02.2d",
                    reader["SYSTEMDATE_RESULT"].asDateTime().toDateTime());
        Logger::log(logger, Logger::Info, 0, "\t   current version: %" PRIu64, b.currentVersion);
        Logger::log(logger, Logger::Info, 0, "\t   miminum version: %" PRIu64, b.minimumVersion);
        if (lastBoot.isValid())
            logDateTime("\tlast boot date: %04.4d-%02.2d-%02.2d %02.2d:%02.2d:%02.2d", lastBoot);
        else
            Logger::log(logger, Logger::Info, 0, "\tlast boot date: never booted");
    }
    // No control row, or a failed fetch, means the boot is not stamped.
    if (rows == 0 || fetched < 0)
        return false;

    // The count is raised in the body before the update and stays raised even if the update fails.
    // The updater has no where clause, so every control row gets the new count and the database's
    // current time.
    b.bootCount += 1;
    RWDBUpdater stamp = control.updater();
    stamp << control["BOOT_COUNT"].assign(b.bootCount) << control["LASTBOOT_DATE"].assign(rwdbSystemDateTime());
    conn.execute(stamp);
    // Success only when no statement on this connection failed, the select included.
    return !conn.hasError();
}
