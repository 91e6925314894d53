/*
 * Runs SQL against MariaDB through the C client's prepared-statement interface and maps its errors
 * to RWDBStatus. MariaDbBackend::connect initialises the client library once per process and opens
 * a session with a 10-second connect timeout and utf8mb4. It sets the session zone to UTC, then
 * hands the handle to a MariaDbConnection, which closes it on destruction. execute prepares each
 * statement anew and binds parameters from Slot storage. It then either reports affected rows or
 * buffers the whole result and converts each fetched row to RWDBValues. A failure whose error
 * number means the link is gone marks the connection invalid through lost.
 */
#include "platform/db/mariadb/MariaDbBackend.h"

#include <mysql.h>
#include <errmsg.h>

#include <cstring>
#include <mutex>

namespace {

// A lock wait that ran out (1205) or a deadlock that chose this statement
// (1213): the server gave up waiting for another user's lock.
RWDBStatus withBusy(RWDBStatus status)
{
    // Busy is set from the first vendor error only; any other number, including 0 for no error,
    // clears it.
    status.setBusy(status.vendorError1() == 1205 || status.vendorError1() == 1213);
    return status;
}

// Reads the last error of the connection handle, used before a statement exists and for
// transaction calls; e.g. what "COMMIT" gives the message "COMMIT failed".
RWDBStatus clientError(MYSQL* m, const std::string& what)
{
    return withBusy(
        RWDBStatus(RWDBStatus::serverError, what + " failed", static_cast<long>(mysql_errno(m)), mysql_error(m)));
}

// Like clientError but reads the statement handle, which holds the errors of prepare, bind,
// execute and fetch.
RWDBStatus stmtError(MYSQL_STMT* st, const std::string& what)
{
    return withBusy(RWDBStatus(RWDBStatus::serverError, what + " failed", static_cast<long>(mysql_stmt_errno(st)),
                               mysql_stmt_error(st)));
}

// Client error numbers for a link that dropped or could not be made; only these make lost mark the
// connection invalid.
bool connectionLost(unsigned err)
{
    return err == CR_SERVER_GONE_ERROR || err == CR_SERVER_LOST || err == CR_CONNECTION_ERROR ||
           err == CR_CONN_HOST_ERROR;
}

// Milliseconds become microseconds in second_part, e.g. 250 ms gives 250000; the memset clears
// every field not set here, such as neg.
MYSQL_TIME toMysqlTime(const RWDBDateTime& d)
{
    MYSQL_TIME t;
    std::memset(&t, 0, sizeof t);
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = d.hour();
    t.minute = d.minute();
    t.second = d.second();
    t.second_part = static_cast<unsigned long>(d.millisecond()) * 1000;
    t.time_type = MYSQL_TIMESTAMP_DATETIME;
    return t;
}

// Storage of one bound parameter or result column.
struct Slot {
    // MYSQL_BIND entries point into these fields, so a vector of Slots is sized once and never
    // grows between binding and the last execute or fetch.
    long long i = 0;
    double d = 0;
    MYSQL_TIME t{};
    std::string s;
    // Byte count of string data: set here for parameters, written by the client for each fetched
    // result column.
    unsigned long length = 0;
    // Written by the client per fetched column; error is set when that column's value did not fit
    // its buffer.
    my_bool isNull = 0;
    my_bool error = 0;
};

// Owns the client handle; valid_ turns false once an error says the link is lost and nothing turns
// it back.
class MariaDbConnection : public DBBackendConnection {
public:
    explicit MariaDbConnection(MYSQL* m) : m_(m) { }
    ~MariaDbConnection() override { mysql_close(m_); }

    bool isValid() const override { return valid_; }

    RWDBResult execute(const std::string& sql, const std::vector<RWDBValue>& params) override
    {
        RWDBResult r;
        MYSQL_STMT* st = mysql_stmt_init(m_);
        if (!st) {
            r.status = clientError(m_, "Statement");
            return r;
        }
        // Closes the statement on every return path, including the early failures; MetaFree,
        // declared later, is destroyed before it.
        struct Closer {
            MYSQL_STMT* st;
            ~Closer() { mysql_stmt_close(st); }
        } closer{st};
        if (mysql_stmt_prepare(st, sql.c_str(), sql.size()))
            return fail(r, st, "Prepare");

        // Sized before binding and never resized, so the buffer pointers stay valid through
        // execute.
        std::vector<Slot> in(params.size());
        std::vector<MYSQL_BIND> pb(params.size());
        // Zeroing leaves is_null, length and is_unsigned cleared for types that don't set them; a
        // NoType value needs only MYSQL_TYPE_NULL.
        std::memset(pb.data(), 0, pb.size() * sizeof(MYSQL_BIND));
        for (size_t i = 0; i < params.size(); ++i) {
            const RWDBValue& v = params[i];
            Slot& s = in[i];
            MYSQL_BIND& b = pb[i];
            switch (v.type()) {
            case RWDBValue::NoType:
                b.buffer_type = MYSQL_TYPE_NULL;
                break;
            case RWDBValue::Int:
                s.i = v.asInt64();
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &s.i;
                break;
            case RWDBValue::UInt:
                // Stored in the signed field but flagged unsigned, so the server reads the same
                // bits as unsigned; e.g. 2^63 keeps its value.
                s.i = static_cast<long long>(v.asUnsigned64());
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &s.i;
                b.is_unsigned = 1;
                break;
            case RWDBValue::Double:
                s.d = v.asDouble();
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &s.d;
                break;
            case RWDBValue::String:
                // Copied into the slot so the bound buffer lives as long as the slot; the explicit
                // length lets zero bytes inside the string pass through.
                s.s = v.asString();
                s.length = s.s.size();
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = s.s.data();
                b.buffer_length = s.length;
                b.length = &s.length;
                break;
            case RWDBValue::DateTime:
                s.t = toMysqlTime(v.asDateTime());
                b.buffer_type = MYSQL_TYPE_DATETIME;
                b.buffer = &s.t;
                break;
            }
        }
        // bind_param is skipped when the statement has no placeholders.
        if (!pb.empty() && mysql_stmt_bind_param(st, pb.data()))
            return fail(r, st, "Bind");
        if (mysql_stmt_execute(st))
            return fail(r, st, "Execute");

        // No metadata means the statement made no result set, unless the statement's error number
        // is set, in which case the call itself failed.
        MYSQL_RES* meta = mysql_stmt_result_metadata(st);
        if (!meta) {
            if (mysql_stmt_errno(st))
                return fail(r, st, "Execute");
            r.rowsAffected = static_cast<long long>(mysql_stmt_affected_rows(st));
            return r;
        }
        struct MetaFree {
            MYSQL_RES* m;
            ~MetaFree() { mysql_free_result(m); }
        } metaFree{meta};
        // Makes store_result fill each field's max_length, which sizes the string buffers below so
        // whole values fit.
        my_bool updateMax = 1;
        mysql_stmt_attr_set(st, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
        // Buffers every row on the client before the first fetch.
        if (mysql_stmt_store_result(st))
            return fail(r, st, "Fetch");

        unsigned n = mysql_num_fields(meta);
        MYSQL_FIELD* fields = mysql_fetch_fields(meta);
        r.hasTable = true;
        std::vector<Slot> out(n);
        std::vector<MYSQL_BIND> rb(n);
        std::memset(rb.data(), 0, rb.size() * sizeof(MYSQL_BIND));
        std::vector<RWDBValue::ValueType> kinds(n);
        for (unsigned c = 0; c < n; ++c) {
            r.columns.push_back(fields[c].name ? fields[c].name : "");
            MYSQL_BIND& b = rb[c];
            Slot& s = out[c];
            b.is_null = &s.isNull;
            b.error = &s.error;
            b.length = &s.length;
            switch (fields[c].type) {
            case MYSQL_TYPE_TINY:
            case MYSQL_TYPE_SHORT:
            case MYSQL_TYPE_LONG:
            case MYSQL_TYPE_INT24:
            case MYSQL_TYPE_LONGLONG:
            // YEAR arrives as an integer, like the other integer types.
            case MYSQL_TYPE_YEAR:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &s.i;
                // Unsigned columns share the signed slot; kinds records how to read the bits back.
                b.is_unsigned = (fields[c].flags & UNSIGNED_FLAG) ? 1 : 0;
                kinds[c] = b.is_unsigned ? RWDBValue::UInt : RWDBValue::Int;
                break;
            case MYSQL_TYPE_FLOAT:
            case MYSQL_TYPE_DOUBLE:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &s.d;
                kinds[c] = RWDBValue::Double;
                break;
            case MYSQL_TYPE_DATE:
            case MYSQL_TYPE_DATETIME:
            case MYSQL_TYPE_TIMESTAMP:
                b.buffer_type = MYSQL_TYPE_DATETIME;
                b.buffer = &s.t;
                kinds[c] = RWDBValue::DateTime;
                break;
            default:
                // Any other type is read as text; max_length plus one byte for the terminator,
                // e.g. a longest value of 12 bytes gives a 13-byte buffer.
                s.s.assign(fields[c].max_length + 1, '\0');
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = s.s.data();
                b.buffer_length = s.s.size();
                kinds[c] = RWDBValue::String;
            }
        }
        if (n && mysql_stmt_bind_result(st, rb.data()))
            return fail(r, st, "Bind result");
        int rc;
        // A truncated fetch still yields a row; truncated strings are cut to their buffer below.
        while ((rc = mysql_stmt_fetch(st)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
            std::vector<RWDBValue> row;
            row.reserve(n);
            for (unsigned c = 0; c < n; ++c) {
                const Slot& s = out[c];
                // A NULL column becomes a value of NoType.
                if (s.isNull) {
                    row.emplace_back();
                    continue;
                }
                switch (kinds[c]) {
                case RWDBValue::Int:
                    row.emplace_back(s.i);
                    break;
                case RWDBValue::UInt:
                    // Reinterprets the stored bits; e.g. 18446744073709551615 sits in s.i as -1
                    // and is restored here.
                    row.emplace_back(static_cast<unsigned long long>(s.i));
                    break;
                case RWDBValue::Double:
                    row.emplace_back(s.d);
                    break;
                case RWDBValue::DateTime:
                    // Microseconds back to milliseconds, dropping the rest; e.g. 123456 gives 123.
                    // DATE columns come back with zero time fields.
                    row.emplace_back(RWDBDateTime(static_cast<int>(s.t.year), static_cast<int>(s.t.month),
                                                  static_cast<int>(s.t.day), static_cast<int>(s.t.hour),
                                                  static_cast<int>(s.t.minute), static_cast<int>(s.t.second),
                                                  static_cast<int>(s.t.second_part / 1000)));
                    break;
                default:
                    // length holds the full value length; if it is not below the buffer size the
                    // buffer minus its terminator is kept, e.g. 12 bytes of a 13-byte buffer.
                    row.emplace_back(std::string(s.s.data(), s.length < s.s.size() ? s.length : s.s.size() - 1));
                }
            }
            r.rows.push_back(std::move(row));
        }
        // Any end other than running out of rows is an error, and the rows read so far are
        // dropped.
        if (rc != MYSQL_NO_DATA) {
            r.rows.clear();
            return fail(r, st, "Fetch");
        }
        return r;
    }

    // Sent as plain text without a statement handle; failures are reported as BEGIN.
    RWDBStatus begin() override { return simple("START TRANSACTION", "BEGIN"); }
    RWDBStatus commit() override
    {
        // Transaction calls can also lose the link, so their errors pass through lost.
        if (mysql_commit(m_))
            return lost(clientError(m_, "COMMIT"));
        return RWDBStatus();
    }
    RWDBStatus rollback() override
    {
        if (mysql_rollback(m_))
            return lost(clientError(m_, "ROLLBACK"));
        return RWDBStatus();
    }

private:
    // Sets only status and returns r itself, so each failure in execute is one return; other
    // fields stay as filled so far.
    RWDBResult& fail(RWDBResult& r, MYSQL_STMT* st, const std::string& what)
    {
        r.status = lost(stmtError(st, what));
        return r;
    }
    // Checks the first vendor error against connectionLost and passes the status through
    // unchanged.
    RWDBStatus lost(const RWDBStatus& s)
    {
        if (connectionLost(static_cast<unsigned>(s.vendorError1())))
            valid_ = false;
        return s;
    }
    RWDBStatus simple(const char* sql, const std::string& what)
    {
        if (mysql_query(m_, sql))
            return lost(clientError(m_, what));
        return RWDBStatus();
    }
    MYSQL* m_;
    bool valid_ = true;
};

// mysql_library_init must precede the first mysql_init; call_once also makes threads that connect
// at once wait for it.
std::once_flag libraryInit;

} // namespace

std::unique_ptr<DBBackendConnection> MariaDbBackend::connect(RWDBStatus& status)
{
    std::call_once(libraryInit, [] { mysql_library_init(0, nullptr, nullptr); });
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
        status = RWDBStatus(RWDBStatus::notConnected, "Out of memory for a MariaDB connection");
        return nullptr;
    }
    // Connect timeout in seconds.
    unsigned timeout = 10;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // An empty host or database is passed as null, so the client uses its default host and selects
    // no database.
    if (!mysql_real_connect(m, host_.empty() ? nullptr : host_.c_str(), user_.c_str(), password_.c_str(),
                            database_.empty() ? nullptr : database_.c_str(), port_, nullptr, 0)) {
        status = RWDBStatus(RWDBStatus::notConnected, "Could not connect", static_cast<long>(mysql_errno(m)),
                            mysql_error(m));
        // Closed here because no connection object takes the handle over.
        mysql_close(m);
        return nullptr;
    }
    // Date-times are kept in UTC; the session zone must not shift them.
    mysql_query(m, "SET time_zone = '+00:00'");
    status = RWDBStatus();
    // The connection object takes ownership of m and closes it when destroyed.
    return std::make_unique<MariaDbConnection>(m);
}
