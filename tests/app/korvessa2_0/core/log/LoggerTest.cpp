/*
 * Tests the logger through its files, the captured console and a child process. Most tests make a
 * logger on a path in a fresh temporary directory, log through the static Logger::log, let the
 * logger go out of scope, and only then read the file back. Every entry checked has the same
 * layout: a leading line feed, a nineteen-character local stamp, "KORVESSA", a kind label padded
 * so the code column lines up, a six-digit zero-padded code and the formatted text. Other tests
 * cover the routing bits, switching files, the process-wide instance and whether concurrent
 * entries stay on their own lines.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "FileText.h"
#include "TempDir.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

// Fixture that gives each test its own temporary directory; path() turns a bare file name into a
// full path inside it.
class LoggerTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_.file(name); }

    // access with F_OK checks only that the file is present, not whether it can be read or
    // written.
    static bool exists(const std::string& file) { return access(file.c_str(), F_OK) == 0; }

    TempDir dir_{"korv-logger"};
};

// Matches the stamp layout "YYYY-MM-DD hh:mm:ss", which is 19 characters long; the tests take the
// stamp as substr(1, 19) to skip the leading line feed.
const char* const stampPattern = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

TEST_F(LoggerTest, EntryLayoutIsLineFeedStampLabelCodeAndText)
{
    // Taking the time before and after the call gives a window, so the test does not fail when the
    // call crosses a second boundary.
    const RWDateTime before = RWDateTime::now();
    {
        // The inner scope destroys the logger before the file is read, so all of its output is in
        // the file by then.
        Logger log(path("a.log").c_str(), Logger::ToFile);
        // Code 999 must appear as "000999", and the printf-style arguments are formatted into the
        // text.
        Logger::log(&log, Logger::Error, 999, "Start failed: %s (%d)", "port", 8080);
    }
    const RWDateTime after = RWDateTime::now();
    const std::string text = readFile(path("a.log"));
    // regex_match must match the whole file, so any extra text, such as a trailing line feed,
    // fails the test. The parentheses are escaped because they are regex metacharacters.
    ASSERT_TRUE(std::regex_match(
        text, std::regex(std::string("\n") + stampPattern + " KORVESSA ERROR   000999 Start failed: port \\(8080\\)")))
        << "[" << text << "]";
    // The stamp is the local time of the call.
    char low[32];
    char high[32];
    // Both bounds use the zero-padded layout of the stamp, so plain string comparison orders them
    // as times. For example, "09:05:07" sorts before "10:00:00" only because of the leading zero.
    std::snprintf(low, sizeof low, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", before.year(), before.month(), before.dayOfMonth(),
                  before.hour(), before.minute(), before.second());
    std::snprintf(high, sizeof high, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", after.year(), after.month(), after.dayOfMonth(),
                  after.hour(), after.minute(), after.second());
    const std::string stamp = text.substr(1, 19);
    EXPECT_GE(stamp, std::string(low));
    EXPECT_LE(stamp, std::string(high));
}

TEST_F(LoggerTest, EntriesOfAnyLengthComeOutWhole)
{
    // 4048 fills the stack buffer to its last byte; 4049 is the first that does not fit.
    const std::vector<size_t> lengths = {0, 1, 4048, 4049, 20000};
    {
        Logger log(path("long.log").c_str(), Logger::ToFile);
        // Each body is wrapped in angle brackets, so a cut entry loses its ">". Length 0 checks
        // that an empty argument still gives a complete entry.
        for (size_t length : lengths)
            Logger::log(&log, Logger::Info, 1, "<%s>", std::string(length, 'x').c_str());
    }
    std::string expected;
    for (size_t length : lengths)
        expected += "<" + std::string(length, 'x') + ">";
    // Removing every entry prefix leaves only the bodies joined together. A truncated body, a
    // split entry or a repeated prefix therefore makes the comparison fail.
    const std::string text = std::regex_replace(
        readFile(path("long.log")), std::regex(std::string("\n") + stampPattern + " KORVESSA INFO    000001 "), "");
    EXPECT_EQ(text, expected);
}

TEST_F(LoggerTest, KindsHaveTheirSixteenCharacterLabels)
{
    {
        Logger log(path("kinds.log").c_str(), Logger::ToFile);
        Logger::log(&log, Logger::Info, 0, "info");
        Logger::log(&log, Logger::Error, 0, "error");
        // A nonzero code shows the padding: 12 must be written as "000012".
        Logger::log(&log, Logger::Warning, 12, "warning");
    }
    const std::string text = readFile(path("kinds.log"));
    // The expected pattern shows that entries are separated only by the line feed that starts the
    // next entry; the file has no trailing line feed.
    const std::string s = stampPattern;
    EXPECT_TRUE(std::regex_match(text, std::regex("\n" + s + " KORVESSA INFO    000000 info" + "\n" + s +
                                                  " KORVESSA ERROR   000000 error" + "\n" + s +
                                                  " KORVESSA WARNING 000012 warning")))
        << text;
}

TEST_F(LoggerTest, KindOutsideTheTableIsWrittenAsInformation)
{
    {
        Logger log(path("odd.log").c_str(), Logger::ToFile);
        // 3 and -1 are outside the three kinds used above. The test expects both to be written
        // with the INFO label.
        Logger::log(&log, static_cast<Logger::Kind>(3), 0, "odd kind");
        Logger::log(&log, static_cast<Logger::Kind>(-1), 0, "negative kind");
    }
    const std::string text = readFile(path("odd.log"));
    EXPECT_NE(text.find("KORVESSA INFO    000000 odd kind"), std::string::npos) << text;
    EXPECT_NE(text.find("KORVESSA INFO    000000 negative kind"), std::string::npos) << text;
}

// One routing case: the flags given to the logger, and whether the entry is expected on stdout, on
// stderr and in the file.
struct Routing {
    int flags;
    bool out;
    bool err;
    bool file;
};

TEST_F(LoggerTest, FlagBitsRouteEntriesToTheirTargets)
{
    // The flags are bits, where 1 is stdout, 2 is stderr and 4 is the file. So 5 (1|4) means
    // stdout and file, 7 means all three targets, and 0 sends the entry nowhere.
    const Routing cases[] = {{1, true, false, false}, {2, false, true, false}, {4, false, false, true},
                             {5, true, false, true},  {7, true, true, true},   {0, false, false, false}};
    int n = 0;
    for (const Routing& c : cases) {
        // Each case uses its own file, so output from one case cannot satisfy the check of the
        // next.
        const std::string file = path(("route" + std::to_string(n++) + ".log").c_str());
        // Both streams are captured before the logger is made, so anything it prints while it is
        // built or destroyed is included in the capture.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            Logger log(file.c_str(), c.flags);
            Logger::log(&log, Logger::Info, 0, "routed %d", c.flags);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string entry = "KORVESSA INFO    000000 routed " + std::to_string(c.flags);
        EXPECT_EQ(out.find(entry) != std::string::npos, c.out) << "flags " << c.flags << " stdout [" << out << "]";
        EXPECT_EQ(err.find(entry) != std::string::npos, c.err) << "flags " << c.flags << " stderr [" << err << "]";
        EXPECT_EQ(readFile(file).find(entry) != std::string::npos, c.file) << "flags " << c.flags;
    }
}

TEST_F(LoggerTest, UnopenableFileFallsBackToTheConsole)
{
    // The missing-dir directory is never created, so opening this file must fail.
    const std::string bad = path("missing-dir/korvessa.log");
    testing::internal::CaptureStdout();
    {
        Logger log(bad.c_str(), Logger::ToStdout | Logger::ToFile);
        Logger::log(&log, Logger::Info, 0, "still logging");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The notice must be at offset 0, so it comes before the entry. After it, logging goes on to
    // the console only.
    EXPECT_EQ(out.find("Cannot open log file '" + bad + "' for append\n"), 0u) << out;
    EXPECT_NE(out.find("KORVESSA INFO    000000 still logging"), std::string::npos);
    // The fallback must not create the file it could not open.
    EXPECT_FALSE(exists(bad));
}

TEST_F(LoggerTest, SwitchingToAnEmptyPathWritesNothing)
{
    Logger log(path("old.log").c_str(), Logger::ToFile);
    // A switch to an empty path is refused and writes nothing to the old file, not even a closing
    // notice.
    EXPECT_FALSE(log.openLogFile(""));
    EXPECT_EQ(readFile(path("old.log")), "");
}

TEST_F(LoggerTest, FailedSwitchLogsTheOsErrorAndKeepsTheOldFile)
{
    const std::string bad = path("nowhere/new.log");
    {
        Logger log(path("old.log").c_str(), Logger::ToFile);
        // The failed switch returns false. The logger keeps its old file, which records the error
        // together with the OS reason for the missing directory.
        EXPECT_FALSE(log.openLogFile(bad.c_str()));
        Logger::log(&log, Logger::Info, 0, "after");
    }
    const std::string text = readFile(path("old.log"));
    EXPECT_NE(text.find("KORVESSA ERROR   000000 Cannot open log file '" + bad +
                        "' for append.\nError (No such file or directory)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("000000 after"), std::string::npos);
}

TEST_F(LoggerTest, SuccessfulSwitchAnnouncesItInTheOldFileOnly)
{
    const std::string oldFile = path("old.log");
    const std::string newFile = path("new.log");
    {
        Logger log(oldFile.c_str(), Logger::ToFile);
        // On a successful switch, the closing and opening notices go only to the old file, and
        // later entries go only to the new one.
        EXPECT_TRUE(log.openLogFile(newFile.c_str()));
        Logger::log(&log, Logger::Info, 0, "in the new file");
    }
    const std::string oldText = readFile(oldFile);
    const std::string newText = readFile(newFile);
    EXPECT_NE(oldText.find("Closing log file '" + oldFile + "'.\nOpening log file '" + newFile + "'."),
              std::string::npos)
        << oldText;
    EXPECT_EQ(oldText.find("in the new file"), std::string::npos);
    EXPECT_EQ(newText.find("Closing log file"), std::string::npos);
    EXPECT_NE(newText.find("000000 in the new file"), std::string::npos);
}

TEST_F(LoggerTest, SwitchTurnsOnTheFileForAConsoleLogger)
{
    // The logger starts on the console. Stdout is captured so its output stays out of the test
    // log, and the captured text is fetched only to end the capture.
    testing::internal::CaptureStdout();
    Logger log;
    // Switching a console-only logger to a file must also turn on writing to that file.
    EXPECT_TRUE(log.openLogFile(path("later.log").c_str()));
    Logger::log(&log, Logger::Info, 0, "now in a file");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(readFile(path("later.log")).find("now in a file"), std::string::npos);
}

TEST_F(LoggerTest, ConcurrentEntriesNeverMix)
{
    const int threads = 8;
    const int entries = 200;
    {
        Logger log(path("busy.log").c_str(), Logger::ToFile);
        std::vector<RWThreadFunction> writers;
        for (int t = 0; t < threads; ++t) {
            writers.push_back(RWThreadFunction::make([&log, t] {
                // Each thread's filler is 100 copies of its own letter, from 'a' for thread 0 to
                // 'h' for thread 7. Text from two entries mixed on one line therefore breaks the
                // run of a single letter.
                const std::string filler(100, static_cast<char>('a' + t));
                for (int i = 0; i < entries; ++i)
                    Logger::log(&log, Logger::Info, t, "thread %d entry %d %s end", t, i, filler.c_str());
            }));
            writers.back().start();
        }
        for (RWThreadFunction& writer : writers)
            writer.join();
    }
    std::istringstream lines(readFile(path("busy.log")));
    std::string line;
    // The file starts with a line feed, because every entry starts with one, so the first getline
    // yields an empty line.
    std::getline(lines, line);
    EXPECT_EQ(line, "");
    const std::regex entry(std::string(stampPattern) +
                           R"( KORVESSA INFO    00000(\d) thread (\d) entry \d+ ([a-h])\3{99} end)");
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
        EXPECT_EQ(m[1], m[2]);
        EXPECT_EQ(m[3].str()[0], static_cast<char>('a' + std::stoi(m[2])));
        ++count;
    }
    // 8 threads times 200 entries gives 1600 lines, so a lost or merged entry changes the count.
    EXPECT_EQ(count, threads * entries);
}

// Two writers on one console (two loggers, or two servers started in one
// terminal) whose stream flushes at every line feed: each entry still comes
// out whole, never half of it on another entry's line.
TEST_F(LoggerTest, EntriesOfTwoLoggersOnALineBufferedConsoleStayWhole)
{
    const int entries = 300;
    // Running in a child process keeps the setvbuf change and the two loggers' console output out
    // of the test runner's stdout. result.output holds what the child printed.
    ChildResult result = runInChild([&] {
        // _IOLBF makes stdout flush at every line feed. That is the setting under which an entry
        // written in pieces could end up split across lines.
        setvbuf(stdout, nullptr, _IOLBF, 0);
        Logger first;
        Logger second;
        RWThreadFunction a = RWThreadFunction::make([&] {
            for (int i = 0; i < entries; ++i)
                Logger::log(&first, Logger::Info, 1, "first entry %d", i);
        });
        RWThreadFunction b = RWThreadFunction::make([&] {
            for (int i = 0; i < entries; ++i)
                Logger::log(&second, Logger::Info, 2, "second entry %d", i);
        });
        a.start();
        b.start();
        a.join();
        b.join();
        return 0;
    });
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "");
    const std::regex entry(std::string(stampPattern) + R"( KORVESSA INFO    00000([12]) (first|second) entry \d+)");
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
        // Code 1 must go with "first" and code 2 with "second"; a line that mixes the two entries
        // fails here or in the regex above.
        EXPECT_EQ(m[1] == "1", m[2] == "first") << line;
        ++count;
    }
    // 2 times 300 gives 600 lines.
    EXPECT_EQ(count, 2 * entries);
}

TEST(LoggerInstance, OneProcessWideLoggerUntilItIsDeleted)
{
    testing::internal::CaptureStdout();
    Logger* first = Logger::instance();
    // Once a logger exists, later arguments are ignored: another path and flags 7 still return the
    // same pointer, and no file is opened.
    EXPECT_EQ(Logger::instance("/nonexistent/ignored.log", 7), first);
    // Deleting the instance clears the process-wide pointer, so the next call builds a new logger
    // instead of returning a dangling one.
    delete first;
    Logger* second = Logger::instance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(Logger::instance(), second);
    delete second;
    testing::internal::GetCapturedStdout();
}

TEST(LoggerInstance, LoggingWithoutALoggerDoesNothing)
{
    // A null logger is accepted: the call returns true and writes nothing.
    EXPECT_TRUE(Logger::log(nullptr, Logger::Error, 0, "nobody listens %d", 1));
}

} // namespace
