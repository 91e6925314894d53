// Rows with values longer than a row image holds, compared through the whole
// system: korvcli runs one pair at a time, and its figures, the finished
// statistics, the compare-pair report and the out-of-sync XML must all give
// the same counts, with every row of the table compared.

#include "support/TestDatabases.h"

#include <map>
#include <regex>

#include "ClientRunTest.h"
#include "FileText.h"

namespace e2etest {

namespace {

// A text of exactly length characters that starts with the row's number, so
// rows differ: substr(printf('%08d', id) || 'aaaa...', 1, length).
std::string text(size_t length, const std::string& id)
{
    return "substr(printf('%08d', " + id + ") || replace(hex(zeroblob(" + std::to_string(length / 2 + 8) +
           ")), '0', 'a'), 1, " + std::to_string(length) + ")";
}
std::string blob(size_t length, const std::string& id)
{
    return "CAST(" + text(length, id) + " AS BLOB)";
}
// Rows 1..n of a table, from a recursive count.
std::string rows(const std::string& table, int n, const std::string& values)
{
    return "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " + std::to_string(n) +
           ") INSERT INTO " + table + " SELECT " + values + " FROM r;";
}
// The last character of a text column changed.
std::string lastCharChanged(const std::string& table, const std::string& column, const std::string& where)
{
    return "UPDATE " + table + " SET " + column + " = substr(" + column + ", 1, length(" + column +
           ") - 1) || 'Z' WHERE " + where + ";";
}

struct PairCase {
    const char* pair;
    const char* table;
    std::string both; // made in both files
    std::string target; // then changed in the target
    long long compared, inserts, deletes, updates;
};

const std::vector<PairCase>& pairCases()
{
    static const std::vector<PairCase> cases = {
        {"t100k", "L1",
         "CREATE TABLE L1 (id INTEGER PRIMARY KEY, body TEXT);" + rows("L1", 200, "i, " + text(100000, "i")),
         lastCharChanged("L1", "body", "id = 77"), 200, 0, 0, 1},
        {"t1m", "L2",
         "CREATE TABLE L2 (id INTEGER PRIMARY KEY, body TEXT);" + rows("L2", 3, "i, " + text(1048576, "i")),
         lastCharChanged("L2", "body", "id = 2"), 3, 0, 0, 1},
        {"b1m", "L3",
         "CREATE TABLE L3 (id INTEGER PRIMARY KEY, body BLOB);" + rows("L3", 3, "i, " + blob(1048576, "i")),
         "UPDATE L3 SET body = CAST(substr(body, 1, length(body) - 1) || 'Z' AS BLOB) WHERE id = 2;", 3, 0, 0, 1},
        // A short column changed beside an unchanged long value, a long value
        // changed, a row missing and a row extra, all with long values.
        {"mixed", "L4",
         "CREATE TABLE L4 (id INTEGER PRIMARY KEY, n INTEGER, body TEXT);" +
             rows("L4", 20, "i, i, " + text(40000, "i")),
         "UPDATE L4 SET n = n + 100 WHERE id = 5;" + lastCharChanged("L4", "body", "id = 6") +
             "DELETE FROM L4 WHERE id = 7; INSERT INTO L4 SELECT 21, 21, " + text(40000, "21") + ";",
         21, 1, 1, 2},
        // Keys at the row image's limit of 32767 bytes: the update's record
        // holds two such rows.
        {"keylimit", "L5", "CREATE TABLE L5 (k TEXT PRIMARY KEY, v INTEGER);" + rows("L5", 5, text(32767, "i") + ", i"),
         "UPDATE L5 SET v = 99 WHERE v = 2; DELETE FROM L5 WHERE v = 3;", 5, 1, 0, 1},
        // The largest row: a key at the limit and three values of 1 MiB.
        {"largest", "L6",
         "CREATE TABLE L6 (k TEXT PRIMARY KEY, a TEXT, b BLOB, c TEXT);" +
             rows("L6", 2,
                  text(32767, "i") + ", " + text(1048576, "i") + ", " + blob(1048576, "i") + ", " + text(1048576, "i")),
         lastCharChanged("L6", "c", "a LIKE '00000001%'"), 2, 0, 0, 1},
    };
    return cases;
}

struct Counts {
    long long inserts = -1, deletes = -1, updates = -1, oos = -1;
    bool operator==(const Counts& o) const
    {
        return inserts == o.inserts && deletes == o.deletes && updates == o.updates && oos == o.oos;
    }
};
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{I " << c.inserts << ", D " << c.deletes << ", U " << c.updates << ", OOS " << c.oos << "}";
}

long long number(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::stoll(m[1]) : -1;
}

// korvcli's lines of the pair.
Counts fromClient(const std::string& out)
{
    Counts c;
    c.inserts = number(out, "Number of Inserts Out Of Sync: (\\d+)");
    c.deletes = number(out, "Number of Deletes Out Of Sync: (\\d+)");
    c.updates = number(out, "Number of Updates Out Of Sync: (\\d+)");
    c.oos = number(out, "Number of Rows Out Of Sync: (\\d+)");
    return c;
}

// The confirm step's summary in the compare-pair report: the persistent and
// the still-changing rows.
Counts fromReport(const std::string& report)
{
    Counts c;
    std::smatch m;
    const std::regex block(
        "Summarizing Persistently Out-of-Sync Rows \\*\\*\\*\\s+Rows out-of-sync: (\\d+)\\s+inserts: "
        "(\\d+)\\s+updates: (\\d+)\\s+deletes: (\\d+)[\\s\\S]*Summarizing Still-Changing Rows "
        "\\*\\*\\*\\s+Rows in-flight: (\\d+)");
    if (std::regex_search(report, m, block)) {
        c.oos = std::stoll(m[1]) + std::stoll(m[5]);
        c.inserts = std::stoll(m[2]);
        c.updates = std::stoll(m[3]);
        c.deletes = std::stoll(m[4]);
    }
    return c;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

class LongValueTest : public ClientRunTest {
protected:
    std::vector<std::string> layout() const override
    {
        std::string group = "G1=";
        for (const PairCase& c : pairCases())
            group += std::string(c.pair) + ":" + c.table + ",";
        group += "over:L7";
        return {"J", group};
    }
    void makeTables() override
    {
        for (const PairCase& c : pairCases()) {
            korvtest::execSqliteFile(sourceDb_, c.both);
            korvtest::execSqliteFile(targetDb_, c.both + c.target);
        }
        // A key one byte longer than a row image holds.
        const std::string over =
            "CREATE TABLE L7 (k TEXT PRIMARY KEY); INSERT INTO L7 SELECT " + text(32768, "1") + ";";
        korvtest::execSqliteFile(sourceDb_, over);
        korvtest::execSqliteFile(targetDb_, over);
    }

    // The row-diff operations of the pair's out-of-sync XML, generated now.
    Counts fromXml(const RunNumbers& id, std::string* chunks)
    {
        Call c = call();
        qv__RunId runId = wireRunId(id.run, 1, 1);
        qv__FinishedStatsGenerateOOSXMLResponse r;
        Answer a = answerOf(soap_call_qv__FinishedStatsGenerateOOSXML(c.soap(), c.url(), nullptr, &runId, r), c);
        EXPECT_EQ(a.status, SOAP_OK) << (a.codes.empty() ? -1 : a.codes[0]);
        Counts counts;
        if (a.status != SOAP_OK || !r.oosxml_directory || !r.oosxml_filename)
            return counts;
        std::string base = std::string(r.oosxml_directory) + "/" + r.oosxml_filename;
        base = base.substr(0, base.size() - std::string(".oosxml").size());
        for (int n = 0; fileExists(base + "." + std::to_string(n)); ++n)
            *chunks += readFile(base + "." + std::to_string(n));
        counts.inserts = static_cast<long long>(count(*chunks, "<row-diff op=\"insert\""));
        counts.deletes = static_cast<long long>(count(*chunks, "<row-diff op=\"delete\""));
        counts.updates = static_cast<long long>(count(*chunks, "<row-diff op=\"update\""));
        counts.oos = static_cast<long long>(count(*chunks, "<row-diff "));
        return counts;
    }
};

TEST_P(LongValueTest, EveryPairIsComparedWholeAndItsFiguresAgree)
{
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(c.pair);
        ClientResult r = korvcli({"-j", "J", "-g", "G1", "-c", c.pair, "-w"});
        EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
        EXPECT_NE(r.out.find(line("Job Completion Status", "WITH OOS")), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(line("Number of Rows With Errors", "0")), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(line("Number of Rows Compared", std::to_string(c.compared))), std::string::npos) << r.out;
        const RunNumbers id = printedRunId(r.out);
        ASSERT_NE(id.run, 0) << r.out;

        const Counts expected{c.inserts, c.deletes, c.updates, c.inserts + c.deletes + c.updates};
        EXPECT_EQ(fromClient(r.out), expected) << r.out;

        std::vector<Finished> pairs = finishedById({id.run, 0, 0}, 3);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].rowsCompared, c.compared);
        EXPECT_EQ((Counts{pairs[0].inserts, pairs[0].deletes, pairs[0].updates, pairs[0].rowsOOS}), expected);

        const std::string report = readFile(pairs[0].reportFile);
        EXPECT_EQ(fromReport(report), expected) << report;
        EXPECT_NE(report.find("Comparison terminated normally."), std::string::npos) << report;
        EXPECT_EQ(report.find("Could not execute rqst-check-row-oos"), std::string::npos) << report;
        // Both sides' row-hash statistics: the agent's fetch and send times
        // are parts of its query's time.
        const std::regex percent("pct time (fetching|waiting): (\\d+\\.\\d+)");
        int percents = 0;
        for (auto it = std::sregex_iterator(report.begin(), report.end(), percent); it != std::sregex_iterator();
             ++it) {
            ++percents;
            EXPECT_LE(std::stod((*it)[2]), 100.0) << (*it)[0];
        }
        EXPECT_EQ(percents, 4) << report;

        std::string chunks;
        EXPECT_EQ(fromXml(id, &chunks), expected) << chunks.substr(0, 2000);
        // A value too long for a row image shows as its stand-in.
        if (std::string(c.pair) == "t100k")
            EXPECT_NE(chunks.find(", 100000 bytes&gt;"), std::string::npos) << chunks.substr(0, 2000);
    }
}

TEST_P(LongValueTest, AKeyLongerThanARowImageHoldsEndsThePairWithItsReason)
{
    ClientResult r = korvcli({"-j", "J", "-g", "G1", "-c", "over", "-w"});
    EXPECT_NE(r.out.find(line("Job Completion Status", "WITH ERRORS")), std::string::npos) << r.out;
    const RunNumbers id = printedRunId(r.out);
    ASSERT_NE(id.run, 0) << r.out;
    std::vector<Finished> pairs = finishedById({id.run, 0, 0}, 3);
    ASSERT_EQ(pairs.size(), 1u);
    const std::string report = readFile(pairs[0].reportFile);
    EXPECT_NE(report.find("column k: value is longer than 32767 bytes"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Repository, LongValueTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
