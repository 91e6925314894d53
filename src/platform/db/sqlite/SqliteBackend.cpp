/*
 * Opens one SQLite database file per connect() and hands back a SqliteConnection that owns the
 * handle and closes it when destroyed. Each execute() prepares the SQL, binds the parameters in
 * order by their RWDBValue type, steps through every row into an in-memory RWDBResult, and
 * finalizes the statement. Every SQLite failure becomes an RWDBStatus through sqliteError(), which
 * also marks lock conflicts as busy. Transactions go through begin(), commit() and rollback() on
 * the same connection.
 */
#include "platform/db/sqlite/SqliteBackend.h"

#include <sqlite3.h>

#include <cstdlib>

namespace {

// The time a statement waits for a lock another connection holds. Tests may
// shorten it (KORVESSA_TEST_REPOSITORY_BUSY_MS) to meet a locked repository
// without waiting the full time.
int busyTimeoutMs()
{
    const char* text = std::getenv("KORVESSA_TEST_REPOSITORY_BUSY_MS");
    if (!text || !*text)
        return 30000;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The whole text must be a decimal number from 1 to 30000. For example, "500" gives 500, while
    // "500ms", "0", "-5" and "45000" all fall back to 30000.
    return *end == '\0' && ms > 0 && ms <= 30000 ? static_cast<int>(ms) : 30000;
}

// The message comes from the connection when there is one, and otherwise from SQLite's generic
// text for rc. An extended code keeps its primary code in the low byte, so masking maps every
// IOERR variant to SQLITE_IOERR.
RWDBStatus sqliteError(sqlite3* db, int rc, const std::string& what)
{
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    long code = db ? sqlite3_extended_errcode(db) : rc;
    const int primary = static_cast<int>(code) & 0xff;
    // A full disk or a failed write is about the file, not the statement:
    // the text names the file, so that whoever reads it knows where to look.
    if (db && (primary == SQLITE_FULL || primary == SQLITE_IOERR)) {
        const char* file = sqlite3_db_filename(db, "main");
        if (file && *file)
            msg += std::string(" (file ") + file + ")";
    }
    RWDBStatus status(RWDBStatus::serverError, what + " failed", code, msg);
    // Busy is set for both a busy file and a locked table, which separates a lock wait that ran
    // out from other server errors.
    status.setBusy(primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
    return status;
}

// Owns db_ from construction to destruction. Every statement is prepared, run and finalized within
// one execute() call.
class SqliteConnection : public DBBackendConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) { }
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    bool isValid() const override { return db_ != nullptr; }

    RWDBResult execute(const std::string& sql, const std::vector<RWDBValue>& params) override
    {
        RWDBResult r;
        sqlite3_stmt* st = nullptr;
        // Only the first statement in sql is compiled, because no tail pointer is asked for. Any
        // text after it is not run.
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            r.status = sqliteError(db_, rc, "Prepare");
            return r;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] binds to the first placeholder.
            int idx = static_cast<int>(i + 1);
            const RWDBValue& v = params[i];
            switch (v.type()) {
            case RWDBValue::NoType:
                rc = sqlite3_bind_null(st, idx);
                break;
            case RWDBValue::Int:
                rc = sqlite3_bind_int64(st, idx, v.asInt64());
                break;
            // Unsigned values above the signed range keep their bit pattern and
            // read back unchanged as unsigned.
            case RWDBValue::UInt:
                rc = sqlite3_bind_int64(st, idx, static_cast<sqlite3_int64>(v.asUnsigned64()));
                break;
            case RWDBValue::Double:
                rc = sqlite3_bind_double(st, idx, v.asDouble());
                break;
            case RWDBValue::String:
            // Date-times are bound as their text form. SQLITE_TRANSIENT makes SQLite copy the
            // bytes, which is needed because s is destroyed when this case ends.
            case RWDBValue::DateTime: {
                std::string s = v.asString();
                rc = sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                break;
            }
            }
            // The statement is finalized before returning, so a failed bind leaves no prepared
            // statement behind.
            if (rc != SQLITE_OK) {
                r.status = sqliteError(db_, rc, "Bind");
                sqlite3_finalize(st);
                return r;
            }
        }
        // The column count is known right after prepare. It is zero for statements that return no
        // rows, such as INSERT or UPDATE.
        int ncol = sqlite3_column_count(st);
        r.hasTable = ncol > 0;
        for (int c = 0; c < ncol; ++c) {
            const char* n = sqlite3_column_name(st, c);
            r.columns.push_back(n ? n : "");
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<RWDBValue> row;
            row.reserve(ncol);
            for (int c = 0; c < ncol; ++c) {
                // The type follows each value's storage class, not the declared column type, so
                // one column can give different RWDBValue types from row to row. TEXT and BLOB
                // both go to the default case and are read as text bytes.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<long long>(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default: {
                    const unsigned char* t = sqlite3_column_text(st, c);
                    int len = sqlite3_column_bytes(st, c);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(len)));
                }
                }
            }
            r.rows.push_back(std::move(row));
        }
        // Any step result other than DONE is an error. The rows read so far are dropped, so a
        // caller never sees a partial result.
        if (rc != SQLITE_DONE) {
            r.status = sqliteError(db_, rc, "Execute");
            r.rows.clear();
        } else {
            // sqlite3_changes counts the rows changed by the last INSERT, UPDATE or DELETE on this
            // connection. It is reported only for statements without result columns.
            r.rowsAffected = ncol > 0 ? 0 : sqlite3_changes(db_);
        }
        sqlite3_finalize(st);
        return r;
    }

    // BEGIN IMMEDIATE takes the write lock at once. A busy failure therefore shows up here, not
    // partway through the transaction.
    RWDBStatus begin() override { return simple("BEGIN IMMEDIATE", "BEGIN"); }
    RWDBStatus commit() override
    {
        RWDBStatus s = simple("COMMIT", "COMMIT");
        // A commit that failed (a full disk, a lock) can leave the transaction
        // open: it is rolled back, so that the connection goes back to its
        // pool holding no lock, and nothing of the transaction is stored.
        if (!s.isValid() && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return s;
    }
    RWDBStatus rollback() override { return simple("ROLLBACK", "ROLLBACK"); }

private:
    // Runs fixed SQL that has no parameters and no result; what names the step in the error text.
    RWDBStatus simple(const char* sql, const std::string& what)
    {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? RWDBStatus() : sqliteError(db_, rc, what);
    }
    sqlite3* db_;
};

} // namespace

// A connection needs a file name. Without create_, a missing file makes the open fail. FULLMUTEX
// serializes use of one handle across threads.
std::unique_ptr<DBBackendConnection> SqliteBackend::connect(RWDBStatus& status)
{
    if (path_.empty()) {
        status = RWDBStatus(RWDBStatus::notConnected, "No database file named");
        return nullptr;
    }
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create_ ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path_.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        status = RWDBStatus(RWDBStatus::notConnected, "Could not open database file " + path_, rc,
                            db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
        // closed. Closing a null handle does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs());
    // The outcome of the journal-mode switch is not checked; the connection is returned either
    // way.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    status = RWDBStatus();
    return std::make_unique<SqliteConnection>(db);
}
