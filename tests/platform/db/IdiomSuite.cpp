// Every statement idiom the definition, run-history and statistics code uses,
// executed on a real database so that each dialect's text is proven to run.
#include "IdiomSuite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/db/RWDBCursor.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBManager.h"
#include "platform/db/RWDBReader.h"
#include "platform/db/RWDBUpdater.h"

namespace {
// True for "mariadb" and for "odbc/mariadb" alike, since it only looks for the substring.
bool isMariaDb(const std::string& p)
{
    return p.find("mariadb") != std::string::npos;
}
} // namespace

// Each test gets its own database. For MariaDB that is a newly created database on the server; for
// SQLite it is a fresh file. Both are filled with the same schema and rows. Every test below
// relies on these exact rows: four people with bosses and flags, six runs, and a counter at 41.
void DbIdioms::SetUp()
{
    const std::string& p = GetParam();
    std::string error;
    if (isMariaDb(p)) {
        std::string why;
        // Without a server the test is skipped, unless MariaDB is declared required, in which case
        // it fails with the reason.
        if (!korvtest::mariaDbServer(server_, why)) {
            if (korvtest::mariaDbRequired())
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        ASSERT_TRUE(korvtest::createMariaDbDatabase(server_, mariaDbName_, error)) << error;
        if (p == "mariadb") {
            db_ = RWDBManager::database("mariadb", server_.host, server_.user, server_.password, mariaDbName_,
                                        server_.properties());
        } else {
            db_ = RWDBManager::database("odbc/mariadb", "DRIVER={MariaDB Unicode};SERVER=" + server_.host, server_.user,
                                        server_.password, mariaDbName_, server_.properties());
        }
    } else {
        sqlitePath_ = korvtest::freshFilePath("korv_idioms");
        const std::string& path = sqlitePath_;
        // This first, discarded connection opens the file with create=1 so that it exists. The
        // handle under test is then opened without that property; the ODBC variant names the file
        // inside its connection string.
        RWDBManager::database("sqlite", "", "", "", path, "create=1").connection();
        if (p == "sqlite")
            db_ = RWDBManager::database("sqlite", "", "", "", path);
        else
            db_ = RWDBManager::database("odbc/sqlite", "DRIVER=SQLite3;Database=" + path, "", "", "", "");
    }
    ASSERT_TRUE(db_.isValid()) << db_.status().message();
    conn_ = db_.connection();
    ASSERT_TRUE(conn_.isValid()) << conn_.status().message() << " " << conn_.status().vendorMessage1();

    // Types per dialect. BIG is BIGINT UNSIGNED on MariaDB so that 5000000000 fits, and CREATED is
    // DATETIME(3) so the milliseconds of the round-trip test survive. SQLite stores dates as TEXT
    // and whole numbers as INTEGER.
    const bool maria = isMariaDb(p);
    const std::string id = maria ? "BIGINT" : "INTEGER";
    const std::string big = maria ? "BIGINT UNSIGNED" : "INTEGER";
    const std::string text = maria ? "VARCHAR(200)" : "TEXT";
    const std::string date = maria ? "DATETIME(3)" : "TEXT";
    exec("CREATE TABLE PEOPLE (ID " + id + " NOT NULL, NAME " + text + " NULL, BOSS_ID " + id + " NULL, FLAG " +
         (maria ? std::string("CHAR(2)") : text) + " NULL, BIG " + big + " NULL, CREATED " + date + " NULL)");
    exec("CREATE TABLE RUNS (RUN_ID " + id + " NOT NULL, JOB_ID " + id + " NOT NULL, START_DATE " + date + " NULL)");
    exec("CREATE TABLE COUNTER (K " + id + " NOT NULL)");
    exec("INSERT INTO COUNTER (K) VALUES (41)");

    RWDBTable people = db_.table("PEOPLE");
    // ann has no boss and is boss of bob and cid; bob is boss of dee. Every flag carries a
    // trailing blank, which the trimming tests depend on.
    struct P {
        int id;
        const char* name;
        int boss; // 0: none
        const char* flag;
    } rows[] = {{1, "ann", 0, "Y "}, {2, "bob", 1, "N "}, {3, "cid", 1, "Y "}, {4, "dee", 2, "N "}};
    for (const P& r : rows) {
        RWDBInserter ins = people.inserter({"ID", "NAME", "BOSS_ID", "FLAG"});
        ins["ID"] << r.id;
        ins["NAME"] << r.name;
        // An empty RWDBExpr stores NULL for ann's boss.
        ins["BOSS_ID"] << (r.boss ? RWDBExpr(r.boss) : RWDBExpr());
        ins["FLAG"] << r.flag;
        ASSERT_TRUE(run(ins).status.isValid());
    }
    RWDBTable runs = db_.table("RUNS");
    // Job 10 starts at minutes 1, 2 and 3 (runs 1 to 3). Job 20 has runs 4 and 5, both at minute
    // 1. Job 30 has run 6 at minute 5.
    struct R {
        int run, job, minute;
    } rr[] = {{1, 10, 1}, {2, 10, 2}, {3, 10, 3}, {4, 20, 1}, {5, 20, 1}, {6, 30, 5}};
    for (const R& r : rr) {
        RWDBInserter ins = runs.inserter();
        ins["RUN_ID"] << r.run;
        ins["JOB_ID"] << r.job;
        ins["START_DATE"] << RWDBDateTime(2026, 1, 2, 3, r.minute, 0, 0);
        ASSERT_TRUE(run(ins).status.isValid());
    }
}

// The connection and database handles are released before the MariaDB database is dropped or the
// SQLite file is removed with its -wal and -shm files. The empty name or path marks the backend
// this test did not use.
void DbIdioms::TearDown()
{
    conn_ = RWDBConnection();
    db_ = RWDBDatabase();
    if (!mariaDbName_.empty())
        korvtest::dropMariaDbDatabase(server_, mariaDbName_);
    if (!sqlitePath_.empty())
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((sqlitePath_ + suffix).c_str());
}

// Runs raw SQL for the schema. A failure reports the statement and the database's own message.
void DbIdioms::exec(const std::string& sql)
{
    RWDBResult r = conn_.executeSql(sql);
    ASSERT_TRUE(r.status.isSuccess()) << sql << ": " << r.status.vendorMessage1();
}

// A failed insert is a non-fatal expectation reported with the statement and its bound values. The
// result is returned so a caller can check it further.
RWDBResult DbIdioms::run(const RWDBInserter& ins)
{
    RWDBResult r = ins.execute(conn_);
    EXPECT_TRUE(r.status.isValid()) << ins.asString(true) << ": " << r.status.vendorMessage1();
    return r;
}

namespace {
// Reads every remaining row, writing NULL as the text "NULL". The closing status must be
// endOfFetch, so a fetch that stopped on an error fails even if some rows were collected.
std::vector<std::string> column(RWDBReader rd, const std::string& name)
{
    std::vector<std::string> out;
    while (rd())
        out.push_back(rd[name].isNull() ? "NULL" : rd[name].asString());
    EXPECT_EQ(rd.status().errorCode(), RWDBStatus::endOfFetch) << rd.status().vendorMessage1();
    return out;
}
// Gives a fixed order for results whose statement has no ORDER BY.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

// Each value is chosen to test its type: a quote inside text, a count above the 32-bit range, a
// time with milliseconds, and an explicit NULL. Exactly one row matches, so the second fetch must
// be false.
TEST_P(DbIdioms, ValuesRoundTripWithTheirTypes)
{
    RWDBTable people = db_.table("PEOPLE");
    RWDBDateTime when(2025, 12, 31, 23, 59, 58, 123);
    RWDBInserter ins = people.inserter();
    ins["ID"] << 9;
    ins["NAME"] << std::string("O'Hara");
    ins["BIG"] << 5000000000ULL;
    ins["CREATED"] << when;
    ins["BOSS_ID"] << RWDBValue();
    run(ins);
    RWDBSelector sel = db_.selector();
    sel << people["NAME"] << people["BIG"] << people["CREATED"] << people["BOSS_ID"];
    sel.where(people["ID"] == 9);
    RWDBReader rd = sel.reader(conn_);
    ASSERT_TRUE(rd()) << rd.status().vendorMessage1();
    EXPECT_EQ(rd["NAME"].asString(), "O'Hara");
    EXPECT_EQ(rd["BIG"].asUnsigned64(), 5000000000ULL);
    EXPECT_EQ(rd["CREATED"].asDateTime(), when);
    EXPECT_TRUE(rd["BOSS_ID"].isNull());
    EXPECT_FALSE(rd());
}

// A self-join through a WHERE condition. ann has no boss and so has no row; each remaining person
// is paired with their boss's NAME read under the alias BOSS_NAME.
TEST_P(DbIdioms, TableTakenTwiceUnderTwoNames)
{
    RWDBTable person = db_.table("PEOPLE");
    RWDBTable boss = db_.table("PEOPLE");
    RWDBSelector sel = db_.selector();
    sel << person["NAME"] << boss["NAME"].as("BOSS_NAME");
    sel.where(person["BOSS_ID"] == boss["ID"]);
    sel.orderBy(person["NAME"]);
    RWDBReader rd = sel.reader(conn_);
    std::vector<std::string> got;
    while (rd())
        got.push_back(rd["NAME"].asString() + "<" + rd["BOSS_NAME"].asString());
    EXPECT_EQ(got, (std::vector<std::string>{"bob<ann", "cid<ann", "dee<bob"}));
}

// The left outer join keeps ann with a NULL boss name. Ordering by ID puts her first.
TEST_P(DbIdioms, LeftOuterJoinKeepsRowsWithoutPartner)
{
    RWDBTable person = db_.table("PEOPLE");
    RWDBTable boss = db_.table("PEOPLE");
    RWDBSelector sel = db_.selector();
    sel << person["NAME"] << boss["NAME"].as("BOSS_NAME");
    sel.from(RWDBJoin::leftOuter(person, boss, person["BOSS_ID"] == boss["ID"]));
    sel.orderBy(person["ID"]);
    EXPECT_EQ(column(sel.reader(conn_), "BOSS_NAME"), (std::vector<std::string>{"NULL", "ann", "ann", "bob"}));
}

// COUNT of a column skips NULL, so four rows with ann's null boss give 3. The distinct non-null
// bosses 1, 1, 2 collapse to 1 and 2, which come back descending as "2", "1".
TEST_P(DbIdioms, CountDistinctAndOrder)
{
    RWDBTable people = db_.table("PEOPLE");
    RWDBSelector count = db_.selector();
    count << rwdbCount(people["BOSS_ID"]).as("COUNT_RESULT");
    EXPECT_EQ(column(count.reader(conn_), "COUNT_RESULT"), std::vector<std::string>{"3"});

    RWDBSelector bosses = db_.selector();
    bosses << people["BOSS_ID"];
    bosses.distinct().where(people["BOSS_ID"].isNotNull()).orderByDescending(people["BOSS_ID"]);
    EXPECT_EQ(column(bosses.reader(conn_), "BOSS_ID"), (std::vector<std::string>{"2", "1"}));
}

// The trimmed flag is read back under its own column name. "Y " trims to "Y" for ann and cid, and
// the "|" marker shows that no blank remains.
TEST_P(DbIdioms, TrailingTrimUnderTheColumnsOwnName)
{
    RWDBTable people = db_.table("PEOPLE");
    RWDBSelector sel = db_.selector();
    sel << people["NAME"] << rwdbTrimTrailing(people["FLAG"]).as("FLAG");
    sel.where(rwdbTrimTrailing(people["FLAG"]) == "Y").orderBy(people["NAME"]);
    RWDBReader rd = sel.reader(conn_);
    std::vector<std::string> got;
    while (rd())
        got.push_back(rd["NAME"].asString() + "=" + rd["FLAG"].asString() + "|");
    EXPECT_EQ(got, (std::vector<std::string>{"ann=Y|", "cid=Y|"}));
}

// Each operator is checked four ways. Tracing "<": ID<2 gives 1, 2<ID gives 3 and 4, NAME<'bob'
// gives ann, and START_DATE before minute 2 gives runs 1, 4 and 5.
TEST_P(DbIdioms, EachComparisonSelectsItsOwnRows)
{
    // Values below, at and above the bound on every side, so that a comparison
    // rendered as another one, or with its sides swapped, selects other rows.
    using Compare = RWDBCriterion (*)(const RWDBExpr&, const RWDBExpr&);
    struct Case {
        const char* op;
        Compare compare;
        std::vector<std::string> idOpTwo; // PEOPLE.ID op 2
        std::vector<std::string> twoOpId; // 2 op PEOPLE.ID
        std::vector<std::string> nameOpBob; // PEOPLE.NAME op 'bob'
        std::vector<std::string> startOpTwo; // RUNS.START_DATE op minute 2
    } cases[] = {
        {"=", operator==, {"2"}, {"2"}, {"bob"}, {"2"}},
        {"<>", operator!=, {"1", "3", "4"}, {"1", "3", "4"}, {"ann", "cid", "dee"}, {"1", "3", "4", "5", "6"}},
        {"<", operator<, {"1"}, {"3", "4"}, {"ann"}, {"1", "4", "5"}},
        {"<=", operator<=, {"1", "2"}, {"2", "3", "4"}, {"ann", "bob"}, {"1", "2", "4", "5"}},
        {">", operator>, {"3", "4"}, {"1"}, {"cid", "dee"}, {"3", "6"}},
        {">=", operator>=, {"2", "3", "4"}, {"1", "2"}, {"bob", "cid", "dee"}, {"2", "3", "6"}},
    };
    RWDBTable people = db_.table("PEOPLE");
    RWDBTable runs = db_.table("RUNS");
    const RWDBDateTime minuteTwo(2026, 1, 2, 3, 2, 0, 0);
    for (const Case& c : cases) {
        RWDBSelector byId = db_.selector();
        byId << people["ID"];
        byId.where(c.compare(people["ID"], 2)).orderBy(people["ID"]);
        EXPECT_EQ(column(byId.reader(conn_), "ID"), c.idOpTwo) << "ID " << c.op << " 2";

        RWDBSelector byIdSwapped = db_.selector();
        byIdSwapped << people["ID"];
        byIdSwapped.where(c.compare(RWDBExpr(2), people["ID"])).orderBy(people["ID"]);
        EXPECT_EQ(column(byIdSwapped.reader(conn_), "ID"), c.twoOpId) << "2 " << c.op << " ID";

        RWDBSelector byName = db_.selector();
        byName << people["NAME"];
        byName.where(c.compare(people["NAME"], "bob")).orderBy(people["NAME"]);
        EXPECT_EQ(column(byName.reader(conn_), "NAME"), c.nameOpBob) << "NAME " << c.op << " 'bob'";

        RWDBSelector byStart = db_.selector();
        byStart << runs["RUN_ID"];
        byStart.where(c.compare(runs["START_DATE"], RWDBValue(minuteTwo))).orderBy(runs["RUN_ID"]);
        EXPECT_EQ(column(byStart.reader(conn_), "RUN_ID"), c.startOpTwo) << "START_DATE " << c.op;
    }
}

// underlings refers to the outer p, so EXISTS holds for ann (bob, cid) and bob (dee), and NOT
// EXISTS for cid and dee. flagged yields ids 1 and 3. Only bob and cid have a boss among them,
// since dee's boss is 2.
TEST_P(DbIdioms, ExistsNotExistsAndInSubSelects)
{
    RWDBTable p = db_.table("PEOPLE");
    RWDBTable sub = db_.table("PEOPLE");
    RWDBSelector underlings = db_.selector();
    underlings << sub["ID"];
    underlings.where(sub["BOSS_ID"] == p["ID"]); // correlated with the outer row

    RWDBSelector bosses = db_.selector();
    bosses << p["NAME"];
    bosses.where(rwdbExists(underlings)).orderBy(p["NAME"]);
    EXPECT_EQ(column(bosses.reader(conn_), "NAME"), (std::vector<std::string>{"ann", "bob"}));

    RWDBSelector others = db_.selector();
    others << p["NAME"];
    others.where(!rwdbExists(underlings)).orderBy(p["NAME"]);
    EXPECT_EQ(column(others.reader(conn_), "NAME"), (std::vector<std::string>{"cid", "dee"}));

    RWDBTable q = db_.table("PEOPLE");
    RWDBSelector flagged = db_.selector();
    flagged << q["ID"];
    flagged.where(rwdbTrimTrailing(q["FLAG"]) == "Y");
    RWDBSelector underFlagged = db_.selector();
    underFlagged << p["NAME"];
    underFlagged.where(p["BOSS_ID"].in(flagged)).orderBy(p["NAME"]);
    EXPECT_EQ(column(underFlagged.reader(conn_), "NAME"), (std::vector<std::string>{"bob", "cid"}));
}

// Traced through the rows: run 1 has 2 later runs of job 10 and drops out. Runs 2 and 3 have 1 and
// 0 later runs. Runs 4 and 5 share minute 1, so neither counts as later than the other. Run 6 is
// alone in its job. That leaves 2, 3, 4, 5, 6.
TEST_P(DbIdioms, LatestRunsByCorrelatedCountBelowBound)
{
    // A run is among the 2 latest of its job when fewer than 2 runs of the job
    // started later; runs with equal start do not count against each other.
    RWDBTable row = db_.table("RUNS");
    RWDBTable candidate = db_.table("RUNS");
    RWDBTable later = db_.table("RUNS");
    RWDBSelector laterCount = db_.selector();
    laterCount << rwdbCount();
    laterCount.where(later["JOB_ID"] == candidate["JOB_ID"] && later["START_DATE"] > candidate["START_DATE"]);
    RWDBSelector candidates = db_.selector();
    candidates << candidate["RUN_ID"];
    candidates.where(RWDBExpr(laterCount) < 2 && candidate["JOB_ID"] == row["JOB_ID"]);
    RWDBSelector sel = db_.selector();
    sel << row["RUN_ID"];
    sel.where(row["RUN_ID"].in(candidates)).orderBy(row["RUN_ID"]);
    EXPECT_EQ(column(sel.reader(conn_), "RUN_ID"), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
}

// The first part yields bosses 1, 1, 2 and the second yields ids 1, 2. UNION keeps one of each, so
// the result is 1 and 2.
TEST_P(DbIdioms, UnionDropsDuplicateRows)
{
    RWDBTable a = db_.table("PEOPLE");
    RWDBTable b = db_.table("PEOPLE");
    RWDBSelector s1 = db_.selector();
    s1 << a["BOSS_ID"].as("X");
    s1.where(a["BOSS_ID"].isNotNull());
    RWDBSelector s2 = db_.selector();
    s2 << b["ID"].as("X");
    s2.where(b["ID"] <= 2);
    s1.addUnion(s2);
    EXPECT_EQ(sorted(column(s1.reader(conn_), "X")), (std::vector<std::string>{"1", "2"}));
}

// An updater without a condition changes every row; COUNTER has one row, so 41 becomes 42. In the
// second part, the latest start of job 20 is minute 1, and both runs 4 and 5 match it.
TEST_P(DbIdioms, IncrementWithoutConditionAndMaxSubSelect)
{
    RWDBTable counter = db_.table("COUNTER");
    RWDBUpdater up = counter.updater();
    up << counter["K"].assign(counter["K"] + 1);
    ASSERT_TRUE(up.execute(conn_).status.isSuccess());
    RWDBSelector sel = db_.selector();
    sel << counter["K"];
    EXPECT_EQ(column(sel.reader(conn_), "K"), std::vector<std::string>{"42"});

    RWDBTable r = db_.table("RUNS");
    RWDBTable m = db_.table("RUNS");
    RWDBSelector latest = db_.selector();
    latest << rwdbMax(m["START_DATE"]);
    latest.where(m["JOB_ID"] == 20);
    RWDBSelector runs = db_.selector();
    runs << r["RUN_ID"];
    runs.where(r["JOB_ID"] == 20 && r["START_DATE"] == RWDBExpr(latest)).orderBy(r["RUN_ID"]);
    EXPECT_EQ(column(runs.reader(conn_), "RUN_ID"), (std::vector<std::string>{"4", "5"}));
}

// CREATED is set from the database clock and compared with the local clock. The two may differ by
// up to 120 seconds in either direction. Both user functions must answer with some non-empty name.
TEST_P(DbIdioms, DatabaseClockAndUsers)
{
    RWDBTable people = db_.table("PEOPLE");
    RWDBUpdater up = people.updater();
    up << people["CREATED"].assign(rwdbSystemDateTime());
    up.where(people["ID"] == 1);
    ASSERT_TRUE(up.execute(conn_).status.isSuccess());
    RWDBSelector sel = db_.selector();
    sel << people["CREATED"] << rwdbCurrentUser().as("CU") << rwdbSystemUser().as("SU");
    sel.where(people["ID"] == 1);
    RWDBReader rd = sel.reader(conn_);
    ASSERT_TRUE(rd()) << rd.status().vendorMessage1();
    int64_t diff = rd["CREATED"].asDateTime().toEpochMillis() - RWDBDateTime::now().toEpochMillis();
    EXPECT_LT(std::llabs(diff), 120000) << rd["CREATED"].asString();
    EXPECT_FALSE(rd["CU"].asString().empty());
    EXPECT_FALSE(rd["SU"].asString().empty());
}

// Binding by name takes the first column of that name, so "NAME" is the person and position 2 is
// the boss. isNull(2) marks ann's missing boss. Fetching stops at the first status that is not
// valid, which must be endOfFetch.
TEST_P(DbIdioms, CursorFillsBoundBuffersByNameAndPosition)
{
    RWDBTable p = db_.table("PEOPLE");
    RWDBTable boss = db_.table("PEOPLE");
    RWDBSelector sel = db_.selector();
    sel << p["NAME"] << p["ID"] << boss["NAME"];
    sel.from(RWDBJoin::leftOuter(p, boss, p["BOSS_ID"] == boss["ID"]));
    sel.orderBy(p["ID"]);
    RWDBCursor cur = sel.cursor(conn_);
    std::string name, bossName;
    unsigned long id = 0;
    cur.bind("NAME", &name); // the first column of that name
    cur.bind("ID", &id);
    cur.bind(2, &bossName);
    std::vector<std::string> got;
    RWDBStatus s;
    while ((s = cur.fetchRow()).isValid())
        got.push_back(std::to_string(id) + name + ":" + (cur.isNull(2) ? "-" : bossName));
    EXPECT_EQ(s.errorCode(), RWDBStatus::endOfFetch);
    EXPECT_EQ(got, (std::vector<std::string>{"1ann:-", "2bob:ann", "3cid:ann", "4dee:bob"}));
    EXPECT_EQ(cur.schema().index("NAME"), 0u);
}

// Deleting IDs above 2 leaves 1 and 2. The insert of 7 is rolled back and the insert of 8 is
// committed. The same inserter is reused after clear().
TEST_P(DbIdioms, DeleteWithConditionAndTransactions)
{
    RWDBTable p = db_.table("PEOPLE");
    RWDBDeleter del = p.deleter();
    del.where(p["ID"] > 2);
    ASSERT_TRUE(del.execute(conn_).status.isSuccess());
    RWDBSelector all = db_.selector();
    all << p["ID"];
    all.orderBy(p["ID"]);
    EXPECT_EQ(column(all.reader(conn_), "ID"), (std::vector<std::string>{"1", "2"}));

    ASSERT_TRUE(conn_.beginTransaction().isValid());
    RWDBInserter ins = p.inserter();
    ins["ID"] << 7;
    run(ins);
    ASSERT_TRUE(conn_.rollbackTransaction().isValid());
    ASSERT_TRUE(conn_.beginTransaction().isValid());
    ins.clear();
    ins["ID"] << 8;
    run(ins);
    ASSERT_TRUE(conn_.commitTransaction().isValid());
    EXPECT_EQ(column(all.reader(conn_), "ID"), (std::vector<std::string>{"1", "2", "8"}));
}

// A statement on a missing table fails with the database's message and yields no row. The
// connection stays usable afterwards.
TEST_P(DbIdioms, FailuresCarryTheDatabasesMessage)
{
    RWDBTable missing = db_.table("NO_SUCH_TABLE");
    RWDBSelector sel = db_.selector();
    sel << missing["X"];
    RWDBReader rd = sel.reader(conn_);
    EXPECT_FALSE(rd());
    EXPECT_FALSE(rd.status().isSuccess());
    EXPECT_FALSE(rd.status().vendorMessage1().empty());
    EXPECT_TRUE(conn_.isValid());

    // A name that is no plain identifier never reaches the database.
    RWDBTable bad = db_.table("PEOPLE; DROP TABLE PEOPLE");
    RWDBDeleter del = bad.deleter();
    EXPECT_EQ(del.execute(conn_).status.errorCode(), RWDBStatus::invalidIdentifier);
}
