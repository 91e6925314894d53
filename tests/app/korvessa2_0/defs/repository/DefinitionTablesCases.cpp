// The definition tables of a fresh repository: every table is there, each key
// table holds its one seed row, and names that must be unique are.
#include "DefinitionTablesCases.h"

#include <vector>

#include "support/RepositoryTestSupport.h"

namespace {

// The rows of the key column, or {-1} when the select failed.
std::vector<int> keyRows(DBConnection& c, const KeyTable& key)
{
    // The select names only the key column and has no where, so it reads every row of the key
    // table. The fetch loop treats a positive result as a row, zero as the end and a negative
    // result as a failure. On failure any rows already read are dropped and {-1} is returned,
    // which matches no seed in kKeyTables.
    RWDBTable t = c.table(key.table);
    RWDBSelector s = c.selector();
    s << t[key.column];
    DBSelectorReader r = c.reader(s);
    std::vector<int> rows;
    int fetched;
    while ((fetched = c.fetch(r)) > 0)
        rows.push_back(r[key.column].asInt());
    if (fetched < 0)
        return {-1};
    return rows;
}

} // namespace

TEST_P(DefinitionTablesCases, EveryTableIsThereAndEveryKeyTableHasItsSeed)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    for (const char* table : kDefinitionTables) {
        std::string error;
        // A delete with an always-false condition removes nothing but fails if the table is
        // missing, so it proves each table exists without disturbing the seed rows that are
        // checked next.
        EXPECT_TRUE(repo.exec(std::string("DELETE FROM ") + table + " WHERE 1 = 0", &error)) << table << ": " << error;
    }
    DBConnection c(repo.persistence());
    // Each key table must hold exactly one row, equal to its seed. An extra row, a missing row or
    // a failed select makes the vectors differ.
    for (const KeyTable& key : kKeyTables)
        EXPECT_EQ(keyRows(c, key), std::vector<int>{key.seed}) << key.table;
}

TEST_P(DefinitionTablesCases, NamesThatMustBeUniqueAre)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    // now is SQL text, not a value, so the database itself fills each date column.
    const std::string now = "CURRENT_TIMESTAMP";
    const std::string connection = "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                                   "MODIFY_DATE) VALUES ";
    ASSERT_TRUE(repo.exec(connection + "(1, 'c1', 'sarvex', 'h', 7000, " + now + ", " + now + ")"));
    // This row differs from the first only in its id, so its failure can come only from the
    // repeated name.
    EXPECT_FALSE(repo.exec(connection + "(2, 'c1', 'sarvex', 'h', 7000, " + now + ", " + now + ")"));
    // Names compare exactly: another case is another name.
    EXPECT_TRUE(repo.exec(connection + "(3, 'C1', 'sarvex', 'h', 7000, " + now + ", " + now + ")"));

    const std::string pair = "INSERT INTO COMPARE_PAIRS (COMPARE_PAIR_ID, GROUP_ID, NAME, EXCLUDE, SRC_TABLE_NAME, "
                             "TARG_TABLE_NAME, PKEY_SYSTEM_MAPPED, COLS_SYSTEM_MAPPED, DELTA_PROCESSING_ENABLED, "
                             "CREATE_DATE, MODIFY_DATE, VALIDATION_DATE) VALUES ";
    // rest fills every column after NAME, so only the id, the group and the name vary between the
    // pair inserts.
    const std::string rest = ", 'N ', 's', 't', 'N ', 'N ', 'N ', " + now + ", " + now + ", " + now + ")";
    ASSERT_TRUE(repo.exec(pair + "(1, 1, 'p'" + rest));
    EXPECT_TRUE(repo.exec(pair + "(2, 2, 'p'" + rest)); // the same name in another group
    EXPECT_FALSE(repo.exec(pair + "(3, 1, 'p'" + rest)); // twice in one group

    // The two tables share one column layout except for the key column, whose name the ternary
    // picks from the table name.
    for (const char* table : {"GROUPS", "FAVORITES"}) {
        const std::string insert = std::string("INSERT INTO ") + table + " (" +
                                   (std::string(table) == "GROUPS" ? "GROUP_ID" : "FAVORITE_ID") +
                                   ", NAME, CREATE_DATE, MODIFY_DATE) VALUES ";
        ASSERT_TRUE(repo.exec(insert + "(1, 'n', " + now + ", " + now + ")")) << table;
        EXPECT_FALSE(repo.exec(insert + "(2, 'n', " + now + ", " + now + ")")) << table;
    }
}

TEST_P(DefinitionTablesCases, TwoCharacterCodesKeepTheirBlank)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    ASSERT_TRUE(repo.exec("INSERT INTO CONNECTION_PARAMS (CONNECTION_ID, PARAM_NUMBER, PARAM_ID, PARAM_SUBID, "
                          "PARAM_TYPE, INT_VAL, STR_VAL) VALUES (1, 0, 1, 0, 'S ', 0, 'u')"));
    DBConnection c(repo.persistence());
    RWDBTable t = c.table("CONNECTION_PARAMS");
    RWDBSelector s = c.selector();
    s << t["PARAM_TYPE"];
    DBSelectorReader r = c.reader(s);
    // Exactly one row comes back. Its code must keep the trailing blank, so a column that trimmed
    // or padded the value would fail here.
    ASSERT_EQ(c.fetch(r), 1);
    EXPECT_EQ(r["PARAM_TYPE"].asString(), "S ");
}
