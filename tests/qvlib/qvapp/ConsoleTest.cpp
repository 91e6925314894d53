// The console writer, its printf front end, timestamped lines and the
// version texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <regex>
#include <string>

#include "qvlib/qvapp/console.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvstd/tdebug.h"

namespace {

TEST(Console, PrintfGrowsItsBufferAtTheBoundary)
{
    // Lengths on both sides of 256 and one far above check that output is complete and that the
    // return equals the text length.
    for (size_t length : {size_t(253), size_t(254), size_t(255), size_t(256), size_t(5000)}) {
        std::string text(length, 'c');
        testing::internal::CaptureStdout();
        int n = qvConsolePrintf("%s", text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), text) << length;
        EXPECT_EQ(n, static_cast<int>(length));
    }
}

TEST(Console, TimestampedMessage)
{
    testing::internal::CaptureStdout();
    // The expected output shows the first call printing nothing and a text ending in newline
    // printed as is. A text with an inner newline becomes one line prefixed by date, time, QVS
    // ERROR and the code, with the newline turned into a blank and a period added.
    qvPrintTimestampedMessage(320, "never", 2);
    qvPrintTimestampedMessage(0, "alone\n", 2);
    qvPrintTimestampedMessage(55, "two\nlines", 3);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(
        out, std::regex("alone\n\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  QVS ERROR    55  two lines\\.\n")))
        << out;
}

TEST(Console, VersionNumbersAndRecord)
{
    uint16_t major = 0, minor = 0, revision = 0, build = 0, buildNumber = 0;
    char text[64];
    qvGetVersionNumbers(&major, &minor, &revision, &build, &buildNumber, text, sizeof(text));
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(revision, 0);
    EXPECT_EQ(build, 19);
    EXPECT_EQ(buildNumber, 3);
    EXPECT_STREQ(text, "Version 10.4.0.19 Build 003");
    char record[12];
    // Twelve bytes hold eleven characters and a terminator, so the version text is cut to Version
    // 10.
    qvGetVersionRecord(record, sizeof(record));
    EXPECT_STREQ(record, "Version 10.");
}

TEST(Console, OperatingSystemTextsSayLinux)
{
    char edition[128], majorMinor[32], name[64], arch[64];
    qvGetOSVersionText(edition, sizeof(edition), majorMinor, sizeof(majorMinor), name, sizeof(name), arch,
                       sizeof(arch));
    EXPECT_STREQ(name, "Linux");
    EXPECT_TRUE(std::regex_match(std::string(majorMinor), std::regex("\\d+\\.\\d+"))) << majorMinor;
    EXPECT_NE(std::string(arch), "");
}

TEST(Console, VersionOptionNeedsExactlyOneArgument)
{
    char program[] = "korvessa", v[] = "-v", extra[] = "x";
    char* two[] = {program, v, extra, nullptr};
    qvHandleVersionOption(3, two); // ignored: the program goes on
    char* one[] = {program, v, nullptr};
    // With -v as the only argument the process must exit with status 0; EXPECT_EXIT runs the call
    // in a child.
    EXPECT_EXIT(qvHandleVersionOption(2, one), ::testing::ExitedWithCode(0), "");
}

TEST(Console, CentredBannerLines)
{
    testing::internal::CaptureStdout();
    // Expected output shows abc after three blanks for width 9, and a text longer than its width
    // still printed whole after one blank.
    qvPrintCentred("abc", 9);
    qvPrintCentred("too long for it", 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   abc\n too long for it\n");
}

TEST(Console, SaveOSErrorCodeKeepsErrno)
{
    // errno is set before the call and checked after, so recording the code in the error context
    // must leave errno unchanged.
    errno = EPIPE;
    qvSaveOSErrorCode();
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(CErrorContext::GetErrorContext()->FindItem(ErrOSErrorCode)->GetUInt32(), static_cast<uint32_t>(EPIPE));
}

TEST(Console, LinesReachTheTraceInLogMode)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The trace is written inside a death-test child so the TDEBUG state changes stay out of other
    // tests; the parent then reads base plus 00, looks for the [rpt] line and removes the file.
    const std::string base = "qvapp_console_trc";
    EXPECT_EXIT(
        {
            TDEBUG_reset();
            TDEBUG_buildFileNames(base.c_str());
            g_tdebugState.logMode = 1;
            TDEBUG_start(1);
            qvConsoleWrite("reported line\n");
            TDEBUG_closeFile();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(base + "00");
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("[rpt]reported line"), std::string::npos) << all.str();
    std::remove((base + "00").c_str());
}

} // namespace
