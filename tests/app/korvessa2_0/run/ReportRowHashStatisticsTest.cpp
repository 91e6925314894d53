// The agent's row-hash statistics as the compare-pair report shows them: the
// derived figures and their guards against zero divisors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/korvessa2_0/agent/reply/MetaStats.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"

namespace {

std::string written(const MetaStats& stats)
{
    // mkstemp creates the file and puts a unique name in place of the X's; only the name is
    // needed, so the descriptor is closed at once.
    char pattern[] = "/tmp/korv-rh-report-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    std::string text;
    {
        // Scoped so the report is destroyed, and its file closed, before the text is read back.
        ReportThreaded report(pattern);
        EXPECT_TRUE(report.open());
        EXPECT_TRUE(report.writeRowHashStatistics(stats));
    }
    std::ifstream in(pattern);
    std::stringstream all;
    all << in.rdbuf();
    // The temporary file is removed once its text has been read.
    unlink(pattern);
    return all.str();
}

std::string line(const char* label, const std::string& value)
{
    // Right-aligns the label to 25 characters before ": ", so "rows" gets 21 spaces; every figure
    // checked here is found by this exact line.
    return std::string(25 - std::string(label).size(), ' ') + label + ": " + value + "\n";
}

TEST(ReportRowHashStatistics, DerivedFiguresAndTheirGuards)
{
    // The expected figures agree with tott in microseconds and frt in seconds. In the first case
    // 3723000000 gives 01:02:03 and 65 gives 00:01:05; rows/sec is 1000 / 3723 ≈ 0.27, pct time
    // fetching is 1861500000 / 3723000000 = 50.00, bytes/msg is 40000 / 4 and compressed bytes/msg
    // is 10000 / 4 = 2500.
    struct Case {
        const char* what;
        int64_t rows, rb, rhb, tott, rhft, ipct, frt, wb, wcb;
        int32_t wcnt;
        bool source;
        std::vector<std::pair<const char*, std::string>> expected;
    } cases[] = {
        {"a whole stream",
         1000,
         50000,
         10000,
         3723000000LL,
         1861500000LL,
         930750000LL,
         65,
         40000,
         10000,
         4,
         true,
         {{"rows", "1000"},
          {"duration (secs)", "01:02:03"},
          {"rows/sec", "0.27"},
          {"row bytes/sec", "13"},
          {"bytes/row", "50"},
          {"rh bytes/row", "10"},
          {"hash comp rate", "0.20"},
          {"total comp rate", "0.05"},
          {"pct time fetching", "50.00"},
          {"pct time waiting", "25.00"},
          {"time until first row", "00:01:05"},
          // The bytes as sent and as compressed are two counters.
          {"ipc bytes", "40000"},
          {"bytes/msg", "10000"},
          {"compressed bytes/msg", "2500"},
          {"msg compression ratio", "0.25"}}},
        // Rates come from the microseconds: 1.9 s is not taken as 1 s, and
        // a stream under a second still has its rates.
        {"under two seconds",
         1900,
         190000,
         19000,
         1900000,
         1800000,
         100000,
         1,
         95000,
         19000,
         10,
         false,
         {{"duration (secs)", "00:00:01"},
          {"rows/sec", "1000.00"},
          {"row bytes/sec", "100000"},
          {"pct time fetching", "94.74"},
          {"bytes/sec", "50000"},
          {"compressed bytes/sec", "10000"}}},
        {"under a second",
         999,
         0,
         0,
         999000,
         0,
         0,
         0,
         0,
         0,
         0,
         true,
         {{"duration (secs)", "00:00:00"}, {"rows/sec", "1000.00"}}},
        {"nothing measured",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         {{"rows/sec", "0.00"},
          {"bytes/row", "0"},
          {"hash comp rate", "0.00"},
          {"pct time fetching", "0.00"},
          {"bytes/msg", "0"},
          {"bytes/sec", "0"},
          {"msg compression ratio", "1.00"}}},
    };
    // In the all-zero case every guarded ratio prints zero except the compression ratio, which
    // prints 1.00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MetaStats stats;
        stats.setSource(c.source);
        stats.setRows(c.rows);
        stats.setRb(c.rb);
        stats.setRhb(c.rhb);
        stats.setTott(c.tott);
        stats.setRhft(c.rhft);
        stats.setIpct(c.ipct);
        stats.setFrt(c.frt);
        stats.setIpcWb(c.wb);
        stats.setIpcWcb(c.wcb);
        stats.setIpcWcnt(c.wcnt);
        const std::string text = written(stats);
        // The block starts at the very first character, with two newlines and a heading that names
        // the side given by the source flag.
        EXPECT_EQ(0u, text.find(std::string("\n\nPerformance Statistics for ") + (c.source ? "source" : "target") +
                                " Rowhash at "))
            << text;
        for (const auto& [label, value] : c.expected)
            EXPECT_NE(std::string::npos, text.find(line(label, value))) << label << "\n" << text;
        // It ends with a blank line: the last "\n\n" is the file's final two characters.
        EXPECT_EQ(text.size() - 2, text.rfind("\n\n"));
    }
}

} // namespace
