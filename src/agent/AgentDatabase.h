// The SQLite database an agent serves: opened read-only with extension loading
// off, its tables and views listed and described. Every statement binds its
// values; table names reach SQL text only quoted (quoteIdentifier).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "agent/TypeTable.h"

struct TableColumn {
    std::string name;
    std::string declared; // declared type text
    ColumnType type;
};

struct TableIndex {
    std::string name;
    bool primary; // the primary key, INTEGER PRIMARY KEY included
    std::vector<int> columns; // positions in the table's columns
    std::vector<bool> descending;
};

struct TableShape {
    std::string name;
    bool isView = false;
    std::vector<TableColumn> columns; // table order
    std::vector<TableIndex> indexes; // unique ones, primary key first
    int position(const std::string& column) const; // -1 when absent
};

class AgentDatabase {
public:
    ~AgentDatabase();
    // False with error set when the file cannot be opened read-only. Up to
    // mmapBytes of the file are read through a read-only memory mapping
    // (capped by the library; 0: none), which saves a system call and a copy
    // per page read. A file truncated or unreadable under the mapping raises
    // SIGBUS instead of an error code (see main).
    bool open(const std::string& file, int64_t mmapBytes = 0);
    sqlite3* handle() const { return db_; }
    const std::string& error() const { return error_; }

    // Tables and views by name, without SQLite's own; views flagged.
    bool listTables(std::vector<std::pair<std::string, bool>>* tables);
    // False when the table or view does not exist; error set on a database error.
    bool describe(const std::string& table, TableShape* shape);

private:
    bool fail(const char* what);
    sqlite3* db_ = nullptr;
    std::string error_;
};

// "name" with every inner quote doubled.
std::string quoteIdentifier(const std::string& name);
