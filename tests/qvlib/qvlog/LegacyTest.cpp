// The legacy output: console lines, error-log lines, host callbacks and the
// end of the process after a fatal error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ProcessTempFolder.h"
#include "qvlib/qvapp/console.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvstd/config.h"

namespace {

std::string logPath()
{
    // One log file in the process temp folder, shared by every test here.
    return processTempFolder() + "/qvlog_legacy.log";
}

// The error log of this process is chosen before its first line.
const bool g_logChosen = [] {
    // Static initialization sets this before any test writes a line.
    setenv("QVSERRLOG", logPath().c_str(), 1);
    return true;
}();

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    // A missing file leaves the stream failed and the result empty, so a SetUp before the first
    // log line records size 0.
    all << in.rdbuf();
    return all.str();
}

std::vector<std::pair<int, std::string>> g_events;
void collect(int number, int severity, const char* text)
{
    g_events.emplace_back(number * 10 + severity, text);
}

class Legacy : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        // Tests share one growing log; the size taken here lets newLog return only what this test
        // appended.
        logBefore = readFile(logPath()).size();
    }
    void TearDown() override
    {
        qvGetEventCallback()->eventCallback = nullptr;
        qvGetEventCallback()->continueAfterCallback = 1;
    }
    static void TearDownTestSuite() { std::remove(logPath().c_str()); }
    // The error-log lines written since SetUp.
    std::string newLog() const { return readFile(logPath()).substr(logBefore); }
    size_t logBefore = 0;
};

const char* const kTime = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ";

TEST_F(Legacy, WarningLayoutsOnConsoleAndInErrorLog)
{
    testing::internal::CaptureStdout();
    qvWarn(7, "Disk %s is nearly full.\n", "D1");
    std::string console = testing::internal::GetCapturedStdout();
    // The console line starts with a line feed; the format's trailing line feed is dropped and one
    // period is added.
    EXPECT_TRUE(std::regex_match(
        console, std::regex(std::string("\n") + kTime + " QVS WARNING       7  Disk D1 is nearly full\\.\n")))
        << console;
    std::string log = newLog();
    // The log line has no leading line feed and puts the application title and a colon before the
    // text.
    EXPECT_TRUE(std::regex_match(
        log, std::regex(std::string(kTime) +
                        " QVS WARNING       7  Sarvex Amberfield Korvessa Server:  Disk D1 is nearly full\\.\n")))
        << log;
}

TEST_F(Legacy, KindsBySeverity)
{
    testing::internal::CaptureStdout();
    qvInfo(11, "one");
    qvFatalError(13, "three");
    testing::internal::GetCapturedStdout();
    std::string log = newLog();
    // qvInfo writes kind INFO and qvFatalError writes kind ERROR, with the number right-aligned.
    EXPECT_NE(log.find(" QVS INFO         11  Sarvex Amberfield Korvessa Server:  one.\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" QVS ERROR        13  Sarvex Amberfield Korvessa Server:  three.\n"), std::string::npos) << log;
}

TEST_F(Legacy, QuietNumbersWriteOnlyTheErrorLog)
{
    // These numbers write only to the log: three calls give three log lines and no console output.
    const int quiet[] = {310, 312, 320, 322, 399};
    for (int number : quiet) {
        size_t before = readFile(logPath()).size();
        testing::internal::CaptureStdout();
        qvInfo(number, "quiet %d", number);
        qvWarn(number, "quiet %d", number);
        qvFatalError(number, "quiet %d", number);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << number;
        std::string log = readFile(logPath()).substr(before);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << number;
        EXPECT_NE(log.find("   " + std::to_string(number) + "  Sarvex"), std::string::npos) << log;
    }
}

TEST_F(Legacy, NumberZeroWritesOnlyTheBareText)
{
    testing::internal::CaptureStdout();
    // Number 0 writes just the text with one line feed, with no header or period, and nothing goes
    // to the log.
    qvInfo(0, "bare %d", 1);
    qvWarn(0, "bare %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bare 1\nbare 2\n");
    EXPECT_EQ(newLog(), "");
}

TEST_F(Legacy, InfoNoLogIsConsoleOnly)
{
    testing::internal::CaptureStdout();
    // The text appears exactly as formatted: no line feed or period is added.
    qvInfoNoLog("plain %s", "text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain text");
    EXPECT_EQ(newLog(), "");
}

TEST_F(Legacy, LongTextIsWholeOnConsoleAndCutInTheLog)
{
    std::string text(3000, 'x');
    testing::internal::CaptureStdout();
    qvWarn(21, "%s", text.c_str());
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(text + ".\n"), std::string::npos);
    std::string log = newLog();
    // The console keeps all 3000 characters; the log keeps 2048, then adds the period.
    EXPECT_NE(log.find(":  " + std::string(2048, 'x') + ".\n"), std::string::npos);
    EXPECT_EQ(log.find(std::string(2049, 'x')), std::string::npos);
}

TEST_F(Legacy, VeryLongTextIsCutAtTheLargeBuffer)
{
    std::string text(60000, 'y');
    testing::internal::CaptureStdout();
    qvInfoNoLog("%s", text.c_str());
    // Output stops at 49152 characters, which is 48 KiB.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(49152, 'y'));
}

TEST_F(Legacy, ProgramNameJoinsTheLogLine)
{
    char* name = qvGetProgramName();
    // The program-name buffer is writable; only the part after the final separator joins the log
    // line, after a comma.
    std::strcpy(name, "C:\\server\\bin/korvessa");
    testing::internal::CaptureStdout();
    qvWarn(22, "named.\n");
    testing::internal::GetCapturedStdout();
    name[0] = '\0';
    EXPECT_NE(newLog().find("Sarvex Amberfield Korvessa Server, korvessa:  named.\n"), std::string::npos) << newLog();
}

TEST_F(Legacy, InnerLineFeedsBecomeBlanksInTheLog)
{
    testing::internal::CaptureStdout();
    qvWarn(23, "first\nsecond");
    testing::internal::GetCapturedStdout();
    // A line feed inside the text becomes a blank in the log.
    EXPECT_NE(newLog().find(":  first second.\n"), std::string::npos) << newLog();
}

TEST_F(Legacy, CallbackSeesTheTextAndTheLogIsStillWritten)
{
    qvGetEventCallback()->eventCallback = collect;
    testing::internal::CaptureStdout();
    qvWarn(24, "seen %d", 1);
    std::string console = testing::internal::GetCapturedStdout();
    ASSERT_GE(g_events.size(), 1u);
    // The callback gets number 24 with severity 2 and the text before the period is added; the
    // console and the log are still written.
    EXPECT_EQ(g_events[0].first, 24 * 10 + 2);
    EXPECT_EQ(g_events[0].second, "seen 1");
    EXPECT_NE(console.find("seen 1."), std::string::npos);
    EXPECT_NE(newLog().find(":  seen 1.\n"), std::string::npos);
}

TEST_F(Legacy, CallbackCanReplaceTheOutput)
{
    qvGetEventCallback()->eventCallback = collect;
    qvGetEventCallback()->continueAfterCallback = 0;
    testing::internal::CaptureStdout();
    qvWarn(25, "taken over");
    qvConsoleWrite("console line\n");
    // With continue 0, neither the warning nor qvConsoleWrite reaches stdout or the log.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(newLog(), "");
    ASSERT_EQ(g_events.size(), 2u);
    // The console write arrives as number 0 with severity 0.
    EXPECT_EQ(g_events[1].first, 0);
    EXPECT_EQ(g_events[1].second, "console line\n");
}

TEST_F(Legacy, ReportStreamGetsEveryConsoleLine)
{
    // Each console line is also copied to the report stream; the stream is reset to nullptr before
    // the file is closed, so later lines do not go to a closed stream.
    FILE* report = std::tmpfile();
    *qvGetReportFile() = report;
    testing::internal::CaptureStdout();
    qvInfoNoLog("to report\n");
    testing::internal::GetCapturedStdout();
    *qvGetReportFile() = nullptr;
    std::rewind(report);
    char buffer[64] = {0};
    ASSERT_NE(std::fgets(buffer, sizeof(buffer), report), nullptr);
    EXPECT_STREQ(buffer, "to report\n");
    std::fclose(report);
}

TEST_F(Legacy, FatalErrorOnlyReports)
{
    testing::internal::CaptureStdout();
    qvFatalError(26, "not the end");
    testing::internal::GetCapturedStdout();
    // qvFatalError reports as ERROR and returns; the process goes on.
    EXPECT_NE(newLog().find(" QVS ERROR        26  "), std::string::npos);
}

TEST(LegacyNormalize, TrailingBlanksLineFeedsAndOnePeriod)
{
    // Trailing blanks and line feeds are removed along with one final period, so x..\n becomes x.;
    // a one-character text such as . or \n is left as it is.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"a", "a"}, {".", "."}, {"\n", "\n"}, {"text. \n", "text"}, {"x..\n", "x."}, {"a \n \n", "a"},
    };
    for (const auto& c : cases) {
        // qvNormalizeMsg edits in place, so each literal is copied with its terminator into a
        // writable buffer.
        std::vector<char> buffer(c.in, c.in + std::strlen(c.in) + 1);
        EXPECT_STREQ(qvNormalizeMsg(buffer.data()), c.out) << '"' << c.in << '"';
    }
}

TEST(LegacySwitch, DebugOnFatalError)
{
    // TEST reads the flag; SET and CLEAR change it and, in this sequence, return false.
    EXPECT_FALSE(qvDebugOnFatalError(BOOL_TEST));
    EXPECT_FALSE(qvDebugOnFatalError(BOOL_SET));
    EXPECT_TRUE(qvDebugOnFatalError(BOOL_TEST));
    EXPECT_FALSE(qvDebugOnFatalError(BOOL_CLEAR));
    EXPECT_FALSE(qvDebugOnFatalError(BOOL_TEST));
}

void fatalCallback(int number, const char* text)
{
    // Writes to stderr, which the death test matches.
    std::fprintf(stderr, "fatal callback %d %s\n", number, text);
}
void idlCallback(const char* text)
{
    std::fprintf(stderr, "first fatal %s\n", text);
}

TEST(LegacyAbend, ProcessFatalErrorWritesAbendingAndExitsWithOne)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style starts the child as a fresh run of this binary, so its error log is not
    // yet chosen and the setenv inside the statement applies.
    const char* path = "qvlog_legacy_abend.log";
    std::remove(path);
    // The IDL callback must print before the fatal callback, and the child must exit with status
    // 1.
    EXPECT_EXIT(
        {
            setenv("QVSERRLOG", path, 1);
            qvSetFatalErrorCallback(fatalCallback);
            qvSetIDLFatalErrorCallback(idlCallback);
            processFatalError("boom", 5);
        },
        ::testing::ExitedWithCode(1), "first fatal boom\nfatal callback 5 boom\n");
    std::string log = readFile(path);
    // The child logged number 190 with PROCESS ABENDING; the parent reads that log here through
    // the relative path.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(std::string(kTime) +
                        " QVS ERROR       190  Sarvex Amberfield Korvessa Server:  PROCESS ABENDING\\.\n")))
        << log;
    std::remove(path);
}

TEST(LegacyAbend, OtherActionReturnsToTheCaller)
{
    // With action 7, processFatalError returns 7; the console still shows the abend line and
    // abendStatus becomes 1, and both are put back afterwards.
    qvSetFatalErrorAction(7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(processFatalError("survived", 6), 7);
    std::string console = testing::internal::GetCapturedStdout();
    qvSetFatalErrorAction(2);
    EXPECT_NE(console.find("PROCESS ABENDING."), std::string::npos);
    EXPECT_EQ(qvGetGlobalSettings()->abendStatus, 1);
    qvGetGlobalSettings()->abendStatus = 0;
}

TEST(LegacyErrorLog, UnopenableLogIsNoticedOnce)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const char* out = "qvlog_legacy_notice.out";
    std::remove(out);
    // In the child, stdout goes to a file, and exit 9 marks a failed redirect. Both warnings must
    // reach that file, while the failure to open the log is noticed just once.
    EXPECT_EXIT(
        {
            setenv("QVSERRLOG", "/nonexistent-dir/qvserr.log", 1);
            if (!std::freopen(out, "w", stdout))
                std::exit(9);
            qvWarn(31, "first");
            qvWarn(32, "second");
            std::fflush(stdout);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string text = readFile(out);
    const std::string notice =
        "\n*** Could not open error log /nonexistent-dir/qvserr.log (error 2,No such file or directory) ***\n";
    size_t at = text.find(notice);
    EXPECT_NE(at, std::string::npos) << text;
    // Searching on from one past the first notice finds no second one.
    EXPECT_EQ(text.find(notice, at + 1), std::string::npos) << text;
    EXPECT_NE(text.find("first."), std::string::npos);
    EXPECT_NE(text.find("second."), std::string::npos);
    std::remove(out);
}

} // namespace
