// Performance trace. The trace state is process-wide, so the tests run in the
// order written: first without any trace, then with trace files.
#include "qvlib/qvstd/ptrace.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FileText.h"
#include "ProcessTempFolder.h"

namespace {

// A file name in the test program's temporary folder.
std::string tempName(const char* base)
{
    return processTempFolder() + "/" + base;
}

TEST(Ptrace, BeforeAnyStartNothingIsWritten)
{
    // With no trace started the level reads -1, and print_message still returns 1 for each of
    // kinds 0 to 3 while writing nothing to the console.
    EXPECT_EQ(gtrace_level(), -1);
    testing::internal::CaptureStdout();
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(print_message(0, kind, nullptr, "line %d", kind), 1);
    // A timer started and stopped with no trace open must not print either.
    gtrace_start_timer(1);
    gtrace_stop_timer(1, "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Ptrace, StartWithoutAnyNameFails)
{
    // The buffer starts as "old" so each check sees that a failing start overwrote it.
    char msg[1000] = "old";
    EXPECT_EQ(gtrace_start("", 1, msg, 0, -1), 0);
    EXPECT_STREQ(msg, "No trace file is named");
    // A name with a last argument of 3 fails on that number; a path in a missing folder fails with
    // a message that names the path.
    EXPECT_EQ(gtrace_start("somefile", 1, msg, 0, 3), 0);
    EXPECT_STREQ(msg, "There is no trace file number 3");
    EXPECT_EQ(gtrace_start("/nonexistent-dir/trace.log", 1, msg, 0, -1), 0);
    EXPECT_NE(std::string(msg).find("/nonexistent-dir/trace.log"), std::string::npos) << msg;
}

TEST(Ptrace, LevelsAndDdlModesFilterLines)
{
    std::string path = tempName("ptrace_levels");
    char msg[1000];
    testing::internal::CaptureStdout(); // messages 1236 and 1237 may report on the console
    // Trace level 1 with mode 0: level-1 kind 1 lines are written, the level-2 line is above the
    // trace level, and kind 3 lines are hidden in this mode.
    ASSERT_EQ(gtrace_start(path.c_str(), 1, msg, 0, -1), 1) << msg;
    EXPECT_EQ(std::string(msg), "Trace file " + path + " opened");
    print_message(1, 1, nullptr, "ordinary %d", 1);
    print_message(2, 1, nullptr, "too detailed %d", 2);
    print_message(1, 3, nullptr, "ddl hidden in mode 0");
    print_message(0, 0, nullptr, "plain %d text");
    // close_trace with null arguments ends the session, so the level is back to -1.
    close_trace(nullptr, nullptr, nullptr); // switches the trace off only
    EXPECT_EQ(gtrace_level(), -1);
    print_message(0, 1, nullptr, "after close_trace");

    // In mode 2 the filter turns around: kind 1 lines are hidden, kind 3 lines are written with a
    // [DDL] tag, and kind 2 lines are written bare at the start of a line.
    ASSERT_EQ(gtrace_start(path.c_str(), 5, msg, 2, -1), 1) << msg;
    print_message(1, 1, nullptr, "ordinary hidden in mode 2");
    print_message(1, 3, nullptr, "ddl %s", "shown");
    print_message(1, 2, nullptr, "ddl plain");
    // The report writes the summary and the closing line into the file and ends the trace, which
    // is why the level reads -1 again.
    ASSERT_EQ(gtrace_report(msg, -1), 1);
    // The captured console text is thrown away; the capture only keeps console messages out of the
    // test log.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gtrace_level(), -1);

    std::string text = readFile(path);
    // The second start names the same file again: it starts afresh.
    EXPECT_EQ(text.find("ordinary 1"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTrace starting at "), std::string::npos) << text;
    EXPECT_EQ(text.find("ordinary hidden"), std::string::npos) << text;
    // Stamp shape: clock time with milliseconds, then a plus-signed seconds value with three
    // decimals in parentheses, then the tag and the text.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d \(\+\d+\.\d\d\d\) \[DDL\] ddl shown)")))
        << text;
    EXPECT_NE(text.find("\nddl plain"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMMARY STATISTICS"), std::string::npos) << text;
    EXPECT_NE(text.find("Closing Trace File at "), std::string::npos) << text;
}

// This repeats the first session of the test above and reads the file here, because above the
// second start replaced it.
TEST(Ptrace, FirstSessionLinesAreStampedAndFiltered)
{
    std::string path = tempName("ptrace_first");
    char msg[1000];
    testing::internal::CaptureStdout();
    ASSERT_EQ(gtrace_start(path.c_str(), 1, msg, 0, -1), 1) << msg;
    print_message(1, 1, nullptr, "ordinary %d", 1);
    print_message(2, 1, nullptr, "too detailed %d", 2);
    print_message(1, 3, nullptr, "ddl hidden in mode 0");
    print_message(0, 0, nullptr, "plain %d text");
    gtrace_report(msg, -1);
    testing::internal::GetCapturedStdout();
    std::string text = readFile(path);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d \(\+\d+\.\d\d\d\) ordinary 1)"))) << text;
    EXPECT_EQ(text.find("too detailed"), std::string::npos) << text;
    EXPECT_EQ(text.find("ddl hidden"), std::string::npos) << text;
    // A kind 0 line is written unstamped after an empty line, and with no arguments its "%d" is
    // kept exactly as written.
    EXPECT_NE(text.find("\n\nplain %d text\n"), std::string::npos) << text;
}

TEST(Ptrace, ReportOnStandardOutputLeavesItOpen)
{
    char msg[1000];
    testing::internal::CaptureStdout();
    // With the name "report" the trace goes to the console, and there gtrace_report leaves the
    // trace open, so the later line still appears.
    ASSERT_EQ(gtrace_start("report", 1, msg, 0, -1), 1) << msg;
    print_message(1, 1, nullptr, "to the console");
    // The stats heading, then timer slot 2 with a printf-style label, give the report lines to
    // print under "General statistics:".
    gtrace_init_stats();
    gtrace_start_timer(2);
    gtrace_stop_timer(2, "slot %d", 2);
    gtrace_report(msg, -1);
    print_message(1, 1, nullptr, "still open");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("to the console"), std::string::npos) << out;
    EXPECT_NE(out.find("*** Initializing performance stats ***"), std::string::npos) << out;
    EXPECT_NE(out.find("General statistics:"), std::string::npos) << out;
    EXPECT_NE(out.find("still open"), std::string::npos) << out;
}

TEST(Ptrace, ElapsedText)
{
    gtrace_elapsed(1);
    std::string e = gtrace_elapsed(0);
    // Only the shape "+N.NNN" is checked, because the value depends on timing.
    EXPECT_TRUE(std::regex_match(e, std::regex(R"(\+\d+\.\d\d\d)"))) << e;
}

} // namespace
