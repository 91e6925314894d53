// Statement text per dialect. The T-SQL dialect has no server here, so its
// statements are checked as text; the other dialects also run in the back-end
// suites.
#include <gtest/gtest.h>

#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBManager.h"
#include "platform/db/RWDBReader.h"
#include "platform/db/RWDBUpdater.h"
#include "platform/db/odbc/OdbcBackend.h"

namespace {
// An ODBC database for the T-SQL dialect. The tests only build statement text from it, or execute
// with default-constructed connections.
RWDBDatabase tsql()
{
    return RWDBManager::database("odbc", "repo", "sa", "pw", "KORV", "");
}
} // namespace

// Columns take the alias t1 and bracketed names, and values become ? placeholders. asString(true)
// appends the bound values, with strings quoted and numbers bare, so 7u and "N" give " -- bound:
// (7, 'N')". The substr keeps only that suffix, which holds as long as asString(true) begins with
// the plain text.
TEST(TSqlText, SelectWithTrimAliasConditionAndOrder)
{
    RWDBDatabase db = tsql();
    RWDBTable t = db.table("COMPARE_PAIRS");
    RWDBSelector s = db.selector();
    s << t["NAME"] << rwdbTrimTrailing(t["EXCLUDE"]).as("EXCLUDE");
    s.where(t["GROUP_ID"] == 7u && rwdbTrimTrailing(t["EXCLUDE"]) == "N").orderBy(t["NAME"]);
    EXPECT_EQ(s.asString(), "SELECT t1.[NAME], RTRIM(t1.[EXCLUDE]) AS [EXCLUDE] FROM [COMPARE_PAIRS] t1 "
                            "WHERE (t1.[GROUP_ID] = ? AND RTRIM(t1.[EXCLUDE]) = ?) ORDER BY t1.[NAME]");
    EXPECT_EQ(s.asString(true).substr(s.asString().size()), " -- bound: (7, 'N')");
}

// The same table taken twice gets two aliases: row, base, jobs and deltas come out as t1 to t4.
// The subselect used twice keeps t4 both times. The && chain nests from the left, as ((a AND
// EXISTS) AND NOT EXISTS). The contradiction does not matter because the text is never run.
TEST(TSqlText, TableTwiceOuterJoinAndSubSelects)
{
    RWDBDatabase db = tsql();
    RWDBTable row = db.table("COMPARE_PAIR_RUNS");
    RWDBTable base = db.table("COMPARE_PAIR_RUNS");
    RWDBTable jobs = db.table("JOBS");
    RWDBTable deltas = db.table("COMPARE_PAIR_DELTAS");
    RWDBSelector exists = db.selector();
    exists << deltas["RUN_ID"];
    exists.where(deltas["RUN_ID"] == row["RUN_ID"]);
    RWDBSelector s = db.selector();
    s << row["RUN_ID"] << jobs["NAME"].as("JOB_NAME") << base["START_DATE"].as("DELTA_START_TIME");
    s.from(RWDBJoin::leftOuter(
        row, base, base["COMPARE_PAIR_ID"] == row["COMPARE_PAIR_ID"] && base["RUN_ID"] == row["DELTA_RUN_ID"]));
    s.from(jobs);
    s.where(row["JOB_ID"] == jobs["JOB_ID"] && rwdbExists(exists) && !rwdbExists(exists));
    EXPECT_EQ(s.asString(), "SELECT t1.[RUN_ID], t3.[NAME] AS [JOB_NAME], t2.[START_DATE] AS [DELTA_START_TIME] "
                            "FROM [COMPARE_PAIR_RUNS] t1 LEFT OUTER JOIN [COMPARE_PAIR_RUNS] t2 ON "
                            "(t2.[COMPARE_PAIR_ID] = t1.[COMPARE_PAIR_ID] AND t2.[RUN_ID] = t1.[DELTA_RUN_ID]), "
                            "[JOBS] t3 WHERE ((t1.[JOB_ID] = t3.[JOB_ID] AND EXISTS (SELECT t4.[RUN_ID] FROM "
                            "[COMPARE_PAIR_DELTAS] t4 WHERE t4.[RUN_ID] = t1.[RUN_ID])) AND NOT EXISTS (SELECT "
                            "t4.[RUN_ID] FROM [COMPARE_PAIR_DELTAS] t4 WHERE t4.[RUN_ID] = t1.[RUN_ID]))");
}

// A counting subselect can stand as a compared value, and its bound 2 is still a placeholder. The
// IN subselect correlates t2 with the outer t1, and the union's table continues the numbering as
// t4.
TEST(TSqlText, CorrelatedCountInSubSelectDistinctAndUnion)
{
    RWDBDatabase db = tsql();
    RWDBTable row = db.table("JOB_RUNS");
    RWDBTable cand = db.table("JOB_RUNS");
    RWDBTable later = db.table("JOB_RUNS");
    RWDBSelector count = db.selector();
    count << rwdbCount();
    count.where(later["JOB_ID"] == cand["JOB_ID"] && later["START_DATE"] > cand["START_DATE"]);
    RWDBSelector cands = db.selector();
    cands << cand["RUN_ID"];
    cands.where(RWDBExpr(count) < 2 && cand["JOB_ID"] == row["JOB_ID"]);
    RWDBSelector s = db.selector();
    s.distinct() << row["RUN_ID"];
    s.where(row["RUN_ID"].in(cands));
    RWDBTable other = db.table("GROUP_RUNS");
    RWDBSelector u = db.selector();
    u << other["RUN_ID"];
    s.addUnion(u);
    EXPECT_EQ(s.asString(), "SELECT DISTINCT t1.[RUN_ID] FROM [JOB_RUNS] t1 WHERE t1.[RUN_ID] IN (SELECT "
                            "t2.[RUN_ID] FROM [JOB_RUNS] t2 WHERE ((SELECT COUNT(*) FROM [JOB_RUNS] t3 WHERE "
                            "(t3.[JOB_ID] = t2.[JOB_ID] AND t3.[START_DATE] > t2.[START_DATE])) < ? AND "
                            "t2.[JOB_ID] = t1.[JOB_ID])) UNION SELECT t4.[RUN_ID] FROM [GROUP_RUNS] t4");
}

// T-SQL renders the user functions as bare keywords and the clock as SYSUTCDATETIME(). The updater
// writes columns without an alias, binds the increment 1, and has no WHERE clause.
TEST(TSqlText, ControlTableStatementsUseTheServersClockAndUsers)
{
    RWDBDatabase db = tsql();
    RWDBTable c = db.table("KORVESSA_CONTROL");
    RWDBSelector s = db.selector();
    s << rwdbSystemUser().as("SYSTEMUSER_RESULT") << rwdbCurrentUser().as("CURRENTUSER_RESULT")
      << rwdbSystemDateTime().as("SYSTEMDATE_RESULT") << c["CURRENT_VERSION"] << rwdbMax(c["BOOT_COUNT"]);
    s.from(c);
    EXPECT_EQ(s.asString(), "SELECT SYSTEM_USER AS [SYSTEMUSER_RESULT], CURRENT_USER AS [CURRENTUSER_RESULT], "
                            "SYSUTCDATETIME() AS [SYSTEMDATE_RESULT], t1.[CURRENT_VERSION], MAX(t1.[BOOT_COUNT]) "
                            "FROM [KORVESSA_CONTROL] t1");
    RWDBUpdater u = c.updater();
    u << c["BOOT_COUNT"].assign(c["BOOT_COUNT"] + 1) << c["LASTBOOT_DATE"].assign(rwdbSystemDateTime());
    EXPECT_EQ(u.asString(true), "UPDATE [KORVESSA_CONTROL] SET [BOOT_COUNT] = ([BOOT_COUNT] + ?), [LASTBOOT_DATE] = "
                                "SYSUTCDATETIME() -- bound: (1)");
}

// Columns follow the order given to inserter(), not the order the values are set: STR_VAL is set
// first but appears last. A value marked secret() is shown as ***** in the bound list. After
// clear(), an empty RWDBValue binds as NULL. In the deleter, IN takes one placeholder per element,
// and IS NULL takes none.
TEST(TSqlText, InserterDeleterAndNullValues)
{
    RWDBDatabase db = tsql();
    RWDBTable t = db.table("CONNECTION_PARAMS");
    RWDBInserter ins = t.inserter({"CONNECTION_ID", "PARAM_ID", "STR_VAL"});
    ins["STR_VAL"] << RWDBValue("hunter2").secret();
    ins["CONNECTION_ID"] << 5u;
    ins["PARAM_ID"] << 2;
    EXPECT_EQ(ins.asString(true),
              "INSERT INTO [CONNECTION_PARAMS] ([CONNECTION_ID], [PARAM_ID], [STR_VAL]) VALUES (?, ?, ?)"
              " -- bound: (5, 2, *****)");
    ins.clear();
    ins["CONNECTION_ID"] << 5u;
    ins["PARAM_ID"] << 3;
    ins["STR_VAL"] << RWDBValue();
    EXPECT_EQ(ins.asString(true).substr(ins.asString().size()), " -- bound: (5, 3, NULL)");
    RWDBDeleter del = t.deleter();
    del.where(t["CONNECTION_ID"] == 5u && (t["PARAM_ID"].in({1, 2}) || t["STR_VAL"].isNull()));
    EXPECT_EQ(del.asString(), "DELETE FROM [CONNECTION_PARAMS] WHERE ([CONNECTION_ID] = ? AND ([PARAM_ID] IN (?, ?) OR "
                              "[STR_VAL] IS NULL))");
}

// One select in three dialects. Only the identifier quotes and the clock expression differ; SQLite
// formats the time with millisecond precision through strftime.
TEST(DialectText, QuotingAndClockPerDialect)
{
    struct Case {
        const char* module;
        const char* expected;
    } cases[] = {
        {"sqlite", "SELECT t1.\"A\", strftime('%Y-%m-%d %H:%M:%f', 'now') FROM \"T\" t1"},
        {"mariadb", "SELECT t1.`A`, UTC_TIMESTAMP(3) FROM `T` t1"},
        {"odbc", "SELECT t1.[A], SYSUTCDATETIME() FROM [T] t1"},
    };
    for (const Case& c : cases) {
        RWDBDatabase db = RWDBManager::database(c.module, "h", "u", "p", "d", "");
        RWDBTable t = db.table("T");
        RWDBSelector s = db.selector();
        s << t["A"] << rwdbSystemDateTime();
        EXPECT_EQ(s.asString(), c.expected) << c.module;
    }
}

// The malformed column name is refused when the reader is made, with invalidIdentifier, so nothing
// reaches a database. The inserter declared A and B: leaving B unset, and then setting C outside
// the declared list, both give invalidUsage.
TEST(BuilderErrors, BadNamesAndIncompleteInsertsAreRefusedBeforeRunning)
{
    RWDBDatabase db = tsql();
    RWDBTable t = db.table("T");
    RWDBSelector s = db.selector();
    s << t["A]; DROP TABLE X; --"];
    RWDBConnection none;
    EXPECT_EQ(s.reader(none).status().errorCode(), RWDBStatus::invalidIdentifier);
    RWDBInserter ins = t.inserter({"A", "B"});
    ins["A"] << 1;
    RWDBConnection c;
    EXPECT_EQ(ins.execute(c).status.errorCode(), RWDBStatus::invalidUsage);
    ins["C"] << 1;
    EXPECT_EQ(ins.execute(c).status.errorCode(), RWDBStatus::invalidUsage);
}

// Each value is wrapped in braces, and a } inside a value is doubled. So "p;DRIVER=x}" becomes
// {p;DRIVER=x}}}, and its ; and DRIVER= stay part of the password. The port is not braced.
TEST(OdbcConnectionString, ValuesAreBracedSoTheyCannotAddKeys)
{
    EXPECT_EQ(OdbcBackend::connectionString("repo", "sa", "p;DRIVER=x}", "KORV", "1433"),
              "DSN={repo};UID={sa};PWD={p;DRIVER=x}}};DATABASE={KORV};PORT=1433");
}
