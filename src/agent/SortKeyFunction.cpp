/*
 * Converts SQLite values into SqlValue and registers korv_key, a three-argument SQL function that
 * turns a value into a sort-key blob. The function reads a format code and a truncate flag,
 * encodes the third argument with encodeValue, and then derives the key with sortKeyOfEncoded. A
 * value that encodes as null gives SQL NULL. sqlValueOf does the same conversion for a statement's
 * result columns.
 */
#include "agent/SortKeyFunction.h"

#include <string>

namespace {

SqlValue sqlValueOfValue(sqlite3_value* v)
{
    SqlValue out{sqlite3_value_type(v), 0, 0, nullptr, 0};
    switch (out.type) {
    case SQLITE_INTEGER:
        out.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        out.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        out.bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        out.length = sqlite3_value_bytes(v);
        break;
    case SQLITE_BLOB:
        out.bytes = static_cast<const char*>(sqlite3_value_blob(v));
        out.length = sqlite3_value_bytes(v);
        // A zero-length blob can come back as a null pointer. The empty string keeps bytes
        // non-null, so readers need not test for it.
        if (!out.bytes)
            out.bytes = "";
        break;
    default:
        break;
    }
    return out;
}

void sortKey(sqlite3_context* ctx, int, sqlite3_value** args)
{
    // Buffers kept per thread: the function runs once per row.
    thread_local std::string encoded;
    thread_local std::string key;
    QVFormat::Format format = QVFormat::Format(sqlite3_value_int(args[0]));
    bool truncate = sqlite3_value_int(args[1]) != 0;
    bool isNull = false;
    if (!encodeValue(sqlValueOfValue(args[2]), format, truncate, encoded, &isNull)) {
        // RowHashReader::fetch compares the connection's error text with this exact string to
        // report code 4 instead of 2, so both strings must change together.
        sqlite3_result_error(ctx, "a key value cannot be encoded by its format", -1);
        return;
    }
    if (isNull) {
        sqlite3_result_null(ctx);
        return;
    }
    sortKeyOfEncoded(format, encoded.data(), encoded.size(), key);
    // SQLITE_TRANSIENT makes SQLite copy the key, because the thread_local buffer is overwritten
    // on the next row.
    sqlite3_result_blob(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

} // namespace

bool registerSortKeyFunction(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "korv_key", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      sortKey, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqlValue sqlValueOf(sqlite3_stmt* stmt, int i)
{
    SqlValue out{sqlite3_column_type(stmt, i), 0, 0, nullptr, 0};
    switch (out.type) {
    case SQLITE_INTEGER:
        out.integer = sqlite3_column_int64(stmt, i);
        break;
    case SQLITE_FLOAT:
        out.real = sqlite3_column_double(stmt, i);
        break;
    case SQLITE_TEXT:
        out.bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        out.length = sqlite3_column_bytes(stmt, i);
        break;
    case SQLITE_BLOB:
        out.bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        out.length = sqlite3_column_bytes(stmt, i);
        if (!out.bytes)
            out.bytes = "";
        break;
    default:
        break;
    }
    return out;
}
