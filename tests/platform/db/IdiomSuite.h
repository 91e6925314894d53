#pragma once
// The statement idioms of the repository code, run against one back end. The
// parameter names the back end: "sqlite", "odbc/sqlite", "mariadb",
// "odbc/mariadb".
#include <gtest/gtest.h>

#include <string>

#include "platform/db/RWDBDatabase.h"
#include "platform/db/RWDBInserter.h"
#include "support/TestDatabases.h"

class DbIdioms : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    void exec(const std::string& sql);
    RWDBResult run(const RWDBInserter& ins);

    RWDBDatabase db_;
    RWDBConnection conn_;
    korvtest::MariaDbServer server_;
    std::string mariaDbName_;
    std::string sqlitePath_;
};
