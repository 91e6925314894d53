// The heads of the reports: banner, run parameters, profile dump and run
// overrides, as the files hold them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"
#include "platform/kit/RWDateTime.h"

namespace {

const std::string kStars(71, '*');

// Runs a writer on a fresh report and answers what the file holds.
template <class Write> std::string written(Write write)
{
    TempDir dir;
    ReportThreaded report(dir.file("head.rpt"));
    // gtest's ASSERT macros work only in functions returning void, so a failed open is recorded
    // with EXPECT_TRUE and the writer still runs on the closed report.
    EXPECT_TRUE(report.open());
    write(report);
    // Closed before reading, so the file holds everything the writer printed; the TempDir lives
    // until the return, so the path is still there for readFile.
    report.close();
    return readFile(dir.file("head.rpt"));
}

// Splits on newlines with getline, which drops each newline: a blank line gives an empty entry and
// a final newline adds none, so "\nA\n" gives {"", "A"}.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// For an empty or all-space line this is npos, which fails any count expected below.
size_t leadingSpaces(const std::string& line)
{
    return line.find_first_not_of(' ');
}

} // namespace

TEST(ReportHeads, BannerCentresTheIdentityTexts)
{
    HostInfo* host = HostInfo::instance();
    // Lengths chosen around the rule's width: 10 characters are centred with 30 spaces, while 69,
    // 70 and 71 characters each still get exactly one leading space, so a text as wide as the rule
    // or wider never starts at column zero.
    host->setProductName(std::string(10, 'P'));
    host->setVersion(std::string(69, 'V'));
    host->setBuild(std::string(70, 'B'));
    host->setNotice(std::string(71, 'N'));
    const std::string text = written([](Report& r) { r.writeBanner(); });
    const std::vector<std::string> got = lines(text);
    // Nine lines are indexed below, so the test stops here rather than read past the vector.
    ASSERT_GE(got.size(), 9u);
    // The banner's text opens with a newline, which splits into this empty first line.
    EXPECT_EQ(got[0], "");
    EXPECT_EQ(got[1], kStars);
    EXPECT_EQ(got[2], std::string(30, ' ') + std::string(10, 'P'));
    EXPECT_EQ(got[3], " " + std::string(69, 'V'));
    EXPECT_EQ(got[4], " " + std::string(70, 'B'));
    EXPECT_EQ(got[5], " " + std::string(71, 'N'));
    // "Starting at YYYY-MM-DD hh:mm:ss" is 31 characters: a pad of 19.
    EXPECT_EQ(leadingSpaces(got[6]), 19u);
    EXPECT_EQ(got[6].substr(19, 12), "Starting at ");
    // Nothing follows the timestamp: the line is exactly the pad plus the 31 characters.
    EXPECT_EQ(got[6].size(), 19u + 31u);
    EXPECT_EQ(got[7], "");
    EXPECT_EQ(got[8], kStars);
    // Then an empty line, the system's description and the two ids.
    const std::string tail =
        "\n" + kStars + "\n\n" + host->getOsVersion() + "\nProcess id: " + std::to_string(getpid()) + ", Thread id : ";
    const size_t at = text.find(tail);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string threadId = text.substr(at + tail.size());
    // At least one character besides the final newline, so the id is not empty.
    EXPECT_GT(threadId.size(), 1u);
    // Every character but the last is a digit and the last is not; with the next check this means
    // one or more digits followed by a single newline that ends the file.
    EXPECT_EQ(threadId.find_first_not_of("0123456789"), threadId.size() - 1) << threadId;
    EXPECT_EQ(threadId.back(), '\n');
}

TEST(ReportHeads, RunOverridesWithoutOverrides)
{
    // A default RunOptions: booleans print false, profile settings with no run-time value print an
    // empty value, and the server trace mask prints as eight hex digits. Labels are right-aligned
    // to one colon column, and the long ones are split over two lines.
    RunOptions none;
    const std::string expected = "\nRun Overrides:\n\n" + kStars + "\n\nGeneral (No comparisons performed):\n" +
                                 kStars +
                                 "\n"
                                 "   Review Previous Out-Of-Sync\n"
                                 "                       Results: false\n"
                                 " Generate Out-Of-Sync XML from\n"
                                 "                  Previous Run: false\n"
                                 "\nProfile Setting Overrides:\n" +
                                 kStars +
                                 "\n"
                                 "     Max Concurrent Comparison\n"
                                 "                       Threads: \n"
                                 "     Delay Confirm-Out-Of-Sync\n"
                                 "                  By (seconds): \n"
                                 "   Perform Confirm Out-Of-Sync\n"
                                 "                          Step: \n"
                                 "     Out-Of-Sync Output Format: \n"
                                 "          Maximum Size of Each\n"
                                 "  Out-Of-Sync XML Chunk (Rows): \n"
                                 "                 Tracing:\n"
                                 "           Trace Agent Rowhash: false\n"
                                 "              Trace Agent COOS: false\n"
                                 "                  Trace Server: 0x00000000\n"
                                 "\n\n";
    EXPECT_EQ(written([&none](Report& r) { r.writeRunOverrides(none); }), expected);

    RunOptions set;
    // Overrides are given as text: "0x10" comes back zero-padded as 0x00000010, and each set value
    // is followed by "(run time override)", while unset entries such as Previous Run and Step
    // print exactly as they do with no overrides.
    set.setOption(RunOptions::TracingServer, "0x10");
    set.setOption(RunOptions::ReviewOOS, "true");
    set.setOption(RunOptions::MaxParallelCompares, "8");
    const std::string text = written([&set](Report& r) { r.writeRunOverrides(set); });
    // Only single lines are checked, since the layout itself is pinned by the exact comparison
    // above.
    for (const char* line :
         {"                       Results: true (run time override)\n", "                  Previous Run: false\n",
          "                       Threads: 8 (run time override)\n", "                          Step: \n",
          "                  Trace Server: 0x00000010 (run time override)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST(ReportHeads, ProfileDumpMarksOnlyDifferingOverrides)
{
    QVProfile profile;
    profile.setName("nightly");
    profile.setValue(QVProfile::COOSConfirmDelaySecs, QVProfileValue("30", false));
    profile.setValue(QVProfile::ProfileGeneralMaxParallelCompares, QVProfileValue("4", false));
    profile.setValue(QVProfile::SortUsing, QVProfileValue("server", false));
    RunOptions options;
    options.setOption(RunOptions::COOSConfirmDelaySecs, "30"); // equal: unmarked
    options.setOption(RunOptions::MaxParallelCompares, "6"); // differs: marked
    // The expected text is a file in the directory KORV_RUN_GOLDEN names; an empty read stops the
    // test rather than compare against an empty text.
    const std::string golden = readFile(std::string(KORV_RUN_GOLDEN) + "/profile_dump.txt");
    ASSERT_FALSE(golden.empty());
    // Delta processing off with a default RWDateTime is the golden case; as the last check shows,
    // that text has no base time line at all.
    EXPECT_EQ(written([&](Report& r) { r.writeProfile(profile, options, false, RWDateTime()); }), golden);

    // Delta processing on: a base time, or "disabled" without one.
    const std::string on =
        written([&](Report& r) { r.writeProfile(profile, options, true, RWDateTime(2026, 3, 4, 5, 6, 7)); });
    // With delta processing on, a set base time prints as year-month-day hours:minutes:seconds
    // right after the enabled line, and then a blank line opens the Initial Compare section.
    EXPECT_NE(on.find("     Delta processsing enabled: true\n   Delta processsing base time: 2026-03-04 05:06:07\n"
                      "\nInitial Compare (Event Reporting):\n"),
              std::string::npos)
        << on;
    // With delta processing on, a default-constructed RWDateTime prints "disabled" in place of a
    // time.
    const std::string unset = written([&](Report& r) { r.writeProfile(profile, options, true, RWDateTime()); });
    EXPECT_NE(unset.find("   Delta processsing base time: disabled\n"), std::string::npos);
    EXPECT_EQ(golden.find("base time"), std::string::npos);
}

TEST(ReportHeads, RunParametersWithPartitions)
{
    QVConnection source, target;
    source.setName("src");
    // Each host line is the manager name, two spaces and the connection type in parentheses.
    source.setMgrName("hostA");
    source.setType("sarvex");
    target.setName("targ");
    target.setMgrName("hostB");
    target.setType("tandemNSK");
    QVComparePair pair;
    pair.setSrcSchemaName("s1");
    // The source table prints as schema.table; the target table prints its name alone, and the
    // catalog set here does not appear in the expected head.
    pair.setSrcTableName("ORDERS");
    pair.setTargCatalogName("Enscribe...");
    pair.setTargTableName("\\SYS.$DATA.ORDERS");
    QVWhereClause clause;
    clause.setName("recent");
    // A source where clause prints as its name followed by the clause text in parentheses.
    clause.setWhereClause("ID > 100");
    pair.getSrcWhereClauses().push_back(clause);
    QVEnscribePartition range;
    range.setName("r1");
    range.setStartKey("A");
    range.setEndKey("0F");
    // Not ASCII, so the target partition's key pair is followed by "(hexadecimal)".
    range.setAscii(false);
    pair.getTargEnscribePartitions().push_back(range);
    // Both sides are flagged as partitioned with id 1, which gives the two partition lines in the
    // first expectation.
    pair.setHasSrcPartitions(true);
    pair.setSrcPartitionId(1);
    pair.setHasTargPartitions(true);
    pair.setTargPartitionId(1);
    RunOptions options;
    JobInfo job(42, "job");
    // The RunID's three numbers are what the head prints as (runid=(42, 1, 1)).
    WorkItem item(pair, source, target, SessionParams(), options, RunID(42, 1, 1), GroupInfo(42, 1, "g", job), job);

    // The output shared by both writes below; partition lines, when present, come between it and
    // the two closing newlines.
    const std::string head = "Run ID: (runid=(42, 1, 1))\n\n"
                             "Compare Parameters:\n\n"
                             "   Source connection: src\n"
                             "         Source host: hostA  (sarvex)\n"
                             "   Target connection: targ\n"
                             "         Target host: hostB  (tandemNSK)\n"
                             "        Source table: s1.ORDERS\n"
                             "        Target table: \\SYS.$DATA.ORDERS\n"
                             "\n";
    EXPECT_EQ(written([&item](Report& r) { r.writeRunParameters(item); }),
              head + "    Source partition: recent (ID > 100)\n"
                     "    Target partition: r1 (starting key, ending key) (A, 0F) (hexadecimal)\n"
                     "\n\n");

    // Partition id 0, an empty where clause falling through to an empty key
    // range: no partition lines.
    pair.setSrcPartitionId(0);
    range.setStartKey("");
    range.setEndKey("");
    EXPECT_EQ(written([&item](Report& r) { r.writeRunParameters(item); }), head + "\n\n");
}
