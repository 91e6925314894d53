/*
 * Runs the DbIdioms suite on SQLite, both directly and through the ODBC module.
 */
#include "IdiomSuite.h"

INSTANTIATE_TEST_SUITE_P(Local, DbIdioms, ::testing::Values("sqlite", "odbc/sqlite"), [](const auto& info) {
    return info.param == "sqlite" ? std::string("Sqlite") : std::string("OdbcSqlite");
});
