/*
 * Runs SQL through an ODBC driver manager and maps its diagnostic records to RWDBStatus.
 * OdbcBackend::connect allocates an ODBC 3 environment and a connection handle and connects
 * without prompting. It hands both handles to an OdbcConnection, which disconnects and frees them
 * on destruction. execute allocates a statement per call, binds parameters from storage that lives
 * until the statement is freed, and reports either the row count or every row, read column by
 * column with SQLGetData. A diagnostic in SQLSTATE class 08 sets lostFlag_, and check then marks
 * the connection invalid; begin turns autocommit off until commit or rollback turn it back on.
 */
#include "platform/db/odbc/OdbcBackend.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {

// Wraps a value in braces and doubles each closing brace, e.g. a}b gives {a}}b}, so ";" and "}"
// inside stay part of the value.
std::string braced(const std::string& v)
{
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

// The first two diagnostic records of a handle as vendor errors.
RWDBStatus diagnostics(SQLSMALLINT type, SQLHANDLE h, RWDBStatus::ErrorCode code, const std::string& what,
                       bool* lost = nullptr)
{
    // Slots with no record keep 0 and empty text; a record whose native code is 0 gets -1 so it
    // differs from a missing one.
    long native[2] = {0, 0};
    std::string text[2];
    bool busy = false;
    // Records are numbered from 1; the loop stops at the first one that can't be read, e.g. after
    // the only record.
    for (SQLSMALLINT i = 1; i <= 2; ++i) {
        SQLCHAR state[6] = {0};
        SQLINTEGER nat = 0;
        // Messages longer than the buffer come back cut.
        SQLCHAR msg[1024] = {0};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &nat, msg, sizeof msg, &len)))
            break;
        native[i - 1] = nat ? nat : -1;
        text[i - 1] = std::string("[") + reinterpret_cast<char*>(state) + "] " + reinterpret_cast<char*>(msg);
        // Class 08 is a connection error; the flag is set only when the caller passes one, and
        // never cleared here.
        if (lost && std::strncmp(reinterpret_cast<char*>(state), "08", 2) == 0)
            *lost = true;
        // A deadlock victim (40001) or a lock wait that ran out (HYT00).
        if (std::strcmp(reinterpret_cast<char*>(state), "40001") == 0 ||
            std::strcmp(reinterpret_cast<char*>(state), "HYT00") == 0)
            busy = true;
    }
    RWDBStatus status(code, what + " failed", native[0], text[0], native[1], text[1]);
    status.setBusy(busy);
    return status;
}

// Owns the environment and connection handles; once valid_ is false nothing sets it back.
class OdbcConnection : public DBBackendConnection {
public:
    OdbcConnection(SQLHENV env, SQLHDBC dbc) : env_(env), dbc_(dbc) { }
    ~OdbcConnection() override
    {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    bool isValid() const override { return valid_; }

    RWDBResult execute(const std::string& sql, const std::vector<RWDBValue>& params) override
    {
        RWDBResult r;
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st))) {
            r.status = check(diagnostics(SQL_HANDLE_DBC, dbc_, RWDBStatus::serverError, "Statement", &lostFlag_));
            return r;
        }
        // Frees the statement on every return path, after the bound parameter storage has been
        // used.
        struct Freer {
            SQLHSTMT st;
            ~Freer() { SQLFreeHandle(SQL_HANDLE_STMT, st); }
        } freer{st};
        if (!SQL_SUCCEEDED(SQLPrepare(st, (SQLCHAR*)sql.c_str(), static_cast<SQLINTEGER>(sql.size()))))
            return fail(r, st, "Prepare");

        // One per parameter, each field bound by address; the vector is sized once so those
        // addresses stay valid until execute.
        struct In {
            SQLBIGINT i = 0;
            SQLUBIGINT u = 0;
            double d = 0;
            SQL_TIMESTAMP_STRUCT ts{};
            std::string s;
            SQLLEN ind = 0;
        };
        std::vector<In> in(params.size());
        for (size_t k = 0; k < params.size(); ++k) {
            const RWDBValue& v = params[k];
            In& p = in[k];
            SQLUSMALLINT idx = static_cast<SQLUSMALLINT>(k + 1);
            SQLRETURN rc = SQL_SUCCESS;
            switch (v.type()) {
            case RWDBValue::NoType:
                p.ind = SQL_NULL_DATA;
                // NULL is bound as a one-character VARCHAR with no buffer; SQL_NULL_DATA in the
                // indicator makes the driver send NULL.
                rc = SQLBindParameter(st, idx, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &p.ind);
                break;
            case RWDBValue::Int:
                p.i = v.asInt64();
                rc = SQLBindParameter(st, idx, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.i, 0, &p.ind);
                break;
            case RWDBValue::UInt:
                p.u = v.asUnsigned64();
                rc = SQLBindParameter(st, idx, SQL_PARAM_INPUT, SQL_C_UBIGINT, SQL_BIGINT, 0, 0, &p.u, 0, &p.ind);
                break;
            case RWDBValue::Double:
                p.d = v.asDouble();
                rc = SQLBindParameter(st, idx, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.d, 0, &p.ind);
                break;
            case RWDBValue::String:
                p.s = v.asString();
                p.ind = static_cast<SQLLEN>(p.s.size());
                // An empty string is declared with column size 1 rather than 0, while its
                // indicator of 0 still sends zero bytes.
                rc = SQLBindParameter(st, idx, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, p.s.size() ? p.s.size() : 1, 0,
                                      p.s.data(), static_cast<SQLLEN>(p.s.size()), &p.ind);
                break;
            case RWDBValue::DateTime: {
                RWDBDateTime d = v.asDateTime();
                p.ts.year = static_cast<SQLSMALLINT>(d.year());
                p.ts.month = static_cast<SQLUSMALLINT>(d.month());
                p.ts.day = static_cast<SQLUSMALLINT>(d.day());
                p.ts.hour = static_cast<SQLUSMALLINT>(d.hour());
                p.ts.minute = static_cast<SQLUSMALLINT>(d.minute());
                p.ts.second = static_cast<SQLUSMALLINT>(d.second());
                // fraction counts nanoseconds, e.g. 250 ms gives 250000000; size 23 with 3 digits
                // fits a date-time with milliseconds.
                p.ts.fraction = static_cast<SQLUINTEGER>(d.millisecond()) * 1000000u;
                rc = SQLBindParameter(st, idx, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &p.ts,
                                      0, &p.ind);
                break;
            }
            }
            if (!SQL_SUCCEEDED(rc))
                return fail(r, st, "Bind");
        }
        // SQL_NO_DATA, as from a change that touched no rows, is not an error; the row count is
        // read below.
        SQLRETURN rc = SQLExecute(st);
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
            return fail(r, st, "Execute");

        SQLSMALLINT ncol = 0;
        SQLNumResultCols(st, &ncol);
        // Zero columns means the statement made no result set.
        if (ncol <= 0) {
            SQLLEN count = 0;
            // The return code isn't checked, so a failing call leaves count at 0.
            SQLRowCount(st, &count);
            r.rowsAffected = count;
            return r;
        }
        r.hasTable = true;
        std::vector<SQLSMALLINT> types(ncol);
        std::vector<bool> unsignedCol(ncol);
        for (SQLSMALLINT c = 1; c <= ncol; ++c) {
            // Names longer than the 256-byte buffer come back cut.
            SQLCHAR name[256] = {0};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
            r.columns.push_back(reinterpret_cast<char*>(name));
            types[c - 1] = type;
            SQLLEN uns = SQL_FALSE;
            // If the driver gives no answer, uns stays SQL_FALSE and the column is read as signed.
            SQLColAttribute(st, c, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &uns);
            unsignedCol[c - 1] = uns == SQL_TRUE;
        }
        // Every fetch or column failure clears the rows read so far, so a failed read returns no
        // partial table.
        while ((rc = SQLFetch(st)) != SQL_NO_DATA) {
            if (!SQL_SUCCEEDED(rc)) {
                r.rows.clear();
                return fail(r, st, "Fetch");
            }
            std::vector<RWDBValue> row;
            for (SQLSMALLINT c = 1; c <= ncol; ++c) {
                RWDBValue v;
                if (!column(st, c, types[c - 1], unsignedCol[c - 1], v)) {
                    r.rows.clear();
                    return fail(r, st, "Fetch");
                }
                row.push_back(v);
            }
            r.rows.push_back(std::move(row));
        }
        return r;
    }

    RWDBStatus begin() override
    {
        if (!SQL_SUCCEEDED(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0)))
            return check(diagnostics(SQL_HANDLE_DBC, dbc_, RWDBStatus::serverError, "BEGIN", &lostFlag_));
        return RWDBStatus();
    }
    RWDBStatus commit() override { return end(SQL_COMMIT, "COMMIT"); }
    RWDBStatus rollback() override { return end(SQL_ROLLBACK, "ROLLBACK"); }

private:
    // Autocommit is turned back on whether or not SQLEndTran succeeded; the returned status is
    // that of SQLEndTran.
    RWDBStatus end(SQLSMALLINT how, const std::string& what)
    {
        RWDBStatus s;
        if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, how)))
            s = check(diagnostics(SQL_HANDLE_DBC, dbc_, RWDBStatus::serverError, what, &lostFlag_));
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0);
        return s;
    }

    // Reads one column of the current row; the caller goes from 1 upward, the order SQLGetData
    // accepts by default. Returns false only when the driver call fails, and gives NoType for
    // NULL.
    bool column(SQLHSTMT st, SQLSMALLINT c, SQLSMALLINT type, bool isUnsigned, RWDBValue& v)
    {
        SQLLEN ind = 0;
        switch (type) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        // BIT columns are read as integers, 0 or 1.
        case SQL_BIT: {
            if (isUnsigned) {
                SQLUBIGINT u = 0;
                if (!SQL_SUCCEEDED(SQLGetData(st, c, SQL_C_UBIGINT, &u, 0, &ind)))
                    return false;
                v = ind == SQL_NULL_DATA ? RWDBValue() : RWDBValue(static_cast<unsigned long long>(u));
            } else {
                SQLBIGINT i = 0;
                if (!SQL_SUCCEEDED(SQLGetData(st, c, SQL_C_SBIGINT, &i, 0, &ind)))
                    return false;
                v = ind == SQL_NULL_DATA ? RWDBValue() : RWDBValue(static_cast<long long>(i));
            }
            return true;
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            double d = 0;
            if (!SQL_SUCCEEDED(SQLGetData(st, c, SQL_C_DOUBLE, &d, 0, &ind)))
                return false;
            v = ind == SQL_NULL_DATA ? RWDBValue() : RWDBValue(d);
            return true;
        }
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP:
        case SQL_DATE: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!SQL_SUCCEEDED(SQLGetData(st, c, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind)))
                return false;
            // Nanoseconds to milliseconds, dropping the rest; e.g. 123456789 gives 123.
            v = ind == SQL_NULL_DATA ? RWDBValue()
                                     : RWDBValue(RWDBDateTime(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                                              static_cast<int>(ts.fraction / 1000000)));
            return true;
        }
        default: {
            // Text in pieces: SQLGetData returns what fits and reports the rest.
            std::string out;
            char buf[4096];
            for (;;) {
                // Each call fills buf with up to 4095 bytes and a terminator;
                // SQL_SUCCESS_WITH_INFO means more is left.
                SQLRETURN rc = SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                if (rc == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(rc))
                    return false;
                if (ind == SQL_NULL_DATA) {
                    v = RWDBValue();
                    return true;
                }
                // An unknown total, or one too large for buf, means buf was filled; else ind is
                // what remains, e.g. 5000 bytes come as 4095 then 905.
                size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - 1
                                                                                             : static_cast<size_t>(ind);
                out.append(buf, got);
                if (rc == SQL_SUCCESS)
                    break;
            }
            v = RWDBValue(out);
            return true;
        }
        }
    }

    // Sets only status and returns r, so each failure in execute is one return.
    RWDBResult& fail(RWDBResult& r, SQLHSTMT st, const std::string& what)
    {
        r.status = check(diagnostics(SQL_HANDLE_STMT, st, RWDBStatus::serverError, what, &lostFlag_));
        return r;
    }
    // Runs after diagnostics has had the chance to set lostFlag_; once that flag is set, every
    // later failure keeps the connection invalid.
    RWDBStatus check(const RWDBStatus& s)
    {
        if (lostFlag_)
            valid_ = false;
        return s;
    }

    SQLHENV env_;
    SQLHDBC dbc_;
    bool valid_ = true;
    bool lostFlag_ = false;
};

} // namespace

std::string OdbcBackend::connectionString(const std::string& server, const std::string& user,
                                          const std::string& password, const std::string& database,
                                          const std::string& port)
{
    // A server holding "=" is taken as a whole connection string; e.g. server Sales with user app
    // gives DSN={Sales};UID={app}.
    std::string cs = server.find('=') != std::string::npos ? server : "DSN=" + braced(server);
    if (!user.empty())
        cs += ";UID=" + braced(user);
    if (!password.empty())
        cs += ";PWD=" + braced(password);
    if (!database.empty())
        cs += ";DATABASE=" + braced(database);
    // The port is checked to be a number before it gets here; some drivers
    // read a braced port as text.
    if (!port.empty())
        cs += ";PORT=" + port;
    return cs;
}

std::unique_ptr<DBBackendConnection> OdbcBackend::connect(RWDBStatus& status)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        status = RWDBStatus(RWDBStatus::notConnected, "ODBC environment could not be allocated");
        return nullptr;
    }
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        status = diagnostics(SQL_HANDLE_ENV, env, RWDBStatus::notConnected, "Connect");
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // Login timeout of 10 seconds, passed as the pointer value itself.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)10, 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // SQL_DRIVER_NOPROMPT makes the driver fail rather than ask for missing values; the completed
    // string in out is not used.
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connectionString_.c_str(), SQL_NTS, out, sizeof out,
                                    &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        status = diagnostics(SQL_HANDLE_DBC, dbc, RWDBStatus::notConnected, "Connect");
        // Both handles are freed here because no connection object takes them over.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    status = RWDBStatus();
    return std::make_unique<OdbcConnection>(env, dbc);
}
