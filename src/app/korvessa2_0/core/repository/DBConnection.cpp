/*
 * Runs each repository statement, select and transaction step on a pooled connection, turning
 * failures into logged status instead of exceptions. Each statement first asks refused() whether
 * its transaction can still take it, then runs on the connection. afterExecute and the fetch
 * methods pass any failure to failureReport, which logs it and stores it as lastStatus.
 * beginTransaction, commitTransaction and rollbackTransaction share the body's inTransaction,
 * rolledBack, detached and beginFailure flags. The body's destructor rolls back whatever is still
 * open before the connection goes back to the pool.
 */
#include "app/korvessa2_0/core/repository/DBConnection.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBConnectionImp.h"

namespace {

// Asked on each statement rather than cached; false while no ServerConfig instance exists.
bool tracing()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_SQL);
}

// Logs one string argument through a format with a single %s.
void info(const char* format, const std::string& text)
{
    Logger::log(logger, Logger::Info, 0, format, text.c_str());
}

// Reported when a fetch found no failure of its own but the connection is no longer valid; one
// shared instance, built on first use.
const RWDBStatus& notConnected()
{
    static const RWDBStatus s(RWDBStatus::notConnected, "Not connected");
    return s;
}

} // namespace

DBConnectionImp::~DBConnectionImp()
{
    // The pool gets the connection back valid or not; a connection of no pool
    // is found in none and changes nothing. A detached transaction has nothing
    // open in the database.
    if (connection.isValid() && inTransaction && !detached)
        connection.rollbackTransaction();
    persistence.releaseConnection(connection);
}

// Nothing is acquired, so isValid() stays false for the life of this handle.
DBConnection::DBConnection() : RWHandleBase(new DBConnectionImp(Persistence(), RWDBConnection()))
{ }

// acquireConnection is not const, hence the cast. It may block until the pool has a slot, and it
// can return an empty connection, which leaves isValid() false.
DBConnection::DBConnection(const Persistence& persistence)
    : RWHandleBase(new DBConnectionImp(persistence, const_cast<Persistence&>(persistence).acquireConnection()))
{ }

// Copies share one body, so the connection and its transaction state are released only when the
// last copy goes.
DBConnection::DBConnection(const DBConnection& other) : RWHandleBase(other)
{ }

DBConnection& DBConnection::operator=(const DBConnection& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

DBConnection::~DBConnection() = default;

DBConnectionImp& DBConnection::imp() const
{
    return static_cast<DBConnectionImp&>(body());
}

bool DBConnection::isValid() const
{
    // The handle must have a body and the underlying connection must be open.
    return RWHandleBase::isValid() && imp().connection.isValid();
}

bool DBConnection::hasError() const
{
    // lastStatus starts as success and is set only by failureReport and a failed begin, so a
    // connected handle reports no error until one of those happens.
    return !isValid() || !imp().lastStatus.isSuccess();
}

RWDBSelector DBConnection::selector() const
{
    return imp().persistence.selector();
}

RWDBTable DBConnection::table(const std::string& name) const
{
    return imp().persistence.table(name);
}

void DBConnection::failureReport(const RWDBStatus& s, const std::string& text)
{
    // With tracing on, the statement was already logged before it ran; without it, its text is
    // logged here, and only on failure.
    if (!tracing())
        info("SQL TRACE: %s", text);
    DBConnectionImp& b = imp();
    b.lastStatus = s;
    // errorCode is the layer's code. Vendor codes follow only when the database supplied a first
    // one, and the second only alongside the first.
    Logger::log(logger, Logger::Info, 0, "SQL Failed: (%d) %s", static_cast<int>(s.errorCode()), s.message().c_str());
    if (s.vendorError1() != 0) {
        Logger::log(logger, Logger::Info, 0, "SQL Failed, vendor 1: (%ld) %s", s.vendorError1(),
                    s.vendorMessage1().c_str());
        if (s.vendorError2() != 0)
            Logger::log(logger, Logger::Info, 0, "SQL Failed, vendor 2: (%ld) %s", s.vendorError2(),
                        s.vendorMessage2().c_str());
    }
}

// True when a statement must not reach the database because its transaction is detached. A failed
// begin hands back its own status, since beginFailure is invalid only then. A detach after an
// inner rollback leaves beginFailure at its default and gets a generic invalidUsage status.
bool DBConnection::refused(RWDBStatus& status) const
{
    const DBConnectionImp& b = imp();
    if (!b.detached)
        return false;
    if (!b.beginFailure.isValid()) {
        status = b.beginFailure;
        return true;
    }
    status = RWDBStatus(RWDBStatus::invalidUsage,
                        "Statement refused: the transaction was rolled back and could not be begun again");
    return true;
}

DBSelectorReader DBConnection::reader(const RWDBSelector& selector)
{
    // The trace is written before the refusal check, so a refused select is still traced.
    if (tracing())
        info("SQL TRACE: %s", selector.asString(imp().connection.dialect(), true));
    RWDBStatus no;
    if (refused(no)) {
        // A refused select gets a reader over an empty result that carries the refusal status, so
        // the caller's first fetch reports it and returns -1 without running anything.
        RWDBResult r;
        r.status = no;
        return DBSelectorReader(selector, RWDBReader(std::make_shared<RWDBResult>(r), RWDBSchema()));
    }
    return DBSelectorReader(selector, selector.reader(imp().connection));
}

DBSelectorCursor DBConnection::cursor(const RWDBSelector& selector)
{
    if (tracing())
        info("SQL TRACE: %s", selector.asString(imp().connection.dialect(), true));
    RWDBStatus no;
    if (refused(no)) {
        RWDBResult r;
        r.status = no;
        return DBSelectorCursor(selector, RWDBCursor(std::make_shared<RWDBResult>(r), RWDBSchema()));
    }
    return DBSelectorCursor(selector, selector.cursor(imp().connection));
}

int DBConnection::fetch(DBSelectorReader& r)
{
    // Advancing the reader returns whether a row was read; its status then tells a clean end of
    // rows from a failure.
    bool row = r.reader();
    const RWDBStatus& s = r.reader.status();
    if (!isValid() || !s.isSuccess()) {
        // A success status on an invalid connection is replaced by the shared not-connected
        // status, so the log and lastStatus still name a cause.
        failureReport(s.isSuccess() ? notConnected() : s, r.selector.asString(imp().connection.dialect(), true));
        return -1;
    }
    return row ? 1 : 0;
}

int DBConnection::fetch(DBSelectorCursor& c)
{
    RWDBStatus s = c.cursor.fetchRow();
    if (!isValid() || !s.isSuccess()) {
        failureReport(s.isSuccess() ? notConnected() : s, c.selector.asString(imp().connection.dialect(), true));
        return -1;
    }
    // 1 for endOfFetch and 0 for a fetched row, the opposite of the reader's convention.
    return s.errorCode() == RWDBStatus::endOfFetch ? 1 : 0;
}

void DBConnection::afterExecute(const RWDBResult& result, const std::string& text)
{
    if (tracing())
        info("SQL TRACE: %s", text);
    // The text passed in is what failureReport logs when tracing is off.
    if (!result.status.isSuccess())
        failureReport(result.status, text);
}

void DBConnection::execute(const RWDBUpdater& updater)
{
    // r.status starts as success and refused() overwrites it with any refusal. Only an unrefused
    // statement replaces r with the real result, so afterExecute treats both cases alike.
    RWDBResult r;
    if (!refused(r.status))
        r = updater.execute(imp().connection);
    afterExecute(r, updater.asString(imp().connection.dialect(), true));
}

void DBConnection::execute(const RWDBInserter& inserter)
{
    RWDBResult r;
    if (!refused(r.status))
        r = inserter.execute(imp().connection);
    afterExecute(r, inserter.asString(imp().connection.dialect(), true));
}

void DBConnection::execute(const RWDBDeleter& deleter)
{
    RWDBResult r;
    if (!refused(r.status))
        r = deleter.execute(imp().connection);
    afterExecute(r, deleter.asString(imp().connection.dialect(), true));
}

RWDBStatus DBConnection::beginTransaction()
{
    DBConnectionImp& b = imp();
    // No nesting: a begin inside an open transaction returns success without touching the database
    // or the flags.
    if (b.inTransaction)
        return RWDBStatus();
    RWDBStatus s = b.connection.beginTransaction();
    // The flags are set even when the begin fails, so the transaction still has to be ended by a
    // commit or rollback, which clear them.
    b.inTransaction = true;
    b.rolledBack = false;
    b.detached = false;
    b.beginFailure = RWDBStatus();
    if (s.errorCode() != RWDBStatus::ok) {
        // Both vendor pairs are logged whatever their values.
        Logger::log(logger, Logger::Info, 0, "BEGIN TRANSACTION failed with: (%ld) %s", s.vendorError1(),
                    s.vendorMessage1().c_str());
        Logger::log(logger, Logger::Info, 0, "BEGIN TRANSACTION failed with: (%ld) %s", s.vendorError2(),
                    s.vendorMessage2().c_str());
        b.lastStatus = s;
        // No transaction is open: the statements meant for it are refused
        // rather than run one by one on their own, and its commit fails, so
        // that nothing of it is stored in part.
        b.detached = true;
        b.beginFailure = s;
    }
    return s;
}

RWDBStatus DBConnection::commitTransaction()
{
    DBConnectionImp& b = imp();
    // Set by any rollback of an open transaction and cleared only by the next beginTransaction, so
    // every commit until then fails with invalidUsage.
    if (b.rolledBack) {
        Logger::log(logger, Logger::Error, 0, "Attempting to commit a rolled back transaction");
        // What ran after the inner rollback belongs to the failed transaction:
        // it is rolled back too, so nothing of the transaction is stored.
        if (b.inTransaction) {
            // A detached transaction has no database transaction to roll back.
            if (b.connection.isValid() && !b.detached)
                b.connection.rollbackTransaction();
            b.inTransaction = false;
            b.detached = false;
        }
        return RWDBStatus(RWDBStatus::invalidUsage, "Attempting to commit a rolled back transaction");
    }
    if (!b.inTransaction)
        return RWDBStatus();
    if (!b.beginFailure.isValid()) {
        // The transaction never began: nothing of it was stored.
        RWDBStatus s = b.beginFailure;
        b.inTransaction = false;
        b.detached = false;
        b.beginFailure = RWDBStatus();
        return s;
    }
    if (tracing())
        info("SQL TRACE: %s", "COMMIT");
    RWDBStatus s = b.connection.commitTransaction();
    if (!s.isSuccess())
        failureReport(s, "COMMIT");
    // inTransaction is cleared whether or not the commit succeeded, so a later begin starts
    // afresh.
    b.inTransaction = false;
    return s;
}

RWDBStatus DBConnection::rollbackTransaction(bool endTransaction)
{
    DBConnectionImp& b = imp();
    if (!b.inTransaction)
        return RWDBStatus();
    if (tracing())
        info("SQL TRACE: %s", "ROLLBACK");
    // A detached transaction has nothing open in the database, so its rollback succeeds without
    // reaching it.
    RWDBStatus s = b.detached ? RWDBStatus() : b.connection.rollbackTransaction();
    if (!s.isSuccess())
        failureReport(s, "ROLLBACK");
    // true ends the transaction and clears its state for a later begin; false keeps it open for
    // its owner.
    if (endTransaction) {
        b.inTransaction = false;
        b.detached = false;
        b.beginFailure = RWDBStatus();
    } else if (!b.detached) {
        // The connection stays inside the transaction for its owner: statements
        // until the owner's (failing) commit run in a new database transaction
        // that the commit rolls back, never on their own.
        b.detached = !b.connection.beginTransaction().isValid();
    }
    // Set even when endTransaction cleared the transaction, so a commit attempted afterwards still
    // fails with invalidUsage.
    b.rolledBack = true;
    return s;
}

bool DBConnection::inTransaction() const
{
    return imp().inTransaction;
}

Persistence DBConnection::getPersistence() const
{
    return imp().persistence;
}

int DBConnection::getErrorCode() const
{
    const DBConnectionImp& b = imp();
    // While the connection is open, the stored failure counts. Once it is not, the connection's
    // own status explains why, for example a connect that failed inside acquireConnection.
    return static_cast<int>(b.connection.isValid() ? b.lastStatus.errorCode() : b.connection.status().errorCode());
}

std::string DBConnection::getErrorMessage() const
{
    const DBConnectionImp& b = imp();
    return b.connection.isValid() ? b.lastStatus.message() : b.connection.status().message();
}

long DBConnection::getVendorError1() const
{
    // Vendor details come from the connection's status, not from lastStatus.
    return imp().connection.status().vendorError1();
}
long DBConnection::getVendorError2() const
{
    return imp().connection.status().vendorError2();
}
std::string DBConnection::getVendorMessage1() const
{
    return imp().connection.status().vendorMessage1();
}
std::string DBConnection::getVendorMessage2() const
{
    return imp().connection.status().vendorMessage2();
}

bool DBConnection::isBusy() const
{
    // Checks only for a body, so a disconnected handle can still report a busy failure stored in
    // lastStatus.
    return RWHandleBase::isValid() && imp().lastStatus.isBusy();
}

std::string DBConnection::describeFailure() const
{
    if (!hasError())
        return std::string();
    std::string text = getErrorMessage();
    const std::string vendor = getVendorMessage1();
    // For example, a message "Statement failed" with vendor text "database is locked" gives
    // "Statement failed: database is locked"; an empty vendor text adds nothing.
    if (!vendor.empty())
        text += ": " + vendor;
    return text;
}
