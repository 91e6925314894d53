// The T-SQL schema script, which no server here can run, checked as text:
// every definition table is created, names compare exactly and dates come
// from column defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefinitionTablesCases.h"
#include "app/korvessa2_0/core/repository/BaseProfileSettings.h"
#include "platform/db/DBSchemaScripts.h"
#include "platform/db/DBScriptRunner.h"

namespace {

// The statement that creates the table, or empty.
std::string createStatement(const std::vector<std::string>& statements, const std::string& table)
{
    for (const std::string& s : statements)
        if (s.find("CREATE TABLE " + table + " (") != std::string::npos)
            return s;
    return std::string();
}

TEST(DefinitionTablesScript, TsqlCreatesEveryTable)
{
    const std::vector<std::string> statements = DBScriptRunner::split(DBSchemaScripts::text("mssql"));
    for (const char* table : kDefinitionTables) {
        const std::string create = createStatement(statements, table);
        ASSERT_FALSE(create.empty()) << table;
        if (create.find("  NAME ") != std::string::npos && create.find("PRIMARY KEY") != std::string::npos) {
            EXPECT_NE(create.find("NAME NVARCHAR(255) COLLATE Latin1_General_100_BIN2 NOT NULL"), std::string::npos)
                << table;
            EXPECT_NE(create.find("MODIFY_DATE DATETIME2(3) NOT NULL DEFAULT SYSUTCDATETIME()"), std::string::npos)
                << table;
        }
    }
    for (const KeyTable& key : kKeyTables) {
        const std::string seed =
            std::string("INSERT INTO ") + key.table + " (" + key.column + ") VALUES (" + std::to_string(key.seed) + ")";
        bool found = false;
        for (const std::string& s : statements)
            found = found || s.find(seed) != std::string::npos;
        EXPECT_TRUE(found) << key.table;
    }
    EXPECT_NE(createStatement(statements, "COMPARE_PAIRS").find("UNIQUE (GROUP_ID, NAME)"), std::string::npos);
    // VARCHAR keeps the blank of a two-character code as written.
    EXPECT_NE(createStatement(statements, "CONNECTION_PARAMS").find("PARAM_TYPE VARCHAR(2) NOT NULL"),
              std::string::npos);
}

// The T-SQL script seeds base profile 1 with the rows that the other two
// scripts and the start-up upgrade give it.
TEST(DefinitionTablesScript, TsqlSeedsTheBaseProfileSettings)
{
    const std::vector<std::string> statements = DBScriptRunner::split(DBSchemaScripts::text("mssql"));
    std::string seed;
    for (const std::string& s : statements)
        if (s.find("INSERT INTO PROFILE_DETAILS ") != std::string::npos)
            seed += s;
    size_t rows = 0;
    for (size_t at = seed.find("(1, "); at != std::string::npos; at = seed.find("(1, ", at + 1))
        ++rows;
    EXPECT_EQ(rows, kBaseProfileSettingCount);
    for (size_t i = 0; i < kBaseProfileSettingCount; ++i) {
        const BaseProfileSetting& b = kBaseProfileSettings[i];
        const std::string row = "(1, " + std::to_string(b.paramId) + ", 0, " +
                                (b.isText ? "'S ', 0, " + (*b.text ? "N'" + std::string(b.text) + "'" : "NULL")
                                          : "'I ', " + std::to_string(b.intValue) + ", NULL") +
                                ")";
        EXPECT_NE(seed.find(row), std::string::npos) << row;
    }
    bool versioned = false;
    for (const std::string& s : statements)
        versioned = versioned || (s.find("INSERT INTO KORVESSA_CONTROL") != std::string::npos &&
                                  s.find("(NULL, 0, 196612, 196613)") != std::string::npos);
    EXPECT_TRUE(versioned);
}

} // namespace
