// Pool, control table and transactions on a real repository of each kind.
#include "RepositoryCases.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/korvessa2_0/core/repository/BaseProfileSettings.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/RepositoryUpgrade.h"
#include "platform/db/RWDBFunctions.h"
#include "support/RepositoryTestSupport.h"

using korvtest::logContains;
using korvtest::logMark;
using korvtest::logSince;

namespace {

// The UPDATE has no WHERE, so it sets every row of the control table. A failure is recorded as a
// non-fatal expectation that shows the error text, and ok is returned so callers can ASSERT on it.
bool setControl(korvtest::TestRepository& repo, const std::string& values)
{
    std::string error;
    bool ok = repo.exec("UPDATE KORVESSA_CONTROL SET " + values, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// The defaults describe an empty table: no rows, and a NULL boot date.
struct ControlRow {
    unsigned bootCount = 0;
    bool lastBootNull = true;
    int rows = 0;
};

ControlRow readControl(Persistence& p)
{
    DBConnection c(p);
    RWDBTable t = c.table("KORVESSA_CONTROL");
    RWDBSelector s = c.selector();
    s << t["BOOT_COUNT"] << t["LASTBOOT_DATE"];
    DBSelectorReader r = c.reader(s);
    ControlRow row;
    // fetch returns a positive value while rows remain. With several rows, the last row's values
    // are kept and rows counts all of them.
    while (c.fetch(r) > 0) {
        ++row.rows;
        row.bootCount = r["BOOT_COUNT"].asUnsigned();
        row.lastBootNull = r["LASTBOOT_DATE"].isNull();
    }
    return row;
}

// The IDs are sorted by ID, so the tests can compare them with a vector no matter how the rows are
// stored.
std::vector<int> ids(Persistence& p)
{
    // Each helper takes its own connection from the pool and returns it when the scope ends, so it
    // needs a free slot or it waits.
    DBConnection c(p);
    RWDBTable t = c.table("T_ROWS");
    RWDBSelector s = c.selector();
    s << t["ID"];
    s.orderBy(t["ID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<int> out;
    while (c.fetch(r) > 0)
        out.push_back(r["ID"].asInt());
    return out;
}

void insertId(DBConnection& c, int id)
{
    RWDBTable t = c.table("T_ROWS");
    RWDBInserter ins = t.inserter();
    ins["ID"] << id;
    c.execute(ins);
}

// Waits (without busy looping) until the log shows the line or the deadline
// passes; a generous deadline only guards against a hang.
bool waitForLog(size_t mark, const std::string& line, int count = 1)
{
    // 2000 tries of 10 ms give about 20 seconds. Lines must match whole, so count 2 needs two
    // separate log lines.
    for (int i = 0; i < 2000; ++i) {
        auto lines = logSince(mark);
        if (std::count(lines.begin(), lines.end(), line) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST_P(RepositoryCases, ConnectLogsTheControlRowAndStampsIt)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 20);
    // Boot count 5 with a NULL last boot date: connect must log "never booted", raise the count to
    // 6 and stamp the date.
    ASSERT_TRUE(setControl(repo, "BOOT_COUNT = 5, MINIMUM_VERSION = 196612, CURRENT_VERSION = 196612, "
                                 "LASTBOOT_DATE = NULL"));
    size_t mark = logMark();
    ASSERT_TRUE(repo.persistence().connect());
    auto lines = logSince(mark);
    std::vector<std::string> expected = {"\t   Current Server version: 196612", "Connected to persistent database.",
                                         "\t   current version: 196612", "\t   miminum version: 196612",
                                         "\tlast boot date: never booted"};
    for (const auto& e : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e;
    bool sawUser = false, sawDate = false;
    for (const auto& l : lines) {
        // The prefix is 17 characters long (a tab, three spaces and "system user: "), so size > 17
        // requires a non-empty user name.
        sawUser = sawUser || (l.rfind("\t   system user: ", 0) == 0 && l.size() > 17);
        sawDate = sawDate || l.rfind("\t   system date: 20", 0) == 0;
    }
    EXPECT_TRUE(sawUser);
    EXPECT_TRUE(sawDate);
    // 5 becomes 6, both in memory and in the stored row read back below.
    EXPECT_EQ(repo.persistence().getBootCount(), 6u);
    EXPECT_TRUE(repo.persistence().isVersionCompatible());
    ControlRow row = readControl(repo.persistence());
    EXPECT_EQ(row.bootCount, 6u);
    EXPECT_FALSE(row.lastBootNull);

    // The next start sees the stamp.
    mark = logMark();
    // The second connect raises the count from 6 to 7 and logs the stamped date instead of "never
    // booted".
    ASSERT_TRUE(repo.persistence().connect());
    EXPECT_EQ(repo.persistence().getBootCount(), 7u);
    EXPECT_FALSE(logContains(mark, "\tlast boot date: never booted"));
    bool sawBoot = false;
    for (const auto& l : logSince(mark))
        sawBoot = sawBoot || l.rfind("\tlast boot date: 20", 0) == 0;
    EXPECT_TRUE(sawBoot);
}

TEST_P(RepositoryCases, VersionRangeDecidesWhetherTheServerIsAdmitted)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 20);
    struct Case {
        const char* minimum;
        const char* current;
        bool admitted;
    } cases[] = {{"196613", "196612", false},
                 {"196612", "196611", false},
                 {"196612", "196612", true},
                 {"1", "4294967296", true}};
    // The server version logged by connect must lie between the minimum and the current version.
    // 196613 is above it and 196611 is below it, so both are refused. Equal bounds are admitted.
    // 4294967296 is 2^32, which tests that the current version is read as a 64-bit number.
    for (const Case& c : cases) {
        ASSERT_TRUE(
            setControl(repo, std::string("MINIMUM_VERSION = ") + c.minimum + ", CURRENT_VERSION = " + c.current));
        // connect reads the control row again each time, so each case is judged on its own values.
        ASSERT_TRUE(repo.persistence().connect());
        EXPECT_EQ(repo.persistence().isVersionCompatible(), c.admitted) << c.minimum << "/" << c.current;
    }
    EXPECT_EQ(repo.persistence().getCurrentVersion(), 4294967296ULL);
}

TEST_P(RepositoryCases, EmptyControlTableFailsConnectWithoutUpdate)
{
    // With no control row, connect must fail and must not send any UPDATE. The SQL trace is on
    // only for that call, so every statement sent is visible in the log.
    KORV_TEST_REPOSITORY(repo, GetParam(), 20);
    ASSERT_TRUE(repo.exec("DELETE FROM KORVESSA_CONTROL"));
    korvtest::setSqlTrace(true);
    size_t mark = logMark();
    EXPECT_FALSE(repo.persistence().connect());
    korvtest::setSqlTrace(false);
    for (const auto& l : logSince(mark))
        EXPECT_EQ(l.find("UPDATE"), std::string::npos) << l;
    EXPECT_FALSE(logContains(mark, "Connected to persistent database."));
    EXPECT_EQ(readControl(repo.persistence()).rows, 0);
}

// first is held in a unique_ptr so it can be released while the waiter is blocked.
TEST_P(RepositoryCases, ThirdConnectionOfAPoolOfTwoWaitsUntilOneIsDropped)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    auto first = std::make_unique<DBConnection>(repo.persistence());
    DBConnection second(repo.persistence());
    size_t mark = logMark();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        DBConnection third(repo.persistence());
        got = third.isValid();
    });
    // The waiter has logged that it waits, and got is still false, so it is blocked rather than
    // handed an invalid connection.
    ASSERT_TRUE(waitForLog(mark, "Wait for a connection to free up."));
    EXPECT_FALSE(got);
    // Releasing first must wake the waiter. After join, got is true and the log shows the wakeup
    // notice.
    first.reset();
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_TRUE(logContains(mark, "Send the wakeup signal to those waiting for connection."));
}

// Two waiters are blocked and two connections are released back to back. Each waiter must get one,
// so the second release has to reach the second waiter as well.
TEST_P(RepositoryCases, TwoWaitersAndTwoQuickReleasesBothProceed)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    auto a = std::make_unique<DBConnection>(repo.persistence());
    auto b = std::make_unique<DBConnection>(repo.persistence());
    size_t mark = logMark();
    std::promise<void> release;
    std::shared_future<void> released(release.get_future());
    std::atomic<int> done{0};
    auto waiter = [&] {
        DBConnection c(repo.persistence());
        if (c.isValid())
            ++done;
        released.wait(); // hold the connection until both waiters have one
    };
    std::thread w1(waiter), w2(waiter);
    // Count 2 confirms that both waiters were blocked before either connection was released.
    ASSERT_TRUE(waitForLog(mark, "Wait for a connection to free up.", 2));
    a.reset();
    b.reset();
    for (int i = 0; i < 2000 && done < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(done.load(), 2);
    // Lets the waiters drop their connections so the joins can finish.
    release.set_value();
    w1.join();
    w2.join();
}

TEST_P(RepositoryCases, CopiesShareOneConnectionReturnedOnceWithItsTransactionRolledBack)
{
    // With a pool of one, any second real connection would block, so the copies below must share
    // the one connection.
    KORV_TEST_REPOSITORY(repo, GetParam(), 1);
    ASSERT_TRUE(repo.exec("CREATE TABLE T_ROWS (ID INTEGER NOT NULL)"));
    {
        DBConnection one(repo.persistence());
        DBConnection two(one);
        DBConnection three;
        three = two;
        ASSERT_TRUE(one.beginTransaction().isValid());
        insertId(three, 1);
        EXPECT_FALSE(three.hasError());
        size_t mark = logMark();
        // Dropping two of the three copies returns nothing to the pool and logs nothing. The
        // transaction stays open on the remaining copy.
        one = DBConnection();
        two = DBConnection();
        EXPECT_TRUE(three.inTransaction());
        EXPECT_TRUE(logSince(mark).empty());
    }
    // The pool of one has its connection back (no wait) and nothing was kept.
    size_t mark = logMark();
    // Leaving the scope dropped the last copy. Its open transaction was rolled back, so row 1 is
    // gone, and ids gets the single connection without waiting.
    EXPECT_TRUE(ids(repo.persistence()).empty());
    EXPECT_FALSE(logContains(mark, "Wait for a connection to free up."));
}

TEST_P(RepositoryCases, InnerRollbackMakesTheOuterCommitFailAndKeepsNothing)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 5);
    ASSERT_TRUE(repo.exec("CREATE TABLE T_ROWS (ID INTEGER NOT NULL)"));
    DBConnection conn(repo.persistence());
    {
        DBTransaction outer(conn);
        ASSERT_FALSE(outer.beginFailed());
        insertId(conn, 1); // before the inner rollback
        {
            DBTransaction inner(conn);
            EXPECT_FALSE(inner.beginFailed());
            EXPECT_TRUE(inner.commit().isValid()); // owns nothing: no commit
            EXPECT_TRUE(conn.inTransaction());
            // The inner rollback rolls back everything done on the connection. The outer commit
            // then fails with error code 28 and logs the error, and neither row 1 nor row 2
            // remains.
            inner.rollback();
        }
        // The connection still reports an open transaction after the inner rollback, so the insert
        // of row 2 is part of the doomed transaction.
        EXPECT_TRUE(conn.inTransaction());
        insertId(conn, 2); // after it, before the outer commit
        size_t mark = logMark();
        RWDBStatus s = outer.commit();
        EXPECT_EQ(s.errorCode(), 28);
        EXPECT_FALSE(s.isValid());
        auto entries = korvtest::logEntriesSince(mark);
        EXPECT_NE(std::find(entries.begin(), entries.end(), "ERROR Attempting to commit a rolled back transaction"),
                  entries.end());
    }
    EXPECT_TRUE(ids(repo.persistence()).empty());

    // The connection is usable again: a new transaction commits.
    {
        // After the failed outer commit the connection starts clean, and a new transaction stores
        // row 3.
        DBTransaction again(conn);
        ASSERT_FALSE(again.beginFailed());
        insertId(conn, 3);
        EXPECT_TRUE(again.commit().isValid());
    }
    EXPECT_EQ(ids(repo.persistence()), std::vector<int>{3});
}

// A transaction whose BEGIN fails (another connection holds the repository
// past the wait for it) is an error, never a go-ahead: its statements are
// refused instead of running one by one on their own, also once the other
// connection let go, its commit fails with the BEGIN's reason, and nothing
// of it is stored. The connection then begins a new transaction as usual.
TEST_P(RepositoryCases, ABeginThatFailsIsAnErrorAndStoresNothing)
{
    // Only the embedded repository makes BEGIN wait for another writer, so other kinds are
    // skipped.
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "only the embedded repository makes BEGIN wait for another writer";
    // Sets the busy wait to 100 ms before the repository is made, and removes it when the scope
    // ends, even if an ASSERT returns early.
    struct ShortWait {
        ShortWait() { setenv("KORVESSA_TEST_REPOSITORY_BUSY_MS", "100", 1); }
        ~ShortWait() { unsetenv("KORVESSA_TEST_REPOSITORY_BUSY_MS"); }
    } shortWait;
    KORV_TEST_REPOSITORY(repo, GetParam(), 5);
    ASSERT_TRUE(repo.exec("CREATE TABLE T_ROWS (ID INTEGER NOT NULL)"));
    DBConnection holder(repo.persistence());
    // holder begins a transaction and inserts a row, so it keeps the repository busy for writers.
    ASSERT_TRUE(holder.beginTransaction().isValid());
    insertId(holder, 1);

    DBConnection conn(repo.persistence());
    {
        size_t mark = logMark();
        // conn's BEGIN waits the 100 ms and fails with a busy status.
        DBTransaction refused(conn);
        EXPECT_TRUE(refused.beginFailed());
        EXPECT_TRUE(conn.hasError());
        EXPECT_TRUE(conn.isBusy());
        // Once holder has committed, the repository is free again. Row 2 must still be refused,
        // because conn's transaction never began.
        EXPECT_TRUE(holder.commitTransaction().isValid());
        insertId(conn, 2);
        // The commit returns the BEGIN's busy status instead of succeeding.
        const RWDBStatus committed = refused.commit();
        EXPECT_FALSE(committed.isValid());
        EXPECT_TRUE(committed.isBusy());
        // No log line may say "no transaction is active".
        for (const std::string& line : logSince(mark))
            EXPECT_EQ(line.find("no transaction is active"), std::string::npos) << line;
    }
    // Only holder's row 1 was stored.
    EXPECT_EQ(ids(repo.persistence()), std::vector<int>{1});
    {
        DBTransaction again(conn);
        ASSERT_FALSE(again.beginFailed());
        insertId(conn, 3);
        EXPECT_TRUE(again.commit().isValid());
    }
    EXPECT_EQ(ids(repo.persistence()), (std::vector<int>{1, 3}));
}

TEST_P(RepositoryCases, StatementTracePrintsPlaceholdersAndValues)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 5);
    ASSERT_TRUE(repo.exec("CREATE TABLE T_ROWS (ID INTEGER NOT NULL, SECRET VARCHAR(40) NULL)"));
    DBConnection conn(repo.persistence());
    RWDBTable t = conn.table("T_ROWS");

    korvtest::setSqlTrace(true);
    size_t mark = logMark();
    {
        DBTransaction tx(conn);
        RWDBInserter ins = t.inserter();
        ins["ID"] << 41;
        // A value marked with secret() is printed as five asterisks in the trace, and the real
        // text never reaches the log.
        ins["SECRET"] << RWDBValue("Sekr3t").secret();
        conn.execute(ins);
        RWDBSelector s = conn.selector();
        s << t["ID"];
        s.where(t["ID"] == 41);
        DBSelectorReader r = conn.reader(s);
        EXPECT_EQ(conn.fetch(r), 1);
        tx.commit();
    }
    korvtest::setSqlTrace(false);
    auto lines = logSince(mark);
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    EXPECT_NE(all.find("SQL TRACE: INSERT INTO "), std::string::npos) << all;
    // The trace shows the SQL with ? placeholders, followed by the bound values after "-- bound:".
    EXPECT_NE(all.find("VALUES (?, ?) -- bound: (41, *****)"), std::string::npos) << all;
    EXPECT_NE(all.find("SQL TRACE: SELECT t1."), std::string::npos) << all;
    EXPECT_NE(all.find("= ? -- bound: (41)"), std::string::npos) << all;
    EXPECT_NE(all.find("SQL TRACE: COMMIT"), std::string::npos) << all;
    EXPECT_EQ(all.find("Sekr3t"), std::string::npos) << all;

    // Tracing off: a failing statement is still logged once, with the failure.
    mark = logMark();
    // With tracing off, a failing statement still logs three lines: the statement, the failure
    // with its code, and a vendor line.
    RWDBTable missing = conn.table("NO_SUCH_TABLE");
    RWDBInserter bad = missing.inserter();
    bad["ID"] << 1;
    conn.execute(bad);
    EXPECT_TRUE(conn.hasError());
    lines = logSince(mark);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("SQL TRACE: INSERT INTO ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("SQL Failed: (7) ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("SQL Failed, vendor 1: (", 0), 0u) << lines[2];
    // The failure stays visible after a later success.
    RWDBInserter good = t.inserter();
    good["ID"] << 42;
    conn.execute(good);
    // The error flag stays set after the later successful insert; a success does not clear it.
    EXPECT_TRUE(conn.hasError());
}

// An UPDATE and a DELETE whose WHERE matches no rows must not set the error flag.
TEST_P(RepositoryCases, UpdateOrDeleteMatchingNoRowIsASuccess)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    ASSERT_TRUE(repo.exec("CREATE TABLE T_ROWS (ID INTEGER NOT NULL)"));
    DBConnection conn(repo.persistence());
    RWDBTable t = conn.table("T_ROWS");
    RWDBUpdater up = t.updater();
    up << t["ID"].assign(t["ID"] + 1);
    up.where(t["ID"] == 99);
    conn.execute(up);
    RWDBDeleter del = t.deleter();
    del.where(t["ID"] == 99);
    conn.execute(del);
    EXPECT_FALSE(conn.hasError());
}

namespace {

// Profile 1's detail rows as "param type int text", in PARAM_ID order; a
// NULL text reads as "-".
std::vector<std::string> baseProfileRows(Persistence& p)
{
    DBConnection c(p);
    RWDBTable t = c.table("PROFILE_DETAILS");
    RWDBSelector s = c.selector();
    s << t["PARAM_ID"] << t["PARAM_SUBID"] << t["PARAM_TYPE"] << t["INT_VAL"] << t["STR_VAL"];
    s.where(t["PROFILE_ID"] == 1);
    s.orderBy(t["PARAM_ID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<std::string> out;
    while (c.fetch(r) > 0)
        out.push_back(std::to_string(r["PARAM_ID"].asInt()) + "/" + std::to_string(r["PARAM_SUBID"].asInt()) + " " +
                      r["PARAM_TYPE"].asString() + " " + std::to_string(r["INT_VAL"].asInt64()) + " " +
                      (r["STR_VAL"].isNull() ? std::string("-") : r["STR_VAL"].asString()));
    return out;
}

// Builds the expected rows in the order of kBaseProfileSettings, which must match the PARAM_ID
// order of baseProfileRows. Text settings expect INT_VAL 0, and empty texts expect "-". The row
// whose ID is replacedParam is replaced by the replacement string as given.
std::vector<std::string> expectedBaseRows(int32_t replacedParam = 0, const std::string& replacement = "")
{
    std::vector<std::string> out;
    for (size_t i = 0; i < kBaseProfileSettingCount; ++i) {
        const BaseProfileSetting& s = kBaseProfileSettings[i];
        if (s.paramId == replacedParam)
            out.push_back(replacement);
        else
            out.push_back(std::to_string(s.paramId) + "/0 " + (s.isText ? "S " : "I ") + " " +
                          std::to_string(s.isText ? 0 : s.intValue) + " " + (s.isText && *s.text ? s.text : "-"));
    }
    return out;
}

uint64_t currentVersion(korvtest::TestRepository& repo)
{
    DBConnection c(repo.persistence());
    RWDBTable t = c.table("KORVESSA_CONTROL");
    RWDBSelector s = c.selector();
    s << t["CURRENT_VERSION"];
    DBSelectorReader r = c.reader(s);
    // Reads only the first row; an empty control table gives 0.
    return c.fetch(r) > 0 ? r["CURRENT_VERSION"].asUnsigned64() : 0;
}

} // namespace

TEST_P(RepositoryCases, AFreshRepositoryHoldsTheBaseProfileSettings)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    EXPECT_EQ(baseProfileRows(repo.persistence()), expectedBaseRows());
    // A fresh repository is already at BASE_PROFILE_VERSION, so the upgrade run logs nothing.
    EXPECT_EQ(currentVersion(repo), RepositoryUpgrade::BASE_PROFILE_VERSION);
    ASSERT_TRUE(repo.persistence().connect());
    const size_t mark = logMark();
    EXPECT_TRUE(RepositoryUpgrade::run(repo.persistence()));
    EXPECT_TRUE(logSince(mark).empty()) << "nothing to upgrade";
}

// A repository of the earlier script: profile 1 stores nothing, or only what
// someone set on it. The upgrade adds the rest, keeps that, and moves the
// version on; a second start finds nothing to do.
TEST_P(RepositoryCases, AnOlderRepositoryGetsTheBaseProfileSettingsOnce)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    ASSERT_TRUE(repo.exec("DELETE FROM PROFILE_DETAILS WHERE PROFILE_ID = 1"));
    ASSERT_TRUE(repo.exec("INSERT INTO PROFILE_DETAILS (PROFILE_ID, PARAM_ID, PARAM_SUBID, PARAM_TYPE, INT_VAL, "
                          "STR_VAL) VALUES (1, 1303, 0, 'I ', 8, NULL)"));
    ASSERT_TRUE(setControl(repo, "CURRENT_VERSION = 196612"));
    ASSERT_TRUE(repo.persistence().connect());
    ASSERT_TRUE(repo.persistence().isVersionCompatible());
    size_t mark = logMark();
    EXPECT_TRUE(RepositoryUpgrade::run(repo.persistence()));
    // 1303 already exists, so one fewer setting than the table holds is added.
    EXPECT_TRUE(logContains(mark, "The persistence database was upgraded from version '196612' to '196613': " +
                                      std::to_string(kBaseProfileSettingCount - 1) +
                                      " settings added to the base profile."));
    // Row 1303 keeps its 8; every other row comes from the defaults.
    EXPECT_EQ(baseProfileRows(repo.persistence()), expectedBaseRows(1303, "1303/0 I  8 -"));
    EXPECT_EQ(currentVersion(repo), RepositoryUpgrade::BASE_PROFILE_VERSION);

    // The version is now current, so a second connect and upgrade log nothing.
    ASSERT_TRUE(repo.persistence().connect());
    mark = logMark();
    EXPECT_TRUE(RepositoryUpgrade::run(repo.persistence()));
    EXPECT_TRUE(logSince(mark).empty());
}

// A step that fails leaves the repository as it was, version included.
TEST_P(RepositoryCases, AFailedUpgradeChangesNothing)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    ASSERT_TRUE(repo.exec("DELETE FROM PROFILE_DETAILS WHERE PROFILE_ID = 1"));
    ASSERT_TRUE(setControl(repo, "CURRENT_VERSION = 196612"));
    // The table refuses the last settings (1301 and above): the inserts
    // before them must go too.
    ASSERT_TRUE(repo.exec("DROP TABLE PROFILE_DETAILS"));
    // The CHECK refuses any PARAM_ID from 1300 upward, so the upgrade fails partway through its
    // inserts.
    ASSERT_TRUE(repo.exec("CREATE TABLE PROFILE_DETAILS (PROFILE_ID INT NOT NULL, PARAM_ID INT NOT NULL, "
                          "PARAM_SUBID INT NOT NULL, PARAM_TYPE VARCHAR(2) NOT NULL, INT_VAL INT NULL, "
                          "STR_VAL VARCHAR(4000) NULL, CHECK (PARAM_ID < 1300))"));
    ASSERT_TRUE(repo.persistence().connect());
    const size_t mark = logMark();
    // The run returns false and logs the failure. Not even the earlier inserts are kept, and the
    // version stays at 196612.
    EXPECT_FALSE(RepositoryUpgrade::run(repo.persistence()));
    EXPECT_TRUE(logContains(mark, "The persistence database could not be upgraded from version '196612' to "
                                  "'196613'; the base profile's settings are missing."));
    EXPECT_TRUE(baseProfileRows(repo.persistence()).empty());
    EXPECT_EQ(currentVersion(repo), 196612u);
}
