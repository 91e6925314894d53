// The confirm step's report writers: column values, row dumps, agent
// information and progress lines.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../compare/CompareFixtures.h"
#include "../compare/RowImage.h"
#include "ProcessTempFolder.h"
#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/compare/HashColumns.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/RecordCountReporter.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"

namespace {

// A report on a fresh file; text() reads what was printed so far.
class ReportFile {
public:
    // path_ is declared before report_ because report_ is constructed from it. The report is
    // opened here, so each test prints straight away.
    explicit ReportFile(const char* name) : path_(processTempFolder() + "/" + name), report_(path_) { report_.open(); }
    // Closes and removes the file, so a later ReportFile with the same name in a loop starts
    // empty.
    ~ReportFile()
    {
        report_.close();
        std::remove(path_.c_str());
    }
    Report& report() { return report_; }
    std::string text() const
    {
        // Binary mode keeps the bytes exactly as printed, so comparisons see every character.
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
    ReportThreaded report_;
};

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The pointer aliases s's own storage and stays valid only while s lives unchanged.
const unsigned char* bytesOf(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Lines give name, key mark, column id, then length and value. The null case has no length column.
// A float whose length is neither 4 nor 8 prints NAN. Text over 40 characters is cut to 40. Text
// with a byte below the printable range prints as hex of its first 20 bytes: 0x61616101 is 4
// bytes, plus 16 repeats of 61, makes 20.
TEST(ReportConfirmWriters, ColumnTableLines)
{
    const std::string sixty(60, 'a');
    std::string unprintable = sixty;
    unprintable[3] = '\x01';
    struct Case {
        const char* what;
        int type;
        std::string bytes;
        int length;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"null", 0, "", -32768, "                   C  K     7  null\n"},
        {"float of length 0", 3, "", 0, "                   C  K     7     0  null\n"},
        {"float of length 4", 3, floatBytes(1.5f), 4, "                   C  K     7     4  1.5\n"},
        {"double of length 8", 3, doubleBytes(-2.25), 8, "                   C  K     7     8  -2.25\n"},
        {"float of length 6", 3, "abcdef", 6, "                   C  K     7     6  NAN\n"},
        {"printable text", 0, "hello", 5, "                   C  K     7     5  hello\n"},
        {"first 40 of 60 printable", 0, sixty, 60,
         "                   C  K     7    60  " + sixty.substr(0, 40) + "\n"},
        {"unprintable: its first 20 bytes in hex", 0, unprintable, 60,
         "                   C  K     7    60  0x61616101" + repeated("61", 16) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFile file("columns.rpt");
        // An empty bytes string stands for no value and is passed as a null pointer.
        file.report().writeColumnTable("C", "K", 7, c.type, c.bytes.empty() ? nullptr : bytesOf(c.bytes), c.length);
        EXPECT_EQ(file.text(), c.expected);
    }
}

// Key K, value V and hash column H. Hash columns appear on each side after the compared columns,
// marked H. A null target V prints null with no length column.
TEST(ReportConfirmWriters, RowValuesOfBothSidesWithHashColumns)
{
    const QVComparePair pair = pairOf({{columnPair("K")}, {columnPair("H")}, {columnPair("V")}});
    TableInfo source = tableOf({"K", "V", "H"});
    TableInfo target = tableOf({"K", "V", "H"});
    source.load(true, pair);
    target.load(false, pair);
    RowComparator comparator(source, target, false, false);
    // The hash columns are located by their ids in the full image.
    TableInfo indexed = tableOf({"K", "V", "H"});
    // Each column's row index is set to its position, so HashColumns locate H by its id, 2, in the
    // full image.
    for (ColumnInfo& c : indexed.getColumns())
        c.setRowIndex(c.getPosition());
    HashColumns sourceHash, targetHash;
    sourceHash.build(indexed, true, pair);
    targetHash.build(indexed, false, pair);
    const std::vector<unsigned char> s = rowImage({value(0, "1"), value(1, "old"), value(2, "h1")});
    const std::vector<unsigned char> t = rowImage({value(0, "1"), nullValue(1), value(2, "h2")});
    ASSERT_TRUE(comparator.loadRows(s.data(), int(s.size()), t.data(), int(t.size()), COLCMP_BOTH));
    ASSERT_TRUE(sourceHash.parseRow(s.data(), int(s.size())));
    ASSERT_TRUE(targetHash.parseRow(t.data(), int(t.size())));

    ReportFile file("rows.rpt");
    file.report().writeRowValues(source, target, 3, comparator, &sourceHash, &targetHash);
    EXPECT_EQ(file.text(), "\n  source row values:\n\n"
                           "                   K  K     0     1  1\n"
                           "                   V        1     3  old\n"
                           "                   H  H     2     2  h1\n"
                           "\n  target row values:\n\n"
                           "                   K  K     0     1  1\n"
                           "                   V        1  null\n"
                           "                   H  H     2     2  h2\n"
                           "\n");

    ReportFile sourceOnly("source-only.rpt");
    // With 1, only the source side is printed, followed by the closing blank line.
    sourceOnly.report().writeRowValues(source, target, 1, comparator, nullptr, nullptr);
    EXPECT_EQ(sourceOnly.text(), "\n  source row values:\n\n"
                                 "                   K  K     0     1  1\n"
                                 "                   V        1     3  old\n"
                                 "\n");
}

// When neither side has a row, writeRowValues prints one line saying both were deleted instead of
// any column table.
TEST(ReportConfirmWriters, RowValuesOfRowsGoneFromBothSides)
{
    const QVComparePair pair = pairOf({{columnPair("K")}, {}, {}});
    TableInfo source = tableOf({"K"});
    TableInfo target = tableOf({"K"});
    source.load(true, pair);
    target.load(false, pair);
    RowComparator comparator(source, target, false, false);
    ASSERT_TRUE(comparator.loadRows(nullptr, 0, nullptr, 0, COLCMP_BOTH));
    ReportFile file("gone.rpt");
    file.report().writeRowValues(source, target, 3, comparator, nullptr, nullptr);
    EXPECT_EQ(file.text(), "  Source and target rows have been deleted.\n\n");
}

TEST(ReportConfirmWriters, AgentInformation)
{
    AgentInfo info;
    info.addItem("Version", "2.0");
    info.addItem("SortNull", "high");
    ReportFile file("agent.rpt");
    file.report().writeAgentInfo("COOS source", info);
    // Keys are right-aligned to a fixed width before " : " and printed in the order they were
    // added.
    EXPECT_EQ(file.text(), "\nCOOS source Agent Information:\n"
                           "                           Version : 2.0\n"
                           "                          SortNull : high\n"
                           "\n");
}

TEST(ReportConfirmWriters, ProgressLinesByRecordInterval)
{
    ReportFile file("progress.rpt");
    // A record interval of 0 never prints, however many rows pass.
    RecordCountReporter never(0, 0, 0, file.report(), "confirm out of sync step");
    never.writeRecordCounts(0, 0);
    never.writeRecordCounts(1000000, 5);
    EXPECT_EQ(file.text(), "");

    // With an interval of 100, a line is printed once at least 100 rows have passed since the last
    // line. The first call only sets the starting point: 99 prints nothing, 100 prints, and 150 is
    // only 50 further on, so it prints nothing.
    RecordCountReporter reporter(0, 0, 100, file.report(), "confirm out of sync step");
    reporter.writeRecordCounts(0, 0); // the starting point only
    reporter.writeRecordCounts(99, 1); // not yet 100 more
    EXPECT_EQ(file.text(), "");
    reporter.writeRecordCounts(100, 2);
    reporter.writeRecordCounts(150, 3); // 50 since the last line
    const std::string text = file.text();
    // rfind with position 0 finds only a match at the very start, so this checks the text begins
    // with the heading.
    EXPECT_EQ(text.rfind("Record counts at ", 0), 0u) << text;
    EXPECT_NE(text.find("\n confirm out of sync step:   rows compared: 100 rate per sec "), std::string::npos) << text;
    EXPECT_NE(text.find("\n   out-of-sync rows: 2\n"), std::string::npos) << text;
    // Searching from position 1 finds no second heading, so exactly one progress line was printed.
    EXPECT_EQ(text.find("Record counts at ", 1), std::string::npos) << text;
}

TEST(ReportConfirmWriters, ProgressTimeIntervalIgnoresTheRecordInterval)
{
    ReportFile file("progress-time.rpt");
    // With a time interval set, the record interval of 1000 is not used. 5000 rows in well under
    // the interval's time print nothing.
    RecordCountReporter reporter(1, 0, 1000, file.report(), "initial compare step");
    reporter.writeRecordCounts(0, 0);
    reporter.writeRecordCounts(5000, 0); // far past 1000 rows, but not a minute
    EXPECT_EQ(file.text(), "");
}

} // namespace
