// Group create, load, update and remove, the light load of a group's compare
// pairs and the group list, on a fresh repository of each kind.
#include "GroupCases.h"

#include <iterator>
#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/group/QVGroupList.h"
#include "app/korvessa2_0/defs/group/QVGroupListImp.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "support/RepositoryTestSupport.h"
#include "support/TableRows.h"

namespace {

using korvtest::Rows;
using korvtest::tableRows;
using korvtest::tableValue;

// Connections c1 and c2 (type "sarvex") and c3 (type "other"), ids 11 to 13,
// and profile "p1".
void seed(korvtest::TestRepository& repo)
{
    // Inserts the three connections with raw SQL under fixed ids 11 to 13, then creates profile p1
    // through QVProfile and asserts status 0.
    const std::string insert = "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                               "MODIFY_DATE) VALUES ";
    for (const char* values :
         {"(11, 'c1', 'sarvex', 'h1', 7001", "(12, 'c2', 'sarvex', 'h2', 7002", "(13, 'c3', 'other', 'h3', 7003"}) {
        const std::string sql = insert + values + ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)";
        ASSERT_TRUE(repo.exec(sql)) << sql;
    }
    DBConnection c(repo.persistence());
    QVProfile profile(c);
    profile.setName("p1");
    ASSERT_EQ(profile.create(), 0);
}

// Builds an unsaved group whose source and target connections carry only names; the tests show
// create and update looking those names up in CONNECTIONS.
QVGroup newGroup(DBConnection& c, const std::string& name, const std::string& src, const std::string& targ)
{
    QVGroup group(c);
    group.setName(name);
    group.getSrcConnection().setName(src);
    group.getTargConnection().setName(targ);
    return group;
}

// Loads by name, with the group's compare pairs when withDetails is set, and records a failure
// unless the status is 0.
QVGroup loaded(DBConnection& c, const std::string& name, bool withDetails = false)
{
    QVGroup group(c);
    group.setName(name);
    EXPECT_EQ(group.load(true, withDetails), 0) << name;
    return group;
}

// Reads the GROUP_KEY counter. Tests compare it before and after a call to see whether an id was
// handed out.
int groupKey(Persistence& p)
{
    return std::stoi(tableValue(p, "GROUP_KEY", "GROUP_ID"));
}

// Returns the GROUPS rows with the given name, picked out by comparing the NAME column in memory.
Rows groupRow(Persistence& p, const std::string& name)
{
    Rows all =
        tableRows(p, "GROUPS", {"NAME", "SRC_CONN_ID", "TARG_CONN_ID", "STATUS", "NUM_COMPARE_PAIRS", "DESCRIPTION"});
    Rows out;
    for (const auto& row : all)
        if (row[0] == name)
            out.push_back(row);
    return out;
}

// A pair of tables src/targ in the group, on profile p1 (or none).
QVComparePair newPair(DBConnection& c, const std::string& group, const std::string& name, bool withProfile = true)
{
    // The pair gets table names S_name and T_name, is enabled, and has one key column pair k/k.
    // With withProfile false the profile stays unnamed.
    QVComparePair pair(c);
    pair.setGroupName(group);
    pair.setName(name);
    pair.setSrcTableName("S_" + name);
    pair.setTargTableName("T_" + name);
    pair.setEnabled(true);
    if (withProfile)
        pair.getProfile().setName("p1");
    pair.getKeyColumnPairs().append(QVColumnPair(QVColumn("k"), QVColumn("k")));
    return pair;
}

// Lines of the log since the mark that trace a statement naming the table.
int tracedStatements(size_t mark, const std::string& table)
{
    // The match is on whole words, so the table name inside a longer identifier is not counted.
    const std::regex word("\\b" + table + "\\b");
    int n = 0;
    // Only lines that begin with SQL TRACE: are counted.
    for (const std::string& line : korvtest::logSince(mark))
        if (line.rfind("SQL TRACE:", 0) == 0 && std::regex_search(line, word))
            ++n;
    return n;
}

} // namespace

TEST_P(GroupCases, CreateLooksUpTheConnectionsAndWritesTheRow)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    const int key = groupKey(repo.persistence());
    struct Case {
        const char* src;
        const char* targ;
        int status;
    } refused[] = {{"zz", "c2", 8}, {"c1", "zz", 9}, {"zz", "zz", 8}};
    // An unknown source answers 8 and an unknown target 9. When both are unknown, the source is
    // the one reported.
    for (const Case& k : refused) {
        QVGroup group = newGroup(c, "g1", k.src, k.targ);
        EXPECT_EQ(group.create(), k.status) << k.src << "/" << k.targ;
    }
    // None of the refused creates may take an id from the key.
    EXPECT_EQ(groupKey(repo.persistence()), key);
    EXPECT_TRUE(groupRow(repo.persistence(), "g1").empty());

    QVGroup g1 = newGroup(c, "g1", "c1", "c2");
    ASSERT_EQ(g1.create(), 0);
    // The new group takes the next key value and stores connection ids 11 and 12, status and pair
    // count 0, and a NULL description.
    EXPECT_EQ(g1.getId(), key + 1);
    EXPECT_EQ(groupRow(repo.persistence(), "g1"), (Rows{{"g1", "11", "12", "0", "0", "NULL"}}));
    // A second g1 answers 1 and leaves the key at key + 1.
    EXPECT_EQ(newGroup(c, "g1", "", "").create(), 1);
    EXPECT_EQ(groupKey(repo.persistence()), key + 1);

    // Objects create refuses before any statement.
    QVGroup stored = newGroup(c, "g2", "", "");
    stored.setId(5);
    QVGroup counted = newGroup(c, "g3", "", "");
    counted.setNumComparePairs(1);
    QVGroup unnamed = newGroup(c, "", "", "");
    QVGroup longName = newGroup(c, std::string(256, 'n'), "", "");
    // A preset id, a nonzero pair count, an empty name and a 256-character name all answer 5, and
    // the key stays where it was.
    for (QVGroup* g : {&stored, &counted, &unnamed, &longName})
        EXPECT_EQ(g->create(), 5);
    EXPECT_EQ(groupKey(repo.persistence()), key + 1);
}

TEST_P(GroupCases, UpdateChecksTypesAndKeepsUnnamedConnections)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    ASSERT_EQ(newGroup(c, "g1", "c1", "c2").create(), 0);
    ASSERT_EQ(newGroup(c, "bare", "", "").create(), 0);
    // The token from this one load serves every case below until a successful update changes it.
    const uint32_t token = loaded(c, "g1").getModifyDateHash();

    struct Case {
        const char* name;
        const char* src;
        const char* targ;
        int status;
    } cases[] = {
        {"g1", "c3", "", 10}, // a source of another type
        {"g1", "", "c3", 11}, // a target of another type
        {"g1", "zz", "", 8}, // no such connection
        {"g1", "", "zz", 9},  {"nobody", "", "", 4},
    };
    // Each case carries a valid token, so its status reflects only the connection checks; an
    // unknown group name answers 4.
    for (const Case& k : cases) {
        QVGroup group = newGroup(c, k.name, k.src, k.targ);
        group.setModifyDateHash(token);
        EXPECT_EQ(group.update(), k.status) << k.src << "/" << k.targ;
    }
    QVGroup stale = newGroup(c, "g1", "", "");
    stale.setDescription("stale");
    // A group with no token set answers 2, and the stored row stays unchanged.
    EXPECT_EQ(stale.update(), 2);
    EXPECT_EQ(groupRow(repo.persistence(), "g1"), (Rows{{"g1", "11", "12", "0", "0", "NULL"}}));

    // Only a new description: both connections stay.
    QVGroup described = newGroup(c, "g1", "", "");
    described.setModifyDateHash(token);
    described.setDescription("new text");
    ASSERT_EQ(described.update(), 0);
    EXPECT_EQ(groupRow(repo.persistence(), "g1"), (Rows{{"g1", "11", "12", "0", "0", "new text"}}));

    // A side of the same type is accepted and stored.
    QVGroup swapped = newGroup(c, "g1", "c2", "");
    // The previous update changed the stored modify date, so a fresh load supplies the current
    // token.
    swapped.setModifyDateHash(loaded(c, "g1").getModifyDateHash());
    ASSERT_EQ(swapped.update(), 0);
    // The target stays 12 because its name was left empty.
    EXPECT_EQ(groupRow(repo.persistence(), "g1"), (Rows{{"g1", "12", "12", "0", "0", "new text"}}));

    // A group stored without connections takes named ones.
    QVGroup bare = newGroup(c, "bare", "c1", "c3");
    bare.setModifyDateHash(loaded(c, "bare").getModifyDateHash());
    // Although c1 and c3 have different types, both are stored as the group's connections.
    ASSERT_EQ(bare.update(), 0);
    EXPECT_EQ(groupRow(repo.persistence(), "bare"), (Rows{{"bare", "11", "13", "0", "0", "NULL"}}));
}

TEST_P(GroupCases, RemoveRefusesAJobsGroupAndClearsEveryTableOfTheGroup)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    QVGroup g1 = newGroup(c, "g1", "c1", "c2");
    ASSERT_EQ(g1.create(), 0);
    QVGroup g2 = newGroup(c, "g2", "c1", "c2");
    ASSERT_EQ(g2.create(), 0);
    // Each group gets one pair with a formatted key column, a hash column, a source where clause
    // and target enscribe info, so every table in the list below gets rows.
    for (const char* group : {"g1", "g2"}) {
        QVComparePair pair = newPair(c, group, "orders");
        pair.getKeyColumnPairs().at(0).getSrc().setFormat(QVFormat::String);
        pair.getHashColumnPairs().append(QVColumnPair(QVColumn("h"), QVColumn("h")));
        QVWhereClause clause;
        clause.setWhereClause("A > 1");
        pair.getSrcWhereClauses().push_back(clause);
        pair.getTargEnscribeInfo().insert(QVComparePair::EnscribeInfoRecord, "R");
        ASSERT_EQ(pair.create(), 0) << group;
    }
    const char* const tables[] = {"FORMATS",    "ENSCRIBE_INFO", "PARTITION_INFO", "COMPARE_COLUMNS",
                                  "TABLE_INFO", "COMPARE_PAIRS", "GROUPS"};
    // Counts, for each listed table in turn, the rows whose GROUP_ID equals groupId.
    auto rowsOf = [&](int groupId) {
        std::vector<size_t> counts;
        for (const char* table : tables)
            counts.push_back(tableRows(repo.persistence(), table, {"GROUP_ID"}, {}, "GROUP_ID", groupId).size());
        return counts;
    };
    const std::vector<size_t> before = rowsOf(g1.getId());
    for (size_t n : before)
        EXPECT_GT(n, 0u);

    // A JOB_GROUPS row pointing at g1 makes remove answer 3 and keep every row of the group.
    ASSERT_TRUE(repo.exec("INSERT INTO JOB_GROUPS (JOB_ID, GROUP_ID, GROUP_IDX) VALUES (1, " +
                          std::to_string(g1.getId()) + ", 0)"));
    QVGroup referenced = newGroup(c, "g1", "", "");
    EXPECT_EQ(referenced.remove(), 3);
    EXPECT_EQ(rowsOf(g1.getId()), before);

    ASSERT_TRUE(repo.exec("DELETE FROM JOB_GROUPS"));
    QVGroup gone = newGroup(c, "g1", "", "");
    // Once g1 is no longer referenced, remove clears every table for it and leaves g2's matching
    // rows alone. A second remove then answers 4.
    EXPECT_EQ(gone.remove(), 0);
    EXPECT_EQ(rowsOf(g1.getId()), std::vector<size_t>(std::size(tables), 0));
    EXPECT_EQ(rowsOf(g2.getId()), before);
    EXPECT_EQ(newGroup(c, "g1", "", "").remove(), 4);
}

TEST_P(GroupCases, LoadWithDetailsReadsThePairsInIdOrderWithOneReadPerProfile)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    ASSERT_EQ(newGroup(c, "g1", "c1", "c2").create(), 0);
    std::vector<int32_t> ids;
    // Pairs are created in the order zeta, alpha, mu, beta, so their ids rise in that order. Beta
    // has no profile, zeta has a source where clause, and alpha has target enscribe info.
    for (const char* name : {"zeta", "alpha", "mu", "beta"}) {
        QVComparePair pair = newPair(c, "g1", name, std::string(name) != "beta");
        if (std::string(name) == "zeta") {
            QVWhereClause clause;
            clause.setWhereClause("A > 1");
            pair.getSrcWhereClauses().push_back(clause);
        }
        if (std::string(name) == "alpha")
            pair.getTargEnscribeInfo().insert(QVComparePair::EnscribeInfoRecord, "R");
        ASSERT_EQ(pair.create(), 0) << name;
        ids.push_back(pair.getId());
    }
    // "mu" loses its TABLE_INFO row: it is left out.
    ASSERT_TRUE(repo.exec("DELETE FROM TABLE_INFO WHERE COMPARE_PAIR_ID = " + std::to_string(ids[2])));

    // Tracing the load lets the test count statements naming PROFILES: the two pairs on p1 must be
    // served by a single read.
    korvtest::setSqlTrace(true);
    const size_t mark = korvtest::logMark();
    QVGroup g1 = loaded(c, "g1", true);
    korvtest::setSqlTrace(false);
    EXPECT_EQ(tracedStatements(mark, "PROFILES"), 1);
    EXPECT_EQ(g1.getSrcConnection().getName(), "c1");
    EXPECT_EQ(g1.getTargConnection().getType(), "sarvex");

    std::vector<QVComparePair> pairs(g1.comparePairsBegin(), g1.comparePairsEnd());
    // Mu is dropped for its missing TABLE_INFO row, and the rest come back in id order, not name
    // order.
    ASSERT_EQ(pairs.size(), 3u);
    const char* names[] = {"zeta", "alpha", "beta"};
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].getName(), names[i]);
        EXPECT_EQ(pairs[i].getGroupName(), "g1");
        EXPECT_EQ(pairs[i].getSrcConnectionName(), "c1");
        // Each light pair carries the group's stored pair count of 4, which still includes mu.
        EXPECT_EQ(pairs[i].getGroupNumComparePairs(), 4);
        EXPECT_TRUE(pairs[i].isEnabled());
        EXPECT_EQ(pairs[i].getKeyColumnPairs().size(), 0u) << "light form";
        // Only zeta reports source partitions, from its where clause, and only alpha reports
        // target enscribe info.
        EXPECT_EQ(pairs[i].hasSrcPartitions(), i == 0) << names[i];
        EXPECT_EQ(pairs[i].hasTargEnscribeInfo(), i == 1) << names[i];
        EXPECT_FALSE(pairs[i].hasTargPartitions());
        EXPECT_FALSE(pairs[i].hasSrcEnscribeInfo());
    }
    // The pairs on p1 hold equal, fully loaded profiles. Beta's profile stays unloaded, with id 0.
    EXPECT_TRUE(pairs[0].getProfile() == pairs[1].getProfile());
    EXPECT_EQ(pairs[0].getProfile().getName(), "p1");
    EXPECT_TRUE(pairs[0].getProfile().isDetailsLoaded());
    EXPECT_EQ(pairs[2].getProfile().getId(), 0);
    EXPECT_FALSE(pairs[2].getProfile().isDetailsLoaded());

    // Without details no pair is read; with details and no pair counted, neither.
    ASSERT_EQ(newGroup(c, "empty", "c1", "c2").create(), 0);
    korvtest::setSqlTrace(true);
    const size_t quiet = korvtest::logMark();
    EXPECT_EQ(loaded(c, "g1").comparePairsSize(), 0u);
    EXPECT_EQ(loaded(c, "empty", true).comparePairsSize(), 0u);
    korvtest::setSqlTrace(false);
    EXPECT_EQ(tracedStatements(quiet, "COMPARE_PAIRS"), 0);

    // A stored connection that is gone fails the load.
    ASSERT_TRUE(repo.exec("DELETE FROM CONNECTIONS WHERE CONNECTION_ID = 11"));
    QVGroup orphan(c);
    orphan.setName("g1");
    // With connection 11 gone, the load answers 7. load(false, false) on a group with no name or
    // id answers 5, and load(true, false) on an unnamed group answers 4.
    EXPECT_EQ(orphan.load(true, false), 7);
    QVGroup byId(c);
    EXPECT_EQ(byId.load(false, false), 5);
    QVGroup unnamed(c);
    EXPECT_EQ(unnamed.load(true, false), 4);
}

TEST_P(GroupCases, GroupPairsLoadOfAGroupWithoutPairsAnswersNotFound)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    QVGroup g1 = newGroup(c, "g1", "c1", "c2");
    ASSERT_EQ(g1.create(), 0);
    std::vector<QVComparePair> pairs;
    // A group without pairs answers 4 and adds nothing to the vector.
    EXPECT_EQ(QVComparePair::loadGroupPairs(loaded(c, "g1"), pairs), 4);
    EXPECT_TRUE(pairs.empty());
    ASSERT_EQ(newPair(c, "g1", "one").create(), 0);
    // Pairs are appended after what the vector holds.
    pairs.push_back(QVComparePair(c));
    EXPECT_EQ(QVComparePair::loadGroupPairs(loaded(c, "g1"), pairs), 0);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].getName(), "one");
    // A failed read is a repository failure, not "no pair".
    ASSERT_TRUE(repo.exec("DROP TABLE TABLE_INFO"));
    std::vector<QVComparePair> none;
    // Once TABLE_INFO is gone the read fails, and the status is 8 rather than the 4 of an empty
    // group.
    EXPECT_EQ(QVComparePair::loadGroupPairs(loaded(c, "g1"), none), 8);
}

TEST_P(GroupCases, TheListShowsEveryGroupWithTheConnectionsThatExist)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    ASSERT_EQ(newGroup(c, "b-full", "c1", "c2").create(), 0);
    ASSERT_EQ(newGroup(c, "a-bare", "", "").create(), 0);
    // c-half has a source connection but no target.
    ASSERT_EQ(newGroup(c, "c-half", "c3", "").create(), 0);
    // A raw row with id 0 is passed over without shortening the batch.
    ASSERT_TRUE(repo.exec("INSERT INTO GROUPS (GROUP_ID, NAME, SRC_CONN_ID, TARG_CONN_ID, STATUS, NUM_COMPARE_PAIRS, "
                          "CREATE_DATE, MODIFY_DATE) VALUES (0, 'a-zero', 0, 0, 0, 0, CURRENT_TIMESTAMP, "
                          "CURRENT_TIMESTAMP)"));

    // An unopened list answers an empty fetch with status 3, and open on a default holder also
    // answers 3.
    QVGroupListImp notOpen(DBConnection(repo.persistence()));
    EXPECT_TRUE(notOpen.fetch(5).empty());
    EXPECT_EQ(notOpen.getLastStatus(), 3);
    EXPECT_EQ(QVGroupListHolder().open(), 3);

    QVGroupListHolder holder{DBConnection(repo.persistence())};
    ASSERT_EQ(holder.open(), 0);
    std::unique_ptr<QVGroupList> list(holder.release());
    // Opening the handed-over list again answers 3, while its cursor stays usable.
    EXPECT_EQ(list->open(), 3);
    // Three groups fill the batch although four rows exist, because the id-0 row is skipped. The
    // groups come in name order.
    std::list<QVGroup> groups = list->fetch(3);
    ASSERT_EQ(groups.size(), 3u);
    std::vector<QVGroup> g(groups.begin(), groups.end());
    EXPECT_EQ(g[0].getName(), "a-bare");
    // A group stored without connections comes back with connection objects that have id 0 and
    // empty names.
    EXPECT_EQ(g[0].getSrcConnection().getId(), 0);
    EXPECT_EQ(g[0].getSrcConnection().getName(), "");
    EXPECT_EQ(g[1].getName(), "b-full");
    EXPECT_EQ(g[1].getSrcConnection().getName(), "c1");
    EXPECT_EQ(g[1].getSrcConnection().getId(), 11);
    // The list fills a group's connections in full: id, manager name, port, type and a modify-date
    // token.
    EXPECT_EQ(g[1].getSrcConnection().getMgrName(), "h1");
    EXPECT_EQ(g[1].getSrcConnection().getPort(), 7001);
    EXPECT_EQ(g[1].getTargConnection().getName(), "c2");
    EXPECT_EQ(g[1].getTargConnection().getType(), "sarvex");
    EXPECT_NE(g[1].getTargConnection().getModifyDateHash(), 0u);
    EXPECT_EQ(g[2].getName(), "c-half");
    EXPECT_EQ(g[2].getSrcConnection().getType(), "other");
    EXPECT_EQ(g[2].getTargConnection().getName(), "");
    EXPECT_EQ(g[2].getDescription(), "");
    EXPECT_EQ(g[2].comparePairsSize(), 0u);
    // Once the end has been reached, every later fetch is empty.
    EXPECT_TRUE(list->fetch(3).empty());
    EXPECT_TRUE(list->fetch(3).empty());
}
