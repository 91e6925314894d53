// Compare-pair create, load, update and remove on a fresh repository of each
// kind: the rows of the seven tables, statuses, get flags, the partial update
// and rollback when a table is missing.
#include "ComparePairCases.h"

#include <chrono>
#include <thread>
#include <vector>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "support/RepositoryTestSupport.h"

namespace {

using P = QVComparePair;
using Rows = std::vector<std::vector<std::string>>;

const int kGroupId = 7;

// Rows of a select as texts, "NULL" for a database NULL.
Rows rows(Persistence& p, const std::string& table, const std::vector<std::string>& columns,
          const std::vector<std::string>& order = {}, int pairId = 0)
{
    // Builds one select over the named columns in the given order, keeps only one pair's rows when
    // pairId is nonzero, and sorts by the order columns. Without an order the database's row order
    // is kept, so callers comparing several rows either pass an order or expect a single row.
    // Every value comes back as text, so numbers compare as strings such as "7" and two-character
    // flags keep their padding, as in "Y ".
    DBConnection c(p);
    RWDBTable t = c.table(table);
    RWDBSelector s = c.selector();
    for (const std::string& column : columns)
        s << t[column];
    // A pairId of 0 reads every pair's rows; tests that hold several pairs pass an id so that
    // other pairs' rows stay out of the comparison.
    if (pairId != 0)
        s.where(t["COMPARE_PAIR_ID"] == pairId);
    for (const std::string& column : order)
        s.orderBy(t[column]);
    DBSelectorReader r = c.reader(s);
    Rows out;
    // A positive result means a row was read; zero or less ends the loop, and an empty table gives
    // an empty result.
    while (c.fetch(r) > 0) {
        std::vector<std::string> row;
        for (const std::string& column : columns)
            row.push_back(r[column].isNull() ? "NULL" : r[column].asString());
        out.push_back(row);
    }
    return out;
}

// Returns the single value of one column across the whole table, or "rows: N" when the table holds
// N rows other than one. A failing comparison then shows the count, for example "rows: 2" where
// one pair name was expected. It is only useful for tables that hold one row in the test.
std::string value(Persistence& p, const std::string& table, const std::string& column)
{
    Rows r = rows(p, table, {column});
    return r.size() == 1 ? r[0][0] : "rows: " + std::to_string(r.size());
}

// Reads the group's stored NUM_COMPARE_PAIRS counter rather than counting pair rows, so it checks
// that create and remove keep the counter in step. It needs GROUPS to hold only the seeded group,
// because value returns "rows: N" otherwise.
int pairCount(Persistence& p)
{
    return std::stoi(value(p, "GROUPS", "NUM_COMPARE_PAIRS"));
}

// Two connections, group "g1" (id 7) on them, and profile "p1", the way the
// pair finds them.
void seed(korvtest::TestRepository& repo)
{
    // Connection ids 11 and 12 match SRC_CONN_ID and TARG_CONN_ID of group 7, so a load that reads
    // the group reports "src-conn" and "targ-conn". A failed ASSERT here ends only seed, not the
    // calling test.
    for (const char* sql : {"INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                            "MODIFY_DATE) VALUES (11, 'src-conn', 'sarvex', 'h', 1, CURRENT_TIMESTAMP, "
                            "CURRENT_TIMESTAMP)",
                            "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                            "MODIFY_DATE) VALUES (12, 'targ-conn', 'sarvex', 'h', 1, CURRENT_TIMESTAMP, "
                            "CURRENT_TIMESTAMP)",
                            "INSERT INTO GROUPS (GROUP_ID, NAME, SRC_CONN_ID, TARG_CONN_ID, STATUS, DESCRIPTION, "
                            "NUM_COMPARE_PAIRS, CREATE_DATE, MODIFY_DATE) VALUES (7, 'g1', 11, 12, 0, 'stored', 0, "
                            "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"})
        ASSERT_TRUE(repo.exec(sql)) << sql;
    // The profile is created through its own class so that the repository gives it an id; the pair
    // later finds it by the name "p1".
    DBConnection c(repo.persistence());
    QVProfile profile(c);
    profile.setName("p1");
    ASSERT_EQ(profile.create(), 0);
}

// Column with a name, a datatype text and a datatype number, the three values the column rows
// store.
QVColumn column(const std::string& name, const std::string& datatype, int32_t number)
{
    QVColumn c(name);
    c.setDatatype(datatype);
    c.setDatatypeNumber(number);
    return c;
}

QVColumnPair columnPair(const std::string& name, int32_t number = 1)
{
    // The source is INTEGER with the given number, and the target is named with a "_t" suffix, is
    // NUMBER and gets number + 1. With the default of 1 this gives the source "1" and target "2"
    // seen in the expected rows.
    return QVColumnPair(column(name, "INTEGER", number), column(name + "_t", "NUMBER", number + 1));
}

// Tables ORDERS and ORDERS_COPY in g1 with profile p1: key k0, k1; hash h0,
// h1; literal l0, l1; omitted o0, o1; only k0's source has a format.
QVComparePair ordersPair(DBConnection& c)
{
    // Sets no pair name, so create names the pair "ORDERS=ORDERS_COPY" from its two tables. Two
    // pairs built here collide in the same group, which is why tests that create a second one
    // rename it. The source catalog is never set and is stored as "".
    P pair(c);
    pair.setGroupName("g1");
    pair.setSrcTableName("ORDERS");
    pair.setTargTableName("ORDERS_COPY");
    pair.setSrcSchemaName("s1");
    pair.setTargSchemaName("s2");
    pair.setTargCatalogName("cat");
    pair.setSrcPkeyName("pk_orders");
    pair.setEnabled(true);
    pair.getProfile().setName("p1");
    // Each role holds two entries, so COLUMN_ID runs 0 and 1 within each role rather than across
    // all eight columns.
    for (const char* name : {"k0", "k1"})
        pair.getKeyColumnPairs().append(columnPair(name));
    for (const char* name : {"h0", "h1"})
        pair.getHashColumnPairs().append(columnPair(name));
    for (const char* name : {"l0", "l1"})
        pair.getLiteralColumnPairs().append(columnPair(name));
    for (const char* name : {"o0", "o1"})
        pair.getOmittedColumns().append(column(name, "BLOB", 9));
    // This is the only format set. The create test expects exactly one FORMATS row, so columns
    // whose format is None write no row.
    pair.getKeyColumnPairs().at(0).getSrc().setFormat(QVFormat::String);
    return pair;
}

QVComparePair loaded(DBConnection& c, int32_t id, int32_t flags = P::GetFlagFull)
{
    // Group name and id are all that load needs to find the pair. EXPECT_EQ is used because
    // gtest's fatal assertions cannot be used in a function that returns a value; a failed load
    // still returns the object as it stands.
    P pair(c);
    pair.setGroupName("g1");
    pair.setId(id);
    EXPECT_EQ(pair.load(flags), 0);
    return pair;
}

std::vector<std::string> names(const QVColumnPairs& pairs)
{
    // Source names in list order, so comparisons check the order as well as the members.
    std::vector<std::string> out;
    for (const QVColumnPair& pair : pairs)
        out.push_back(pair.getSrc().getName());
    return out;
}

std::vector<std::string> names(const QVColumns& columns)
{
    std::vector<std::string> out;
    for (const QVColumn& column : columns)
        out.push_back(column.getName());
    return out;
}

void letClockMove()
{
    // Pauses so that writes before and after the pause get different timestamps, which the update
    // test needs for a token taken before a later write to stop matching.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// COMPARE_COLUMNS values that the create and update tests compare: the four role flags, the
// position within the role, then the names, the target datatype and the datatype numbers.
const std::vector<std::string> kColumnColumns = {
    "OMIT",          "HASH_COLUMN",         "LITERAL_COLUMN",      "KEY_COLUMN",
    "COLUMN_ID",     "SRC_COLUMN_NAME",     "SRC_DATATYPE_NUMBER", "TARG_COLUMN_NAME",
    "TARG_DATATYPE", "TARG_DATATYPE_NUMBER"};
// FORMATS values: the role flags and COLUMN_ID address one column pair, SIDE picks its source or
// target, and the remaining four hold the format settings.
const std::vector<std::string> kFormatColumns = {"HASH_COLUMN", "LITERAL_COLUMN", "KEY_COLUMN", "COLUMN_ID", "SIDE",
                                                 "FORMAT",      "PREC",           "SCALE",      "TIMEZONE"};

} // namespace

TEST_P(ComparePairCases, CreateWritesEveryTableAndLoadReadsItBack)
{
    // Each test gets a fresh repository of the kind the test parameter names, then the same seed.
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    P pair = ordersPair(c);
    // Create assigns the id and resolves group id 7 from "g1" and the profile id from the name
    // "p1".
    ASSERT_EQ(pair.create(), 0);
    EXPECT_GT(pair.getId(), 0);
    EXPECT_EQ(pair.getGroupId(), kGroupId);
    EXPECT_GT(pair.getProfile().getId(), 1);

    // Sorting by source name groups the rows as h, k, l, o. Omitted columns have no target, so
    // their three target values are NULL, and their source number is the 9 given by ordersPair.
    const Rows columns = rows(p, "COMPARE_COLUMNS", kColumnColumns, {"SRC_COLUMN_NAME"});
    const Rows expected = {{"N ", "Y ", "N ", "N ", "0", "h0", "1", "h0_t", "NUMBER", "2"},
                           {"N ", "Y ", "N ", "N ", "1", "h1", "1", "h1_t", "NUMBER", "2"},
                           {"N ", "N ", "N ", "Y ", "0", "k0", "1", "k0_t", "NUMBER", "2"},
                           {"N ", "N ", "N ", "Y ", "1", "k1", "1", "k1_t", "NUMBER", "2"},
                           {"N ", "N ", "Y ", "N ", "0", "l0", "1", "l0_t", "NUMBER", "2"},
                           {"N ", "N ", "Y ", "N ", "1", "l1", "1", "l1_t", "NUMBER", "2"},
                           {"Y ", "N ", "N ", "N ", "0", "o0", "9", "NULL", "NULL", "NULL"},
                           {"Y ", "N ", "N ", "N ", "1", "o1", "9", "NULL", "NULL", "NULL"}};
    EXPECT_EQ(columns, expected);
    // The single row is k0's source format: KEY_COLUMN "Y ", COLUMN_ID 0, SIDE "S ", and FORMAT
    // holding the stored value of String.
    EXPECT_EQ(rows(p, "FORMATS", kFormatColumns), (Rows{{"N ", "N ", "Y ", "0", "S ", "1", "NULL", "NULL", "NULL"}}));
    // One TABLE_INFO row per pair; the unset source catalog is stored as an empty text, not NULL.
    EXPECT_EQ(rows(p, "TABLE_INFO",
                   {"GROUP_ID", "SRC_CATALOG_NAME", "SRC_SCHEMA_NAME", "TARG_CATALOG_NAME", "TARG_SCHEMA_NAME"}),
              (Rows{{"7", "", "s1", "cat", "s2"}}));
    // The name joins the two table names with "="; the unset target key name is NULL, status and
    // last run id start at 0, and delta processing starts off.
    EXPECT_EQ(rows(p, "COMPARE_PAIRS",
                   {"NAME", "GROUP_ID", "EXCLUDE", "PKEY_SYSTEM_MAPPED", "SRC_PKEY_NAME", "TARG_PKEY_NAME", "STATUS",
                    "LAST_RUN_ID", "DELTA_PROCESSING_ENABLED"}),
              (Rows{{"ORDERS=ORDERS_COPY", "7", "N ", "N ", "pk_orders", "NULL", "0", "0", "N "}}));
    EXPECT_NE(value(p, "COMPARE_PAIRS", "VALIDATION_DATE"), "NULL");
    EXPECT_EQ(pairCount(p), 1);
    // A pair without partitions or settings writes no rows to these two tables.
    EXPECT_TRUE(rows(p, "PARTITION_INFO", {"NAME"}).empty());
    EXPECT_TRUE(rows(p, "ENSCRIBE_INFO", {"STR_VAL"}).empty());

    // A full load fills the group description and the connection names from the seeded group and
    // connection rows.
    P back = loaded(c, pair.getId());
    EXPECT_EQ(back.getName(), "ORDERS=ORDERS_COPY");
    EXPECT_EQ(back.getGroupId(), kGroupId);
    EXPECT_EQ(back.getGroupDescription(), "stored");
    EXPECT_EQ(back.getSrcConnectionName(), "src-conn");
    EXPECT_EQ(back.getTargConnectionName(), "targ-conn");
    EXPECT_EQ(back.getSrcTableName(), "ORDERS");
    EXPECT_EQ(back.getTargCatalogName(), "cat");
    EXPECT_EQ(back.getSrcPkeyName(), "pk_orders");
    // The NULL target key name comes back as an empty string.
    EXPECT_EQ(back.getTargPkeyName(), "");
    EXPECT_TRUE(back.isEnabled());
    EXPECT_EQ(back.getProfile().getName(), "p1");
    // The hash of the modify date is the change token that a later update compares.
    EXPECT_NE(back.getModifyDateHash(), 0u);
    EXPECT_EQ(names(back.getKeyColumnPairs()), (std::vector<std::string>{"k0", "k1"}));
    EXPECT_EQ(names(back.getHashColumnPairs()), (std::vector<std::string>{"h0", "h1"}));
    EXPECT_EQ(names(back.getLiteralColumnPairs()), (std::vector<std::string>{"l0", "l1"}));
    EXPECT_EQ(names(back.getOmittedColumns()), (std::vector<std::string>{"o0", "o1"}));
    EXPECT_EQ(back.getKeyColumnPairs().at(0).getSrc().getFormat(), QVFormat::String);
    // A side without a FORMATS row loads as None; the target number 2 comes from columnPair's
    // number + 1.
    EXPECT_EQ(back.getKeyColumnPairs().at(0).getTarg().getFormat(), QVFormat::None);
    EXPECT_EQ(back.getKeyColumnPairs().at(0).getTarg().getDatatypeNumber(), 2);
    EXPECT_EQ(back.getOmittedColumns().begin()->getDatatype(), "BLOB");
    EXPECT_FALSE(back.hasSrcPartitions());
    EXPECT_FALSE(back.hasTargEnscribeInfo());
}

TEST_P(ComparePairCases, Statuses)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    P pair = ordersPair(c);
    ASSERT_EQ(pair.create(), 0);
    // COMPARE_PAIR_KEY holds one value; it is compared after each refused create to show that
    // refusals leave it unchanged.
    const std::string key = value(p, "COMPARE_PAIR_KEY", "COMPARE_PAIR_ID");

    P again = ordersPair(c);
    // A second create under the same name in the same group returns 1 and changes neither the key
    // nor the group's counter.
    EXPECT_EQ(again.create(), 1);
    EXPECT_EQ(value(p, "COMPARE_PAIR_KEY", "COMPARE_PAIR_ID"), key);
    EXPECT_EQ(pairCount(p), 1);

    P noGroup = ordersPair(c);
    noGroup.setGroupName("none");
    // The statuses cover an unknown group (5), an unknown profile (6) and a preset id (7). Each
    // case after the first is renamed so that the name clash, status 1, is not what gets reported.
    EXPECT_EQ(noGroup.create(), 5);
    P noProfile = ordersPair(c);
    noProfile.setName("other");
    noProfile.getProfile().setName("none");
    EXPECT_EQ(noProfile.create(), 6);
    P withId = ordersPair(c);
    withId.setName("other");
    withId.setId(99);
    EXPECT_EQ(withId.create(), 7);
    // A pair is updated only after a load gave it the change token.
    EXPECT_EQ(pair.update(), 2);

    // An id that is not stored gives 4 for both remove and load while the group is known. Once the
    // group is unknown they give 5, so the group is checked before the pair.
    P missing(c);
    missing.setGroupName("g1");
    missing.setId(pair.getId() + 100);
    EXPECT_EQ(missing.remove(), 4);
    EXPECT_EQ(pairCount(p), 1);
    EXPECT_EQ(missing.load(P::GetFlagFull), 4);
    missing.setGroupName("none");
    EXPECT_EQ(missing.load(P::GetFlagFull), 5);
    EXPECT_EQ(missing.remove(), 5);

    // Texts longer than their columns are refused before any statement.
    korvtest::setSqlTrace(true);
    // SQL tracing is on and the log position is marked, so any statement sent by the four creates
    // below shows up in logSince.
    const size_t mark = korvtest::logMark();
    P longName = ordersPair(c);
    longName.setName(std::string(256, 'n'));
    P longColumn = ordersPair(c);
    longColumn.setName("long column");
    longColumn.getHashColumnPairs().at(1).getTarg().setName(std::string(256, 'c'));
    P longClause = ordersPair(c);
    longClause.setName("long clause");
    QVWhereClause clause;
    clause.setWhereClause(std::string(4001, 'w'));
    longClause.getTargWhereClauses().push_back(clause);
    P longSetting = ordersPair(c);
    longSetting.setName("long setting");
    longSetting.getSrcEnscribeInfo().insert(P::EnscribeInfoRecord, std::string(4001, 's'));
    // All four creates run before tracing is turned off, so every statement they issue is
    // captured.
    const int statuses[] = {longName.create(), longColumn.create(), longClause.create(), longSetting.create()};
    const std::vector<std::string> logged = korvtest::logSince(mark);
    korvtest::setSqlTrace(false);
    for (int status : statuses)
        EXPECT_EQ(status, 7);
    // logged.front() is evaluated only when the expectation fails, that is, only when logged is
    // not empty.
    EXPECT_TRUE(logged.empty()) << logged.front();
    EXPECT_EQ(value(p, "COMPARE_PAIR_KEY", "COMPARE_PAIR_ID"), key);
    // The limits themselves are accepted: a 255-character name together with a 4000-character
    // setting creates the pair.
    P longest = ordersPair(c);
    longest.setName(std::string(255, 'n'));
    longest.getSrcEnscribeInfo().insert(P::EnscribeInfoRecord, std::string(4000, 's'));
    EXPECT_EQ(longest.create(), 0);
}

// Names are unique within their group only: the same name in another group
// is a pair of its own, and a rename is checked within the pair's group.
TEST_P(ComparePairCases, NamesAreUniqueWithinTheirGroup)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    // Group 8, "g2", uses the same two connections, so pairs created in it differ from those in g1
    // only by their group.
    ASSERT_TRUE(repo.exec("INSERT INTO GROUPS (GROUP_ID, NAME, SRC_CONN_ID, TARG_CONN_ID, STATUS, DESCRIPTION, "
                          "NUM_COMPARE_PAIRS, CREATE_DATE, MODIFY_DATE) VALUES (8, 'g2', 11, 12, 0, 'other', 0, "
                          "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    Persistence& p = repo.persistence();
    DBConnection c(p);
    P inFirst = ordersPair(c);
    ASSERT_EQ(inFirst.create(), 0);
    // Same builder and name, but in g2, where the name is still free.
    P inSecond = ordersPair(c);
    inSecond.setGroupName("g2");
    EXPECT_EQ(inSecond.create(), 0) << "the name is taken in g1 only";
    P again = ordersPair(c);
    again.setGroupName("g2");
    EXPECT_EQ(again.create(), 1) << "the name is taken in g2 now";
    P other = ordersPair(c);
    other.setGroupName("g2");
    other.setName("other");
    ASSERT_EQ(other.create(), 0);
    P onlyFirst = ordersPair(c);
    onlyFirst.setName("only in g1");
    ASSERT_EQ(onlyFirst.create(), 0);

    // Loaded first because an update needs the change token that a load sets.
    P rename(c);
    rename.setGroupName("g2");
    rename.setId(other.getId());
    ASSERT_EQ(rename.load(P::GetFlagFull), 0);
    rename.setName("ORDERS=ORDERS_COPY");
    // The refused update returns 1 and leaves the object's token usable, since the next update on
    // the same object succeeds.
    EXPECT_EQ(rename.update(), 1) << "the name is taken in g2";
    rename.setName("only in g1");
    EXPECT_EQ(rename.update(), 0) << "a name taken in g1 only";
    // Ordered by group and then name, the rows show both names present once in each group after
    // the rename.
    EXPECT_EQ(
        rows(p, "COMPARE_PAIRS", {"GROUP_ID", "NAME"}, {"GROUP_ID", "NAME"}),
        (Rows{{"7", "ORDERS=ORDERS_COPY"}, {"7", "only in g1"}, {"8", "ORDERS=ORDERS_COPY"}, {"8", "only in g1"}}));
}

TEST_P(ComparePairCases, PartitionsAndNonStopSettings)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    P pair = ordersPair(c);
    // Two source where clauses, stored with their names and read back in the same order.
    for (const char* name : {"w1", "w2"}) {
        QVWhereClause clause;
        clause.setWhereClause(std::string("ID > 0 AND NAME = '") + name + "'");
        clause.setName(name);
        pair.getSrcWhereClauses().push_back(clause);
    }
    // An Enscribe range on the same side as the where clauses. The PARTITION_INFO rows and the
    // full load show it is not stored while where clauses are present.
    QVEnscribePartition range;
    range.setStartKey("A");
    range.setEndKey("M");
    range.setName("e1");
    pair.getSrcEnscribePartitions().push_back(range);
    // One target setting: the expected row has SIDE "T ", the key's number as PARAM_ID, INT_VAL 0
    // and the text "64" as STR_VAL.
    pair.getTargEnscribeInfo().insert(P::EnscribeInfoExpandDDLMaxColNameLen, "64");
    ASSERT_EQ(pair.create(), 0);

    // Where-clause rows are TYPE "S ", ENSCRIBE_TYPE "Z " with NULL keys, numbered from 1 at
    // create; the update test expects rewritten rows numbered from 0.
    EXPECT_EQ(
        rows(p, "PARTITION_INFO",
             {"PARTITION_ID", "TYPE", "SIDE", "WHERE_CLAUSE", "ENSCRIBE_TYPE", "STARTING_KEY", "ENDING_KEY", "NAME"},
             {"PARTITION_ID"}),
        (Rows{{"1", "S ", "S ", "ID > 0 AND NAME = 'w1'", "Z ", "NULL", "NULL", "w1"},
              {"2", "S ", "S ", "ID > 0 AND NAME = 'w2'", "Z ", "NULL", "NULL", "w2"}}));
    EXPECT_EQ(rows(p, "ENSCRIBE_INFO", {"SIDE", "PARAM_ID", "PARAM_SUBID", "PARAM_TYPE", "INT_VAL", "STR_VAL"}),
              (Rows{{"T ", "1109", "0", "S ", "0", "64"}}));

    // Flags 1 read no column, yet tell which side has partitions and settings.
    P lite = loaded(c, pair.getId(), P::GetFlagLite);
    EXPECT_EQ(lite.getKeyColumnPairs().size(), 0u);
    EXPECT_EQ(lite.getOmittedColumns().size(), 0u);
    EXPECT_TRUE(lite.hasSrcPartitions());
    EXPECT_FALSE(lite.hasTargPartitions());
    EXPECT_TRUE(lite.hasTargEnscribeInfo());
    EXPECT_FALSE(lite.hasSrcEnscribeInfo());
    EXPECT_TRUE(lite.getSrcWhereClauses().empty());

    // A full load returns the where clauses in their stored order and the one target setting under
    // its key.
    P full = loaded(c, pair.getId());
    ASSERT_EQ(full.getSrcWhereClauses().size(), 2u);
    EXPECT_EQ(full.getSrcWhereClauses()[1].getName(), "w2");
    EXPECT_TRUE(full.getSrcEnscribePartitions().empty());
    ASSERT_EQ(full.getTargEnscribeInfo().size(), 1u);
    EXPECT_EQ(full.getTargEnscribeInfo().find(P::EnscribeInfoExpandDDLMaxColNameLen)->second, "64");

    // A side of Enscribe partitions alone stores them, keys as given.
    P ranges = ordersPair(c);
    ranges.setName("ranges");
    QVEnscribePartition hex;
    hex.setAscii(false);
    hex.setStartKey("00");
    hex.setEndKey("7F");
    hex.setName("h");
    ranges.getTargEnscribePartitions().push_back(hex);
    ASSERT_EQ(ranges.create(), 0);
    EXPECT_EQ(
        rows(p, "PARTITION_INFO",
             {"PARTITION_ID", "TYPE", "SIDE", "WHERE_CLAUSE", "ENSCRIBE_TYPE", "STARTING_KEY", "ENDING_KEY", "NAME"},
             {}, ranges.getId()),
        (Rows{{"1", "E ", "T ", "NULL", "X ", "00", "7F", "h"}}));
    // The round trip keeps the range non-ASCII and its keys unchanged.
    P rangesBack = loaded(c, ranges.getId());
    ASSERT_EQ(rangesBack.getTargEnscribePartitions().size(), 1u);
    EXPECT_FALSE(rangesBack.getTargEnscribePartitions()[0].isAscii());
    EXPECT_EQ(rangesBack.getTargEnscribePartitions()[0].getEndKey(), "7F");
}

TEST_P(ComparePairCases, GetFlagsChooseTheColumnRowsAndFormatsFollowTheirColumns)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    // A pair with no columns, so the rows inserted below are the only column and format rows it
    // has.
    P bare(c);
    bare.setGroupName("g1");
    bare.setSrcTableName("A");
    bare.setTargTableName("B");
    ASSERT_EQ(bare.create(), 0);
    const std::string id = std::to_string(bare.getId());

    // Column rows inserted in reverse COLUMN_ID order; k0 has no datatype
    // number (a repository whose column takes NULL); a format row addresses a
    // key position that does not exist.
    ASSERT_TRUE(repo.exec("DROP TABLE COMPARE_COLUMNS"));
    // Recreated with nullable datatype numbers so that k0's NULL can be inserted.
    ASSERT_TRUE(repo.exec("CREATE TABLE COMPARE_COLUMNS (GROUP_ID INT NOT NULL, COMPARE_PAIR_ID INT NOT NULL, "
                          "OMIT VARCHAR(2), HASH_COLUMN VARCHAR(2), LITERAL_COLUMN VARCHAR(2), KEY_COLUMN VARCHAR(2), "
                          "COLUMN_ID INT, SRC_COLUMN_NAME VARCHAR(255), TARG_COLUMN_NAME VARCHAR(255), "
                          "SRC_DATATYPE VARCHAR(255), TARG_DATATYPE VARCHAR(255), SRC_DATATYPE_NUMBER INT NULL, "
                          "TARG_DATATYPE_NUMBER INT NULL)"));
    // Common prefix naming group 7 and this pair, so each row below supplies only its own values.
    const std::string columns =
        "INSERT INTO COMPARE_COLUMNS (GROUP_ID, COMPARE_PAIR_ID, OMIT, HASH_COLUMN, "
        "LITERAL_COLUMN, KEY_COLUMN, COLUMN_ID, SRC_COLUMN_NAME, TARG_COLUMN_NAME, SRC_DATATYPE, "
        "TARG_DATATYPE, SRC_DATATYPE_NUMBER, TARG_DATATYPE_NUMBER) VALUES (7, " +
        id + ", ";
    const std::string formats =
        "INSERT INTO FORMATS (GROUP_ID, COMPARE_PAIR_ID, HASH_COLUMN, LITERAL_COLUMN, KEY_COLUMN, "
        "COLUMN_ID, SIDE, FORMAT, PREC, SCALE, TIMEZONE) VALUES (7, " +
        id + ", ";
    // The format rows are: key position 9 on the source, which matches no pair; key 1 on the
    // target (3); hash 1 on the target (5); and hash 0 on the source (2) with precision 10, scale
    // 2 and "UTC".
    for (const std::string& sql :
         {columns + "'N ', 'N ', 'N ', 'Y ', 1, 'k1', 'k1_t', 'INT', 'INT', 4, 4)",
          columns + "'N ', 'N ', 'N ', 'Y ', 0, 'k0', 'k0_t', 'VARCHAR2', 'VARCHAR2', NULL, 5)",
          columns + "'N ', 'Y ', 'N ', 'N ', 1, 'h1', 'h1_t', 'INT', 'INT', 4, 4)",
          columns + "'N ', 'Y ', 'N ', 'N ', 0, 'h0', 'h0_t', 'INT', 'INT', 4, 4)",
          columns + "'N ', 'N ', 'Y ', 'N ', 0, 'l0', 'l0_t', 'INT', 'INT', 4, 4)",
          columns + "'Y ', 'N ', 'N ', 'N ', 0, 'o0', NULL, 'INT', NULL, 4, NULL)",
          formats + "'N ', 'N ', 'Y ', 9, 'S ', 4, NULL, NULL, NULL)",
          formats + "'N ', 'N ', 'Y ', 1, 'T ', 3, NULL, NULL, NULL)",
          formats + "'Y ', 'N ', 'N ', 1, 'T ', 5, NULL, NULL, NULL)",
          formats + "'Y ', 'N ', 'N ', 0, 'S ', 2, 10, 2, 'UTC')"})
        ASSERT_TRUE(repo.exec(sql)) << sql;
    using V = std::vector<std::string>;

    // The load sorts each role by COLUMN_ID even though the rows were inserted in reverse order.
    P full = loaded(c, bare.getId());
    ASSERT_EQ(names(full.getKeyColumnPairs()), (V{"k0", "k1"}));
    ASSERT_EQ(names(full.getHashColumnPairs()), (V{"h0", "h1"}));
    EXPECT_EQ(names(full.getLiteralColumnPairs()), (V{"l0"}));
    EXPECT_EQ(names(full.getOmittedColumns()), (V{"o0"}));
    const QVColumnPairs& keys = full.getKeyColumnPairs();
    const QVColumnPairs& hashes = full.getHashColumnPairs();
    // The test expects k0's NULL source number to load as 3001 for its VARCHAR2 datatype, while
    // the target keeps its stored 5.
    EXPECT_EQ(keys.at(0).getSrc().getDatatypeNumber(), 3001);
    EXPECT_EQ(keys.at(0).getTarg().getDatatypeNumber(), 5);
    // The format row for key position 9 lands on no pair and is dropped, and k0's source has no
    // format row of its own.
    EXPECT_EQ(keys.at(0).getSrc().getFormat(), QVFormat::None);
    EXPECT_EQ(keys.at(1).getSrc().getFormat(), QVFormat::None);
    EXPECT_EQ(keys.at(1).getTarg().getFormat(), 3);
    EXPECT_EQ(hashes.at(0).getSrc().getFormat(), 2);
    EXPECT_EQ(hashes.at(0).getSrc().getPrecision(), 10);
    EXPECT_EQ(hashes.at(0).getSrc().getScale(), 2);
    EXPECT_EQ(hashes.at(0).getSrc().getTimezone(), "UTC");
    EXPECT_EQ(hashes.at(0).getTarg().getFormat(), QVFormat::None);
    EXPECT_EQ(hashes.at(1).getTarg().getFormat(), 5);
    // Hash 1's target precision, NULL in its row, loads as -1.
    EXPECT_EQ(hashes.at(1).getTarg().getPrecision(), -1);
    EXPECT_EQ(full.getOmittedColumns().begin()->getName(), "o0");

    // A system-mapped key leaves no role condition under flags 2: every row is
    // read and sorted by its own flags.
    ASSERT_TRUE(repo.exec("UPDATE COMPARE_PAIRS SET PKEY_SYSTEM_MAPPED = 'Y '"));
    // With the key marked system-mapped, flags 2 alone still fill every role, and the formats
    // follow their columns.
    P keysOnly = loaded(c, bare.getId(), P::GetFlagPkeyInfo);
    EXPECT_EQ(names(keysOnly.getKeyColumnPairs()), (V{"k0", "k1"}));
    EXPECT_EQ(names(keysOnly.getHashColumnPairs()), (V{"h0", "h1"}));
    EXPECT_EQ(names(keysOnly.getLiteralColumnPairs()), (V{"l0"}));
    EXPECT_EQ(names(keysOnly.getOmittedColumns()), (V{"o0"}));
    EXPECT_EQ(keysOnly.getKeyColumnPairs().at(1).getTarg().getFormat(), 3);

    // Flags 6 with a system-mapped key read hash and literal rows only; the
    // key formats do not land on key pairs the object already held.
    P columnsOnly(c);
    columnsOnly.setGroupName("g1");
    columnsOnly.setId(bare.getId());
    // Key pairs held before the load stay as they are. Neither are they replaced, nor does key 1's
    // target format land on held1, and omitted columns are not read.
    columnsOnly.getKeyColumnPairs().append(columnPair("held0"));
    columnsOnly.getKeyColumnPairs().append(columnPair("held1"));
    ASSERT_EQ(columnsOnly.load(P::GetFlagPkeyInfo | P::GetFlagColsInfo), 0);
    EXPECT_EQ(names(columnsOnly.getKeyColumnPairs()), (V{"held0", "held1"}));
    EXPECT_EQ(columnsOnly.getKeyColumnPairs().at(1).getTarg().getFormat(), QVFormat::None);
    EXPECT_EQ(names(columnsOnly.getHashColumnPairs()), (V{"h0", "h1"}));
    EXPECT_EQ(names(columnsOnly.getLiteralColumnPairs()), (V{"l0"}));
    EXPECT_EQ(columnsOnly.getOmittedColumns().size(), 0u);
    EXPECT_EQ(columnsOnly.getHashColumnPairs().at(1).getTarg().getFormat(), 5);

    // This flag reads the omitted columns only and leaves the key and hash lists empty.
    P omittedOnly = loaded(c, bare.getId(), P::GetFlagSystemUserOmitted);
    EXPECT_EQ(omittedOnly.getKeyColumnPairs().size(), 0u);
    EXPECT_EQ(omittedOnly.getHashColumnPairs().size(), 0u);
    EXPECT_EQ(names(omittedOnly.getOmittedColumns()), (V{"o0"}));

    // Given its group, the load copies the group's names and ids and reads
    // neither the group row nor the main row.
    QVGroup group(c);
    group.setId(kGroupId);
    group.setName("g1");
    group.setDescription("from the caller");
    group.getSrcConnection().setId(21);
    group.getSrcConnection().setName("caller-src");
    group.getTargConnection().setName("caller-targ");
    P inGroup(c);
    inGroup.setGroupName("g1");
    inGroup.setId(bare.getId());
    // The group id comes from the given group. The empty name and the zero hash show the main row
    // was skipped, while the hash rows are still read.
    ASSERT_EQ(inGroup.load(P::GetFlagFull, &group), 0);
    EXPECT_EQ(inGroup.getGroupDescription(), "from the caller");
    EXPECT_EQ(inGroup.getSrcConnectionName(), "caller-src");
    EXPECT_EQ(inGroup.getTargConnectionName(), "caller-targ");
    EXPECT_EQ(inGroup.getGroupId(), kGroupId);
    EXPECT_EQ(inGroup.getName(), "");
    EXPECT_EQ(inGroup.getModifyDateHash(), 0u);
    EXPECT_EQ(names(inGroup.getHashColumnPairs()), (V{"h0", "h1"}));
}

TEST_P(ComparePairCases, UpdateRewritesOnlyWhatItsFlagsNameAndRemoveLeavesNothing)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    P created = ordersPair(c);
    ASSERT_EQ(created.create(), 0);
    const int id = created.getId();
    // Pauses so that the create's timestamp differs from the one written by the update below.
    letClockMove();

    P first = loaded(c, id);
    // The hash pairs are replaced with three new ones; n2's target gets the Number format with
    // precision 0.
    first.getHashColumnPairs() = QVColumnPairs();
    for (const char* name : {"n0", "n1", "n2"})
        first.getHashColumnPairs().append(columnPair(name));
    first.getHashColumnPairs().at(2).getTarg().setFormat(QVFormat::Number);
    first.getHashColumnPairs().at(2).getTarg().setPrecision(0);
    first.setColumnsChanged(true);
    first.setSrcPkeyName("ignored without its flag");
    first.setDeltaProcessingEnabled(true);
    ASSERT_EQ(first.update(), 0);
    // The main row is always rewritten, the delta-processing flag with it.
    EXPECT_EQ(value(p, "COMPARE_PAIRS", "DELTA_PROCESSING_ENABLED"), "Y ");
    EXPECT_TRUE(loaded(c, id, P::GetFlagLite).getDeltaProcessingEnabled());

    // Hash rows are now n0 to n2, while the key, literal and omitted rows are written back with
    // their previous positions.
    const Rows columns = rows(p, "COMPARE_COLUMNS", kColumnColumns, {"SRC_COLUMN_NAME"});
    const Rows expected = {{"N ", "N ", "N ", "Y ", "0", "k0", "1", "k0_t", "NUMBER", "2"},
                           {"N ", "N ", "N ", "Y ", "1", "k1", "1", "k1_t", "NUMBER", "2"},
                           {"N ", "N ", "Y ", "N ", "0", "l0", "1", "l0_t", "NUMBER", "2"},
                           {"N ", "N ", "Y ", "N ", "1", "l1", "1", "l1_t", "NUMBER", "2"},
                           {"N ", "Y ", "N ", "N ", "0", "n0", "1", "n0_t", "NUMBER", "2"},
                           {"N ", "Y ", "N ", "N ", "1", "n1", "1", "n1_t", "NUMBER", "2"},
                           {"N ", "Y ", "N ", "N ", "2", "n2", "1", "n2_t", "NUMBER", "2"},
                           {"Y ", "N ", "N ", "N ", "0", "o0", "9", "NULL", "NULL", "NULL"},
                           {"Y ", "N ", "N ", "N ", "1", "o1", "9", "NULL", "NULL", "NULL"}};
    EXPECT_EQ(columns, expected);
    // Sorted by KEY_COLUMN, the rows are n2's new target format, with precision stored as 0 rather
    // than NULL, and k0's source format carried over.
    EXPECT_EQ(rows(p, "FORMATS", kFormatColumns, {"KEY_COLUMN"}),
              (Rows{{"Y ", "N ", "N ", "2", "T ", "15", "0", "NULL", "NULL"},
                    {"N ", "N ", "Y ", "0", "S ", "1", "NULL", "NULL", "NULL"}}));
    EXPECT_EQ(value(p, "COMPARE_PAIRS", "SRC_PKEY_NAME"), "pk_orders");

    // The first object's token no longer matches: nothing is written.
    const std::string modified = value(p, "COMPARE_PAIRS", "MODIFY_DATE");
    first.setName("renamed");
    // first's token was taken before its own update wrote a new modify date, so a successful
    // update does not refresh the object's token.
    EXPECT_EQ(first.update(), 2);
    EXPECT_EQ(value(p, "COMPARE_PAIRS", "NAME"), "ORDERS=ORDERS_COPY");
    EXPECT_EQ(value(p, "COMPARE_PAIRS", "MODIFY_DATE"), modified);
    EXPECT_EQ(rows(p, "COMPARE_COLUMNS", kColumnColumns, {"SRC_COLUMN_NAME"}), expected);

    letClockMove();
    // A lite load after a pause gives a current token without reading the column lists.
    P second = loaded(c, id, P::GetFlagLite);
    for (const char* name : {"a", "b", "c"}) {
        QVWhereClause clause;
        clause.setWhereClause(std::string("REGION = '") + name + "'");
        clause.setName(name);
        second.getSrcWhereClauses().push_back(clause);
    }
    // The stored source partition id is written with the main row; the changed flag makes the
    // update rewrite the source partition rows, which are now numbered from 0.
    second.setSrcPartitionId(3);
    second.setSrcPartitionsChanged(true);
    // An empty setting value is stored as an empty text, not NULL.
    second.getTargEnscribeInfo().insert(P::EnscribeInfoAltKey, "");
    second.setTargEnscribeInfoChanged(true);
    ASSERT_EQ(second.update(), 0);
    EXPECT_EQ(
        rows(p, "PARTITION_INFO", {"PARTITION_ID", "SIDE", "ENSCRIBE_TYPE", "STARTING_KEY", "NAME"}, {"PARTITION_ID"}),
        (Rows{{"0", "S ", "Z ", "NULL", "a"}, {"1", "S ", "Z ", "NULL", "b"}, {"2", "S ", "Z ", "NULL", "c"}}));
    EXPECT_EQ(value(p, "COMPARE_PAIRS", "SRC_PARTITION_ID"), "3");
    EXPECT_EQ(rows(p, "ENSCRIBE_INFO", {"SIDE", "PARAM_ID", "STR_VAL"}), (Rows{{"T ", "1101", ""}}));
    // The lite load read no column: the column rows stay as they were.
    EXPECT_EQ(rows(p, "COMPARE_COLUMNS", kColumnColumns, {"SRC_COLUMN_NAME"}), expected);

    // Remove needs only group and id; every table then lacks the pair and the group's counter
    // returns to 0.
    P removed(c);
    removed.setGroupName("g1");
    removed.setId(id);
    EXPECT_EQ(removed.remove(), 0);
    for (const char* table :
         {"COMPARE_PAIRS", "COMPARE_COLUMNS", "TABLE_INFO", "PARTITION_INFO", "ENSCRIBE_INFO", "FORMATS"})
        EXPECT_TRUE(rows(p, table, {"COMPARE_PAIR_ID"}).empty()) << table;
    EXPECT_EQ(pairCount(p), 0);
}

TEST_P(ComparePairCases, AFailedStatementRollsBackAndAFailedReadIsAFailure)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    P kept = ordersPair(c);
    ASSERT_EQ(kept.create(), 0);
    const std::string key = value(p, "COMPARE_PAIR_KEY", "COMPARE_PAIR_ID");

    // With FORMATS gone, creating a second pair fails at that table with 8. The checks below find
    // only the first pair's rows and an unchanged key and counter, so the earlier writes were
    // undone.
    ASSERT_TRUE(repo.exec("DROP TABLE FORMATS"));
    P lost = ordersPair(c);
    lost.setName("lost");
    EXPECT_EQ(lost.create(), 8);
    EXPECT_EQ(rows(p, "COMPARE_PAIRS", {"NAME"}), (Rows{{"ORDERS=ORDERS_COPY"}}));
    EXPECT_EQ(rows(p, "COMPARE_COLUMNS", {"COMPARE_PAIR_ID"}).size(), 8u);
    EXPECT_EQ(rows(p, "TABLE_INFO", {"COMPARE_PAIR_ID"}).size(), 1u);
    EXPECT_EQ(value(p, "COMPARE_PAIR_KEY", "COMPARE_PAIR_ID"), key);
    EXPECT_EQ(pairCount(p), 1);

    // A connection keeps its first failure: read on another one.
    ASSERT_TRUE(repo.exec("DROP TABLE TABLE_INFO"));
    // A new connection on the same persistence reads without the first connection's recorded
    // failure.
    DBConnection other(p);
    P unreadable(other);
    unreadable.setGroupName("g1");
    unreadable.setId(kept.getId());
    // A lite load still reads TABLE_INFO, so its missing table makes the load fail with 8.
    EXPECT_EQ(unreadable.load(P::GetFlagLite), 8);
}

TEST_P(ComparePairCases, MarkingReadsFlagOnlyThePairsOfTheList)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    // Three pairs in id order: a has source partitions, b source partitions and
    // target settings, c source partitions.
    std::vector<P> made;
    // Each pair gets one source where clause, and b also gets one target setting; pairs are
    // created, and listed below, in id order.
    for (const char* name : {"a", "b", "c"}) {
        P pair = ordersPair(c);
        pair.setName(name);
        QVWhereClause clause;
        clause.setWhereClause("X = 1");
        clause.setName("w");
        pair.getSrcWhereClauses().push_back(clause);
        if (std::string(name) == "b")
            pair.getTargEnscribeInfo().insert(P::EnscribeInfoRecord, "r");
        ASSERT_EQ(pair.create(), 0);
        made.push_back(pair);
    }
    // A fresh object carries only the id, so every has-flag starts false and can only be set by
    // the marking calls.
    auto fresh = [&c](const P& from) {
        P pair(c);
        pair.setId(from.getId());
        return pair;
    };

    // b is not in the list: its rows are passed over, c is still found.
    std::vector<P> withoutB = {fresh(made[0]), fresh(made[2])};
    // Group id and side select the rows; the list is given in the pairs' id order.
    EXPECT_EQ(QVComparePairImp::markPairsWithPartitions(c, P::source, kGroupId, withoutB), 0);
    EXPECT_EQ(QVComparePairImp::markPairsWithEnscribeInfo(c, P::target, kGroupId, withoutB), 0);
    EXPECT_TRUE(withoutB[0].hasSrcPartitions());
    EXPECT_TRUE(withoutB[1].hasSrcPartitions());
    EXPECT_FALSE(withoutB[0].hasTargEnscribeInfo());
    EXPECT_FALSE(withoutB[1].hasTargEnscribeInfo());

    // Rows of pairs beyond the end of the list do not run past it.
    std::vector<P> onlyA = {fresh(made[0])};
    // b's target rows follow a's id, and the one-entry list must stay unmarked rather than be read
    // past its end.
    EXPECT_EQ(QVComparePairImp::markPairsWithEnscribeInfo(c, P::target, kGroupId, onlyA), 0);
    EXPECT_EQ(QVComparePairImp::markPairsWithPartitions(c, P::target, kGroupId, onlyA), 0);
    EXPECT_FALSE(onlyA[0].hasTargEnscribeInfo());
    EXPECT_FALSE(onlyA[0].hasTargPartitions());

    std::vector<P> all = {fresh(made[0]), fresh(made[1]), fresh(made[2])};
    // With all three listed, only b gets the target mark, and no pair has source settings.
    EXPECT_EQ(QVComparePairImp::markPairsWithEnscribeInfo(c, P::target, kGroupId, all), 0);
    EXPECT_EQ(QVComparePairImp::markPairsWithEnscribeInfo(c, P::source, kGroupId, all), 0);
    EXPECT_FALSE(all[0].hasTargEnscribeInfo());
    EXPECT_TRUE(all[1].hasTargEnscribeInfo());
    EXPECT_FALSE(all[2].hasTargEnscribeInfo());
    EXPECT_FALSE(all[1].hasSrcEnscribeInfo());
}
