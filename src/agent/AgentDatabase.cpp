#include "agent/AgentDatabase.h"

#include <algorithm>

#include "agent/ReadAheadVfs.h"
#include "agent/SortKeyFunction.h"

namespace {

// A prepared statement that finalizes itself.
struct Statement {
    // Finalizing a null statement does nothing in SQLite, so a failed prepare needs no special
    // case.
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string columnText(sqlite3_stmt* s, int i)
{
    // A NULL column gives an empty string; the byte count keeps any embedded NUL bytes.
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i))) : std::string();
}

} // namespace

int TableShape::position(const std::string& column) const
{
    // A linear search by exact, case-sensitive name; the first match wins.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            return int(i);
    return -1;
}

AgentDatabase::~AgentDatabase()
{
    // close_v2 defers the close until any remaining statements are finalized.
    if (db_)
        sqlite3_close_v2(db_);
}

bool AgentDatabase::fail(const char* what)
{
    // For example, fail("listing tables") sets "listing tables: " followed by SQLite's message,
    // and returns false.
    error_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
    return false;
}

bool AgentDatabase::open(const std::string& file, int64_t mmapBytes)
{
    // Scans read their pages through the read-ahead layer (ReadAheadVfs).
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, readAheadVfsName()) !=
        SQLITE_OK)
        return fail(("cannot open the database file " + file + " read-only").c_str());
    // With extension loading off, SQL cannot load a shared library into the agent.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // A statement waits up to 5 seconds on a locked file before it reports busy.
    sqlite3_busy_timeout(db_, 5000);
    // query_only makes the connection refuse any write, whatever statement tries one.
    if (sqlite3_exec(db_, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot make the connection query-only");
    // A value of 0 or less leaves mmap_size as the library set it.
    if (mmapBytes > 0) {
        const std::string pragma = "PRAGMA mmap_size = " + std::to_string(mmapBytes);
        if (sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail("cannot map the database file");
    }
    if (!registerSortKeyFunction(db_))
        return fail("cannot register the key order function");
    return true;
}

bool AgentDatabase::listTables(std::vector<std::pair<std::string, bool>>* tables)
{
    Statement s;
    const char* sql = "SELECT name, type FROM main.sqlite_schema WHERE type IN ('table', 'view') "
                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
    // The underscore is escaped so it matches only itself: names starting with "sqlite_" are
    // skipped, but a name like "sqliteX" is kept.
    if (sqlite3_prepare_v2(db_, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
        return fail("listing tables");
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
        tables->emplace_back(columnText(s.stmt, 0), columnText(s.stmt, 1) == "view");
    // A step error ends the loop early, and the tables collected so far stay in *tables.
    return rc == SQLITE_DONE || fail("listing tables");
}

bool AgentDatabase::describe(const std::string& table, TableShape* shape)
{
    // Cleared first, so a missing table returns false with an empty error, which tells it apart
    // from a database error.
    error_.clear();
    *shape = TableShape();
    {
        Statement s;
        const char* sql = "SELECT name, type FROM main.sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
        if (sqlite3_prepare_v2(db_, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
            return fail("describing a table");
        sqlite3_bind_text(s.stmt, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(s.stmt);
        // No row means there is no such table or view, which is not an error.
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            return fail("describing a table");
        shape->name = columnText(s.stmt, 0);
        shape->isView = columnText(s.stmt, 1) == "view";
    }
    std::vector<std::pair<int, int>> keyParts; // (order in the key, column)
    {
        Statement s;
        const char* sql = "SELECT name, type, pk FROM pragma_table_info(?1, 'main') ORDER BY cid";
        if (sqlite3_prepare_v2(db_, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
            return fail("describing a table");
        sqlite3_bind_text(s.stmt, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            TableColumn c;
            c.name = columnText(s.stmt, 0);
            c.declared = columnText(s.stmt, 1);
            c.type = columnTypeOf(c.declared);
            // pk is the column's 1-based place in the primary key, or 0 for other columns.
            int pk = sqlite3_column_int(s.stmt, 2);
            if (pk > 0)
                keyParts.emplace_back(pk, int(shape->columns.size()));
            shape->columns.push_back(c);
        }
        if (rc != SQLITE_DONE)
            return fail("describing a table");
    }
    if (!keyParts.empty()) {
        // Sorting by that place orders the key as declared. For PRIMARY KEY (b, a), b has pk 1 and
        // a has pk 2, so the key is b then a, even when a comes first in the table.
        std::sort(keyParts.begin(), keyParts.end());
        TableIndex pk;
        pk.name = "PRIMARY";
        pk.primary = true;
        for (auto& part : keyParts) {
            pk.columns.push_back(part.second);
            pk.descending.push_back(false);
        }
        shape->indexes.push_back(pk);
    }
    Statement list;
    const char* sql = "SELECT name, origin FROM pragma_index_list(?1, 'main') WHERE \"unique\" = 1 ORDER BY seq";
    if (sqlite3_prepare_v2(db_, sql, -1, &list.stmt, nullptr) != SQLITE_OK)
        return fail("describing indexes");
    sqlite3_bind_text(list.stmt, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW) {
        TableIndex index;
        index.name = columnText(list.stmt, 0);
        std::string origin = columnText(list.stmt, 1);
        if (origin == "pk") { // the primary key's own index: name the key after it
            // Only the first entry can be the primary key. A rowid primary key has no such index,
            // so it keeps the name PRIMARY.
            if (!shape->indexes.empty() && shape->indexes[0].primary)
                shape->indexes[0].name = index.name;
            continue;
        }
        index.primary = false;
        Statement cols;
        // key = 1 keeps only the index's own key columns, not the rowid or other columns it also
        // stores.
        const char* colSql = "SELECT cid, \"desc\" FROM pragma_index_xinfo(?1, 'main') WHERE key = 1 ORDER BY seqno";
        if (sqlite3_prepare_v2(db_, colSql, -1, &cols.stmt, nullptr) != SQLITE_OK)
            return fail("describing indexes");
        sqlite3_bind_text(cols.stmt, 1, index.name.data(), int(index.name.size()), SQLITE_TRANSIENT);
        bool usable = true;
        int crc;
        while ((crc = sqlite3_step(cols.stmt)) == SQLITE_ROW) {
            int cid = sqlite3_column_int(cols.stmt, 0);
            // A cid outside the table's columns is not a plain column. The index is still read to
            // the end, then dropped.
            if (cid < 0 || cid >= int(shape->columns.size()))
                usable = false; // an expression
            index.columns.push_back(cid);
            index.descending.push_back(sqlite3_column_int(cols.stmt, 1) != 0);
        }
        if (crc != SQLITE_DONE)
            return fail("describing indexes");
        if (usable && !index.columns.empty())
            shape->indexes.push_back(index);
    }
    return rc == SQLITE_DONE || fail("describing indexes");
}

std::string quoteIdentifier(const std::string& name)
{
    // For example, a"b becomes "a""b", which SQL reads back as the name a"b.
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}
