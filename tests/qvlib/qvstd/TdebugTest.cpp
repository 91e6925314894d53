/*
 * Exercises the trace writer: gating on the active flag and the module filter, line formats whose
 * source position is cut to a lowercased file stem, data dumps in character or hex form with
 * length checks, rotation across numbered files by line count, and the assertion path. Most tests
 * use TraceFixture, whose file(n) reads trace file n and whose body() gives the part of a line
 * that is compared. Assertion tests run through runInChild, because a second assertion ends the
 * process, and set QVSERRLOG so the raised message goes to a temporary log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ChildRun.h"
#include "TempDir.h"
#include "TraceFixture.h"
#include "qvlib/qvstd/tdebug.h"

TEST(Tdebug, NothingIsWrittenWhileTracingIsOff)
{
    // After reset nothing is active, so every write returns without opening a file and the stream
    // stays null.
    TDEBUG_reset();
    EXPECT_FALSE(TDEBUG_isActive());
    EXPECT_FALSE(TDEBUG_on(0xFFFF));
    TDEBUG_writeLine("x");
    TDEBUG_traceString(__FILE__, __LINE__, "x");
    TDEBUG_traceData(__FILE__, __LINE__, "x", 0, "abc", 3);
    EXPECT_EQ(g_tdebugFile.stream, nullptr);
}

TEST_F(TraceFixture, StringsAndNumbersCarryTheSourcePosition)
{
    TDEBUG_traceString("/src/qvlib/qvstd/StrUtl.cpp", 42, "entry");
    TDEBUG_traceString(nullptr, 7, "no file");
    // An empty text writes no line, so eight calls produce seven lines.
    TDEBUG_traceString("x.cpp", 1, "");
    TDEBUG_traceNumber("a/b\\memutl.cpp", 9, "bytes allocated", -5);
    // An empty label leaves only the number after the position.
    TDEBUG_traceNumber("memutl.cpp", 9, "", 12);
    TDEBUG_traceIdString("m.cpp", 3, 17, "hello");
    TDEBUG_traceIdNumber("m.cpp", 3, 18, "", 4);
    TDEBUG_writeNumber("count", 99);
    auto l = file(0);
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(body(l[0]), "[strutl:42] entry");
    EXPECT_EQ(body(l[1]), "[7] no file");
    EXPECT_EQ(body(l[2]), "[memutl:9] bytes allocated = -5");
    EXPECT_EQ(body(l[3]), "[memutl:9] 12");
    EXPECT_EQ(body(l[4]), "[m:3] [17] hello");
    EXPECT_EQ(body(l[5]), "[m:3] [18] = 4");
    EXPECT_EQ(body(l[6]), "count 99");
    EXPECT_EQ(l[0][2], '/');
}

TEST_F(TraceFixture, ModuleFilter)
{
    std::strcpy(g_tdebugState.modules[0], "memutl");
    // With only memutl listed, strutl's line is dropped; adding strutl lets the next one through,
    // and writeLine is never filtered.
    g_tdebugState.moduleCount = 1;
    TDEBUG_traceString("/x/strutl.cpp", 1, "hidden");
    std::strcpy(g_tdebugState.modules[1], "strutl");
    g_tdebugState.moduleCount = 2;
    TDEBUG_traceString("/y/strutl.cpp", 2, "shown");
    TDEBUG_writeLine("no filter here");
    auto l = file(0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(body(l[0]), "[strutl:2] shown");
}

TEST_F(TraceFixture, DataDumps)
{
    const unsigned char bytes[] = {0x41, 0x00, 0x5E, 0xFF};
    // Mode 1 gives A, then ^ for the zero byte, then the caret itself and 0xFF as braced hex; mode
    // 0 gives spaced hex pairs; mode 2 stops at the terminator, so length 99 over abc reports
    // len:3.
    TDEBUG_traceData("t.cpp", 1, "chars", 1, bytes, 4);
    TDEBUG_traceData("t.cpp", 2, "hex", 0, bytes, 4);
    TDEBUG_traceData("t.cpp", 3, "text", 2, "abc", 99);
    TDEBUG_traceData("t.cpp", 4, "empty", 1, bytes, 0);
    TDEBUG_traceData("t.cpp", 5, nullptr, 1, bytes, 0);
    // A negative length, an oversized length and a bad or null pointer are each reported on the
    // line instead of dumped.
    TDEBUG_traceData("t.cpp", 6, "neg", 1, bytes, -1);
    TDEBUG_traceData("t.cpp", 7, "big", 1, bytes, 3000000000LL);
    TDEBUG_traceData("t.cpp", 8, "bad", 1, reinterpret_cast<void*>(0xCDCDCDCD), 4);
    TDEBUG_traceData("t.cpp", 9, "null", 1, nullptr, 4);
    TDEBUG_traceData("t.cpp", 10, nullptr, 1, "xy", 2);
    auto l = file(0);
    ASSERT_EQ(l.size(), 9u); // null text with length 0 writes nothing
    EXPECT_EQ(body(l[0]), "[t:1] chars (len:4) = <A^{5E}{FF}>");
    EXPECT_EQ(body(l[1]), "[t:2] hex (len:4) = <41 00 5E FF>");
    EXPECT_EQ(body(l[2]), "[t:3] text (len:3) = <abc>");
    EXPECT_EQ(body(l[3]), "[t:4] empty (len:0) = <>");
    EXPECT_EQ(body(l[4]), "[t:6] neg <Length with minus value given>");
    EXPECT_EQ(body(l[5]), "[t:7] big <Length greater than LONG_MAX given>");
    EXPECT_EQ(body(l[6]), "[t:8] bad <Invalid pointer passed as buffer address>");
    EXPECT_EQ(body(l[7]), "[t:9] null <Null pointer passed as buffer address>");
    EXPECT_EQ(body(l[8]), "[t:10] (len:2) = <xy>");
}

TEST_F(TraceFixture, LongDumpsContinueAndTruncate)
{
    std::string data(300, 'a');
    // 300 bytes are cut to the 200 of maxBuffer and split over continuation lines of at most 134
    // characters: 134 then 66.
    g_tdebugState.maxBuffer = 200;
    TDEBUG_traceData("t.cpp", 1, "long", 1, data.data(), 300);
    auto l = file(0);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(body(l[0]), "[t:1] long (len:300)(truncated to 200) =");
    EXPECT_EQ(l[1], " <" + std::string(134, 'a') + ">");
    EXPECT_EQ(l[2], " <" + std::string(66, 'a') + ">");
}

TEST_F(TraceFixture, WriteDataFollowsTheHexModeFlag)
{
    TDEBUG_writeData("label", "A^", 2);
    // writeData takes no mode argument and follows the global hex flag set here.
    TDEBUG_setHexMode(1);
    TDEBUG_writeData("label", "A^", 2);
    auto l = file(0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(body(l[0]), "label <A{5E}>");
    EXPECT_EQ(body(l[1]), "label <41 5E>");
}

TEST_F(TraceFixture, HexAndCharacterBlock)
{
    std::string data = "0123456789abcdefghijklmnopqrstuvwxyz"; // 36 bytes
    data[1] = '\x01';
    // 36 bytes give two block lines of 30 and 6 characters; the hex part is padded to 75 columns
    // before " | " and the text, where the 0x01 byte shows as ^.
    TDEBUG_writeDump("blk", data.data(), static_cast<int64_t>(data.size()));
    // A null label is written as dump buffer, and length 0 still produces one line.
    TDEBUG_writeDump(nullptr, data.data(), 0);
    auto l = file(0);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], "blk (len:36) =");
    EXPECT_EQ(l[1].size(), 75u + 3 + 30);
    EXPECT_EQ(l[1].substr(0, 11), " 3001 3233 ");
    EXPECT_EQ(l[1].substr(75), " | 0^23456789abcdefghijklmnopqrst");
    EXPECT_EQ(l[2].substr(75), " | uvwxyz");
    EXPECT_EQ(l[3], "dump buffer (len:0) = <>");
}

TEST_F(TraceFixture, RotationAfterMaximumLines)
{
    g_tdebugState.maxLines = 2;
    g_tdebugState.maxFiles = 3;
    for (int i = 0; i < 7; ++i)
        TDEBUG_writeLine(("line " + std::to_string(i)).c_str());
    // 0,1 -> trc00; 2,3 -> trc01; 4,5 -> trc02; 6 -> trc00 again, started empty.
    auto f0 = file(0), f1 = file(1), f2 = file(2);
    ASSERT_EQ(f0.size(), 1u);
    EXPECT_EQ(body(f0[0]), "line 6");
    ASSERT_EQ(f1.size(), 2u);
    EXPECT_EQ(body(f1[1]), "line 3");
    ASSERT_EQ(f2.size(), 2u);
    EXPECT_EQ(g_tdebugFile.index, 0);
}

TEST_F(TraceFixture, ContinuesTheNewestFile)
{
    TDEBUG_reset();
    // The expected count of 10 for 800 bytes without a single newline shows the line count is not
    // found by counting newlines.
    tmp.write("trc03", std::string(800, 'x'));
    sleep(0);
    TDEBUG_buildFileNames(base.c_str());
    TDEBUG_selectCurrentFile();
    EXPECT_EQ(g_tdebugFile.index, 3);
    EXPECT_EQ(g_tdebugFile.lines, 10);
}

TEST_F(TraceFixture, LogModeLinesHaveNoTimestamp)
{
    // Log mode writes the text bare, so the raw line is compared without body().
    g_tdebugState.logMode = 1;
    TDEBUG_writeLine("plain");
    auto l = file(0);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], "plain");
}

TEST(TdebugAssert, FirstAssertionReportsAndReturns)
{
    TempDir tmp;
    std::string log = tmp.file("err.log");
    // The lambda runs in a child process whose exit status, stdout and stderr come back in the
    // result, keeping the assertion state out of this process.
    ChildResult r = runInChild([&] {
        setenv("QVSERRLOG", log.c_str(), 1);
        TDEBUG_assert("psCommand != NULL", "/Src/QvStd/TDebug.CPP", 321);
        std::printf("returned\n");
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    // The reported path is lowercased, with its directories kept.
    const std::string text = "Assertion <psCommand != NULL> failed at line 321 in /src/qvstd/tdebug.cpp";
    // The report goes to stderr and to stdout, and the call returns, so returned is the last
    // output line.
    EXPECT_EQ(lines(r.errors).at(0), text);
    auto out = lines(r.output);
    EXPECT_NE(std::find(out.begin(), out.end(), text), out.end());
    EXPECT_EQ(out.back(), "returned");
    // Raised as message 1239 with the text.
    std::ifstream in(log);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("1239"), std::string::npos) << logged;
    EXPECT_NE(logged.find(text), std::string::npos) << logged;
}

TEST(TdebugAssert, SecondAssertionEndsTheProcess)
{
    TempDir tmp;
    std::string log = tmp.file("err.log");
    ChildResult r = runInChild([&] {
        setenv("QVSERRLOG", log.c_str(), 1);
        TDEBUG_assert("first", "a.cpp", 1);
        TDEBUG_assert("second", "a.cpp", 2);
        std::printf("not reached\n");
        return 0;
    });
    // The second call exits with status 1 after the recursion message and never reports its own
    // text.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("Recursive assert in progress... Help!"), std::string::npos) << r.errors;
    EXPECT_EQ(r.output.find("not reached"), std::string::npos);
    EXPECT_EQ(r.errors.find("second"), std::string::npos);
}

TEST(TdebugAssert, WrittenToTheTraceWhenActive)
{
    TempDir tmp;
    std::string base = tmp.file("trc");
    ChildResult r = runInChild([&] {
        setenv("QVSERRLOG", tmp.file("err.log").c_str(), 1);
        TDEBUG_reset();
        TDEBUG_buildFileNames(base.c_str());
        // A full level mask and TDEBUG_start make tracing active in the child, so the assertion is
        // written to trc00.
        g_tdebugState.levelMask = 0xFFFF;
        TDEBUG_start(1);
        TDEBUG_assert("x > 0", "f.cpp", 5);
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    // The two report lines come first; raising the message may trace more.
    auto l = lines(tmp.read("trc00"));
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(body(l[0]), "Assertion <x > 0> failed at line 5 in f.cpp");
    EXPECT_EQ(body(l[1]), "Program Abended");
}

TEST(Tdebug, SmallHelpers)
{
    EXPECT_EQ(TDEBUG_strLength(nullptr), 0u);
    EXPECT_EQ(TDEBUG_strLength("abc"), 3u);
    char t[] = "MiX";
    EXPECT_STREQ(TDEBUG_lower(t), "mix");
    EXPECT_STREQ(TDEBUG_upper(t), "MIX");
    struct tm g;
    // 86400 + 3661 seconds is one day, one hour, one minute and one second after the epoch: day of
    // month 2, hour 1.
    ASSERT_NE(qvGmTime(86400 + 3661, &g), nullptr);
    EXPECT_EQ(g.tm_mday, 2);
    EXPECT_EQ(g.tm_hour, 1);
    struct tm l;
    // Converting to local time and back with qvMkTime gives the same second count.
    qvLocalTime(1000000, &l);
    EXPECT_EQ(qvMkTime(&l), 1000000);
}
