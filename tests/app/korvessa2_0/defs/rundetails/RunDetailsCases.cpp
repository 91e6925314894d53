// Run details written and read on a fresh repository of each kind: pieces of
// long texts, integer items, key columns, updates and failed rows.
#include "RunDetailsCases.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "support/RepositoryTestSupport.h"

namespace {

using R = QVRunDetails;

// One stored run-detail row. Its defaults, subId -1 and a NULL text, are overwritten by each
// builder and by the reader.
struct Row {
    int32_t paramId = 0;
    int32_t subId = -1;
    std::string type;
    int64_t intVal = 0;
    bool strNull = true;
    std::string str;
    int64_t fixedKey = -1; // GROUP_ID or COMPARE_PAIR_ID where the table has one

    // fixedKey is left out of the comparison so that rows from stringRow and intRow match without
    // it; the tests check it separately where it matters.
    bool operator==(const Row& o) const
    {
        return paramId == o.paramId && subId == o.subId && type == o.type && intVal == o.intVal &&
               strNull == o.strNull && str == o.str;
    }
};

// Prints the byte count of the text rather than the text, so failures with 300-character texts
// stay readable.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "(" << r.paramId << ", " << r.subId << ", '" << r.type << "', " << r.intVal << ", "
              << (r.strNull ? std::string("NULL") : std::to_string(r.str.size()) + " bytes") << ")";
}

// The rows of one table for run runId, by PARAM_ID and PARAM_SUBID.
std::vector<Row> rows(Persistence& p, const std::string& table, uint32_t runId)
{
    DBConnection c(p);
    RWDBTable t = c.table(table);
    RWDBSelector s = c.selector();
    s << t["PARAM_ID"] << t["PARAM_SUBID"] << t["PARAM_TYPE"] << t["INT_VAL"] << t["STR_VAL"];
    // Only GROUP_RUN_DETAILS and COMPARE_PAIR_RUN_DETAILS have an extra fixed key column, so it is
    // selected only for them.
    const std::string fixed = table == "GROUP_RUN_DETAILS"          ? "GROUP_ID"
                              : table == "COMPARE_PAIR_RUN_DETAILS" ? "COMPARE_PAIR_ID"
                                                                    : "";
    if (!fixed.empty())
        s << t[fixed];
    // Ordering by PARAM_ID and then PARAM_SUBID brings the pieces of one item back in order, so
    // vector comparisons don't depend on insert order.
    s.where(t["RUN_ID"] == runId);
    s.orderBy(t["PARAM_ID"]);
    s.orderBy(t["PARAM_SUBID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<Row> result;
    while (c.fetch(r) > 0) {
        Row row;
        row.paramId = r["PARAM_ID"].asInt();
        row.subId = r["PARAM_SUBID"].asInt();
        row.type = r["PARAM_TYPE"].asString();
        row.intVal = r["INT_VAL"].asInt64();
        row.strNull = r["STR_VAL"].isNull();
        row.str = r["STR_VAL"].asString();
        if (!fixed.empty())
            row.fixedKey = r[fixed].asInt64();
        result.push_back(row);
    }
    // A failed select ends the loop like an empty table would. This check turns it into a failure
    // instead.
    EXPECT_FALSE(c.hasError()) << c.getErrorMessage();
    return result;
}

// Builds the expected row for one text piece. Empty text is expected as a NULL, which matches what
// an insert of "" stores.
Row stringRow(int32_t paramId, int32_t subId, const std::string& text)
{
    Row r;
    r.paramId = paramId;
    r.subId = subId;
    r.type = "S ";
    r.strNull = text.empty();
    r.str = text;
    return r;
}

// Builds the expected row for an integer item. Integer rows use sub id 0 and keep STR_VAL NULL
// through the default strNull.
Row intRow(int32_t paramId, int64_t value)
{
    Row r;
    r.paramId = paramId;
    r.type = "I ";
    r.subId = 0;
    r.intVal = value;
    return r;
}

// Repeats a to z, so neighbouring pieces differ and a misordered join would show; text(28) ends in
// "ab".
std::string text(size_t length)
{
    std::string t;
    for (size_t i = 0; i < length; ++i)
        t += static_cast<char>('a' + i % 26);
    return t;
}

// Details of run 7 that the rows helper reads back with runId 7. Changing the last argument to 3
// gives another pair of the same run.
QVComparePairRunDetails pairDetails(const DBConnection& c)
{
    return {c, 7, 1, 2};
}

} // namespace

TEST_P(RunDetailsCases, LongTextTakesOneRowPerPiece)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    DBConnection c(repo.persistence());
    const std::string name = text(300);
    QVComparePairRunDetails details = pairDetails(c);
    details.setValue(R::CPDetailsSrcOOSXMLFileName, name);
    // 300 characters are stored as pieces of 256 and 44 under wire 1679, with sub ids 0 and 1.
    ASSERT_EQ(details.insert(), 0);
    EXPECT_EQ(rows(repo.persistence(), "COMPARE_PAIR_RUN_DETAILS", 7),
              (std::vector<Row>{stringRow(1679, 0, name.substr(0, 256)), stringRow(1679, 1, name.substr(256))}));
    EXPECT_EQ(pairDetails(c).getValue(R::CPDetailsSrcOOSXMLFileName), name);
    // Another pair of the same run and another item read nothing.
    EXPECT_EQ(QVComparePairRunDetails(c, 7, 1, 3).getValue(R::CPDetailsSrcOOSXMLFileName), "");
    EXPECT_EQ(pairDetails(c).getValue(R::CPDetailsSrcOOSFileName), "");
    EXPECT_EQ(pairDetails(c).getValue(R::JobDetailsReportFileName), "");

    // Updates replace every piece: shorter, longer again, then empty.
    struct Step {
        std::string text;
        size_t rows;
    } steps[] = {{text(20), 1}, {text(300), 2}, {"", 0}};
    // Each step uses a fresh object, so only setUpdateValue drives it. Going from 300 characters
    // to 20 leaves 1 row, and from 20 to 300 leaves 2. Going from 300 to empty removes every row,
    // while getValue still returns "".
    for (const Step& step : steps) {
        QVComparePairRunDetails change = pairDetails(c);
        change.setUpdateValue(R::CPDetailsSrcOOSXMLFileName, step.text);
        ASSERT_EQ(change.update(), 0) << step.text.size();
        EXPECT_EQ(rows(repo.persistence(), "COMPARE_PAIR_RUN_DETAILS", 7).size(), step.rows) << step.text.size();
        EXPECT_EQ(pairDetails(c).getValue(R::CPDetailsSrcOOSXMLFileName), step.text);
    }
}

TEST_P(RunDetailsCases, PieceBoundaries)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    DBConnection c(repo.persistence());
    std::string wide;
    // 257 two-byte characters are 514 bytes. They split into 256 characters (512 bytes) plus one,
    // so the sub ids are 0 and 1.
    for (int i = 0; i < 257; ++i)
        wide += "\xC3\xA9"; // 257 two-byte characters
    struct Case {
        uint32_t runId;
        std::string text;
        std::vector<int32_t> subIds;
    } cases[] = {{1, "", {0}},           {2, text(1), {0}},         {3, text(256), {0}},
                 {4, text(257), {0, 1}}, {5, text(513), {0, 1, 2}}, {6, wide, {0, 1}}};
    for (const Case& k : cases) {
        // Each case uses its own run id, so its rows never mix with those of another case.
        QVComparePairRunDetails details(c, k.runId, 1, 1);
        details.setValue(R::CPDetailsSrcOOSFileName, k.text);
        ASSERT_EQ(details.insert(), 0) << k.runId;
        std::vector<int32_t> subIds;
        for (const Row& r : rows(repo.persistence(), "COMPARE_PAIR_RUN_DETAILS", k.runId)) {
            subIds.push_back(r.subId);
            EXPECT_EQ(r.type, "S ");
            EXPECT_EQ(r.strNull, k.text.empty());
        }
        EXPECT_EQ(subIds, k.subIds) << k.runId;
        EXPECT_EQ(QVComparePairRunDetails(c, k.runId, 1, 1).getValue(R::CPDetailsSrcOOSFileName), k.text) << k.runId;
    }
}

TEST_P(RunDetailsCases, IntegerItemsAndKeyColumns)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    DBConnection c(repo.persistence());
    QVJobRunDetails job(c);
    job.setRunId(3);
    job.setSecondKey(9);
    job.setValue(R::toItem(1402), "42");
    job.setValue(R::toItem(1411), "-1"); // a NonStop CPU of -1
    job.setValue(R::toItem(1442), "5000000000"); // beyond 32 bits
    job.setValue(R::toItem(1403), "none"); // no leading digits
    job.setValue(R::GroupDetailsReportFileName, "not a job item");
    job.setValue(R::NoItem, "no item");
    // Only the four job integer items are written, in wire-id order. "none" is stored as 0 and
    // 5000000000 keeps 64 bits. The group item and NoItem are skipped without making the insert
    // fail.
    ASSERT_EQ(job.insert(), 0);
    EXPECT_EQ(rows(repo.persistence(), "JOB_RUN_DETAILS", 3),
              (std::vector<Row>{intRow(1402, 42), intRow(1403, 0), intRow(1411, -1), intRow(1442, 5000000000LL)}));
    // Integer rows leave STR_VAL NULL.
    for (const Row& r : rows(repo.persistence(), "JOB_RUN_DETAILS", 3))
        EXPECT_TRUE(r.strNull);

    QVGroupRunDetails group(c, 4, 6);
    group.setValue(R::GroupDetailsReportFileName, "report.txt");
    ASSERT_EQ(group.insert(), 0);
    QVComparePairRunDetails pair(c, 5, 6, 8);
    pair.setValue(R::CPDetailsSrcOOSFileName, "oos.dat");
    ASSERT_EQ(pair.insert(), 0);
    const std::vector<Row> groupRows = rows(repo.persistence(), "GROUP_RUN_DETAILS", 4);
    const std::vector<Row> pairRows = rows(repo.persistence(), "COMPARE_PAIR_RUN_DETAILS", 5);
    ASSERT_EQ(groupRows.size(), 1u);
    ASSERT_EQ(pairRows.size(), 1u);
    EXPECT_EQ(groupRows[0], stringRow(1513, 0, "report.txt"));
    // This path writes the fixed key column as 0 for both tables.
    EXPECT_EQ(groupRows[0].fixedKey, 0);
    EXPECT_EQ(pairRows[0].fixedKey, 0);
    EXPECT_EQ(QVGroupRunDetails(c, 4, 6).getValue(R::GroupDetailsReportFileName), "report.txt");
    // The same run with another second key reads nothing.
    EXPECT_EQ(QVGroupRunDetails(c, 4, 7).getValue(R::GroupDetailsReportFileName), "");

    // Keys above 2^31 are unsigned.
    QVJobRunDetails high(c);
    // 4000000000 is above INT32_MAX (2147483647), so the keys must be written and read as unsigned
    // for this lookup to match.
    high.setRunId(4000000000u);
    high.setSecondKey(4000000001u);
    high.setValue(R::JobDetailsReportFileName, "high");
    ASSERT_EQ(high.insert(), 0);
    QVJobRunDetails read(c);
    read.setRunId(4000000000u);
    read.setSecondKey(4000000001u);
    EXPECT_EQ(read.getValue(R::JobDetailsReportFileName), "high");
}

TEST_P(RunDetailsCases, JobInsertGoesOnAfterAFailedRowGroupInsertStops)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    DBConnection c(repo.persistence());
    // A row already holding the first item's key makes its insert fail.
    ASSERT_TRUE(repo.exec("INSERT INTO JOB_RUN_DETAILS (RUN_ID, JOB_ID, PARAM_ID, PARAM_SUBID, "
                          "PARAM_TYPE, INT_VAL, STR_VAL) VALUES (1, 2, 1402, 0, 'I ', 1, NULL)"));
    ASSERT_TRUE(repo.exec("INSERT INTO GROUP_RUN_DETAILS (RUN_ID, GROUP_NUM, GROUP_ID, PARAM_ID, "
                          "PARAM_SUBID, PARAM_TYPE, INT_VAL, STR_VAL) "
                          "VALUES (1, 2, 0, 1501, 0, 'I ', 1, NULL)"));
    QVJobRunDetails job(c);
    job.setRunId(1);
    job.setSecondKey(2);
    job.setValue(R::toItem(1402), "5");
    job.setValue(R::toItem(1404), "6");
    // The insert reports 1 because item 1402 collides with the existing row, yet it still writes
    // 1404. The existing row keeps its value 1.
    EXPECT_EQ(job.insert(), 1);
    EXPECT_EQ(rows(repo.persistence(), "JOB_RUN_DETAILS", 1), (std::vector<Row>{intRow(1402, 1), intRow(1404, 6)}));

    QVGroupRunDetails group(c, 1, 2);
    group.setValue(R::toItem(1501), "5");
    group.setValue(R::toItem(1502), "6");
    // The group insert stops at its first failure, so 1502 is never written.
    EXPECT_EQ(group.insert(), 1);
    EXPECT_EQ(rows(repo.persistence(), "GROUP_RUN_DETAILS", 1), (std::vector<Row>{intRow(1501, 1)}));

    // A connection keeps its first failure, so the next check takes a fresh one.
    DBConnection fresh(repo.persistence());
    QVComparePairRunDetails pair(fresh, 1, 2, 3);
    pair.setValue(R::toItem(1602), "5");
    ASSERT_EQ(pair.insert(), 0);
    // The same keys a second time break uniqueness, so the second insert returns 1.
    EXPECT_EQ(pair.insert(), 1); // the same rows again
}

TEST_P(RunDetailsCases, JobAndGroupUpdates)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    DBConnection c(repo.persistence());
    QVGroupRunDetails group(c, 1, 1);
    group.setValue(R::GroupDetailsReportFileName, "short");
    group.setValue(R::toItem(1501), "3");
    // Starts the group with one text row and one integer row.
    ASSERT_EQ(group.insert(), 0);

    // In place for a short text and an integer; pieces replaced when the text
    // is or was longer than one piece.
    struct Step {
        std::string text;
        size_t rows;
    } steps[] = {{"other", 1}, {text(300), 2}, {text(600), 3}, {"again short", 1}, {"", 1}};
    for (const Step& step : steps) {
        QVGroupRunDetails change(c, 1, 1);
        change.setUpdateValue(R::GroupDetailsReportFileName, step.text);
        change.setUpdateValue(R::toItem(1501), "-12");
        ASSERT_EQ(change.update(), 0) << step.text.size();
        const std::vector<Row> stored = rows(repo.persistence(), "GROUP_RUN_DETAILS", 1);
        // The stored rows are step.rows text rows plus the integer row. Integer item 1501 sorts
        // first because it is below 1513.
        ASSERT_EQ(stored.size(), step.rows + 1) << step.text.size();
        EXPECT_EQ(stored[0], intRow(1501, -12));
        EXPECT_EQ(QVGroupRunDetails(c, 1, 1).getValue(R::GroupDetailsReportFileName), step.text);
    }

    QVJobRunDetails job(c);
    job.setRunId(2);
    job.setSecondKey(5);
    job.setValue(R::JobDetailsReportFileName, "a.txt");
    ASSERT_EQ(job.insert(), 0);
    // An update can follow an insert on the same object.
    job.setUpdateValue(R::JobDetailsReportFileName, "b.txt");
    ASSERT_EQ(job.update(), 0);
    EXPECT_EQ(rows(repo.persistence(), "JOB_RUN_DETAILS", 2), (std::vector<Row>{stringRow(1454, 0, "b.txt")}));
    // An update of an item without rows writes none.
    job.setUpdateValue(R::toItem(1402), "1");
    // The update returns 0 even though nothing is written.
    ASSERT_EQ(job.update(), 0);
    EXPECT_EQ(rows(repo.persistence(), "JOB_RUN_DETAILS", 2).size(), 1u);
}

TEST_P(RunDetailsCases, ComparePairIntegerUpdateAndFailedStatement)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 2);
    DBConnection c(repo.persistence());
    QVComparePairRunDetails pair = pairDetails(c);
    pair.setValue(R::toItem(1602), "1");
    ASSERT_EQ(pair.insert(), 0);
    QVComparePairRunDetails change = pairDetails(c);
    change.setUpdateValue(R::toItem(1602), "-7");
    ASSERT_EQ(change.update(), 0);
    // The integer is updated in place, leaving one row.
    EXPECT_EQ(rows(repo.persistence(), "COMPARE_PAIR_RUN_DETAILS", 7), (std::vector<Row>{intRow(1602, -7)}));

    // Dropping the table makes the next statement fail. The update returns 1, the connection
    // records the error, and getValue on that connection then returns "".
    ASSERT_TRUE(repo.exec("DROP TABLE COMPARE_PAIR_RUN_DETAILS"));
    QVComparePairRunDetails lost = pairDetails(c);
    lost.setUpdateValue(R::CPDetailsSrcOOSXMLFileName, "x");
    EXPECT_EQ(lost.update(), 1);
    EXPECT_TRUE(c.hasError());
    EXPECT_EQ(pairDetails(c).getValue(R::CPDetailsSrcOOSXMLFileName), "");
}
