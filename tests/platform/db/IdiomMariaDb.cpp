/*
 * Runs the DbIdioms suite on a MariaDB server, both directly and through the ODBC module.
 */
#include "IdiomSuite.h"

INSTANTIATE_TEST_SUITE_P(Server, DbIdioms, ::testing::Values("mariadb", "odbc/mariadb"), [](const auto& info) {
    return info.param == "mariadb" ? std::string("MariaDb") : std::string("OdbcMariaDb");
});
