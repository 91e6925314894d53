#pragma once
// Repository database types, matched by exact name (Persistence::dbTypeFromName).
enum DBType {
    DBTypeUnknown = 0,
    DBTypeSarvexQtl = 1, // "SARVEX_QTL": the embedded SQLite repository here
    DBTypeMySql = 2, // "MYSQL": MariaDB through its client library
    DBTypeMsSql = 3 // "MS_SQL": ODBC with the T-SQL dialect
};
