// Debug trace settings from an INI file section or the environment, and trace
// commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TempDir.h"
#include "qvlib/qvstd/tdebug.h"

namespace {

// The environment variables these tests depend on; SetUp and TearDown unset all of them so no case
// sees another case's values.
const char* const kVariables[] = {"TRACING",          "TRACING-LEVEL",     "TRACING-MAXBUFFER", "TRACING-MAXLINES",
                                  "TRACING-MODULE-3", "TRACING-MODULE-03", "TRACING-FILE",      "TRACING-INF"};

class TdebugSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVariables)
            unsetenv(name);
    }
    void TearDown() override
    {
        for (const char* name : kVariables)
            unsetenv(name);
        // The trace state is reset after each test so the next one starts from the reset state.
        TDEBUG_reset();
    }
    // Reads the settings afresh from the INI file of this test (which may not exist).
    int read(const std::string& content, bool writeFile = true)
    {
        std::string path = dir.file("traceini");
        // When writeFile is false, any earlier file is removed so the read finds none.
        if (writeFile) {
            dir.write("traceini", content);
        } else {
            std::remove(path.c_str());
        }
        TDEBUG_initialize(path.c_str(), nullptr); // the first call of the process only
        // Reset, then name the file and program again, so every read starts alike; the section
        // read is named after the program file, here traceini.
        TDEBUG_reset();
        TDEBUG_setIniFile(path.c_str(), "/opt/app/bin/traceini.exe");
        return TDEBUG_readSettings();
    }
    TempDir dir;
};

// Must run before anything initialises tracing in this process.
TEST_F(TdebugSettings, CommandBeforeInitialisationAnswersTheStatus)
{
    char result[256];
    int16_t isTracing = 0;
    // Before initialisation the command returns 1 with the failure text in result and still sets
    // isTracing to 1.
    EXPECT_EQ(TDEBUG_command("TRACING=ON", &isTracing, result), 1);
    EXPECT_STREQ(result, "Tracing command [TRACING=ON] processed : [Tracing initialization failed]");
    EXPECT_EQ(isTracing, 1);
}

TEST_F(TdebugSettings, NoFileAndNoEnvironmentLeaveTracingOffWithTheDefaultLevel)
{
    // Reading with no file returns 0 and marks the state initialised, with mask 0x0FFF and 100
    // files as defaults.
    ASSERT_EQ(read("", false), 0);
    EXPECT_EQ(g_tdebugState.tracingOn, 0);
    EXPECT_EQ(g_tdebugState.levelMask, 0x0FFFu);
    EXPECT_EQ(g_tdebugState.initialised, 1);
    EXPECT_EQ(g_tdebugState.maxFiles, 100);
}

TEST_F(TdebugSettings, IniValues)
{
    struct Case {
        const char* lines;
        uint32_t mask;
        int32_t maxFiles, maxLines;
    } cases[] = {
        {"TRACING-LEVEL=YNY\n", 0x0005, 100, 500000},
        {"TRACING-LEVEL=OFF\nTRACING-INF=YN\n", 0x0001, 100, 500000},
        {"TRACING-LEVEL = UTL ; all\n", 0xFFFF, 100, 500000},
        {"tracing-level=dtl\n", 0x00FF, 100, 500000},
        {"TRACING-LEVEL=NNN\n", 0x0FFF, 100, 500000},
        {"TRACING-DTL=ON\n", 0x00F0, 100, 500000},
        {"TRACING-MAXFILES=1\n", 0x0FFF, 100, 500000},
        {"TRACING-MAXFILES=101\n", 0x0FFF, 100, 500000},
        {"TRACING-MAXFILES=7\nTRACING-MAXLINES=10\n", 0x0FFF, 7, 1000},
        {"TRACING-MAXLINES=99999999\n", 0x0FFF, 100, 5000000},
        {"TRACING-MAXLINES=12x\n", 0x0FFF, 100, 500000},
        {"; comment\n\nTRACING-STR=ON\n[other]\nTRACING-LEVEL=UTL\n", 0x0FFF, 100, 500000},
    };
    // Each row reads a fresh [traceini] file. Keywords ignore case and blanks around =, text after
    // ; is dropped, MAXFILES 1 or 101 keeps 100 while 7 is taken, MAXLINES 10 gives 1000 and a
    // huge value is capped at 5000000, a value with trailing letters is ignored, and keys after
    // another section header have no effect.
    for (const Case& c : cases) {
        ASSERT_EQ(read(std::string("[traceini]\n") + c.lines), 0) << c.lines;
        EXPECT_EQ(g_tdebugState.levelMask, c.mask) << c.lines;
        EXPECT_EQ(g_tdebugState.maxFiles, c.maxFiles) << c.lines;
        EXPECT_EQ(g_tdebugState.maxLines, c.maxLines) << c.lines;
        EXPECT_EQ(g_tdebugState.tracingOn, 0);
    }
    // MAXBUFFER=OFF clears truncation and LOG sets log mode with a zero mask; logMode is cleared
    // by hand afterwards.
    ASSERT_EQ(read("[traceini]\nTRACING-MAXBUFFER=OFF\nTRACING-LEVEL=LOG\n"), 0);
    EXPECT_EQ(g_tdebugState.truncateData, 0);
    EXPECT_EQ(g_tdebugState.levelMask, 0u);
    EXPECT_EQ(g_tdebugState.logMode, 1);
    g_tdebugState.logMode = 0;
}

TEST_F(TdebugSettings, KeywordWithNothingAfterItsEqualsSignFailsTheRead)
{
    // An empty value after = makes the read return 1 and leaves the state uninitialised.
    EXPECT_EQ(read("[traceini]\nTRACING-LEVEL=\n"), 1);
    EXPECT_EQ(g_tdebugState.initialised, 0);
}

TEST_F(TdebugSettings, ModulesByShortAndTwoDigitNames)
{
    // Module names are stored lowercased, in the order read.
    ASSERT_EQ(read("[traceini]\nTRACING-MODULE-03=NumCnv\nTRACING-MODULE-12=Other\n"), 0);
    ASSERT_EQ(g_tdebugState.moduleCount, 2);
    EXPECT_STREQ(g_tdebugState.modules[0], "numcnv");
    EXPECT_STREQ(g_tdebugState.modules[1], "other");

    // With no file, the one-digit spelling from the environment is also taken.
    setenv("TRACING-MODULE-3", "Env", 1);
    ASSERT_EQ(read("", false), 0);
    ASSERT_EQ(g_tdebugState.moduleCount, 1);
    EXPECT_STREQ(g_tdebugState.modules[0], "env");
}

TEST_F(TdebugSettings, EnvironmentWhenTheSectionIsMissing)
{
    // The file holds only another section, so the environment supplies MAXBUFFER and LEVEL;
    // truncateData is cleared first to show that a MAXBUFFER number sets it again.
    setenv("TRACING-MAXBUFFER", "5000", 1);
    setenv("TRACING-LEVEL", "INF", 1);
    g_tdebugState.truncateData = 0;
    ASSERT_EQ(read("[elsewhere]\nTRACING-LEVEL=UTL\n"), 0);
    EXPECT_EQ(g_tdebugState.maxBuffer, 5000);
    EXPECT_EQ(g_tdebugState.truncateData, 1);
    EXPECT_EQ(g_tdebugState.levelMask, 0x000Fu);
}

TEST_F(TdebugSettings, CommandsAfterInitialisation)
{
    ASSERT_EQ(read("", false), 0);
    char result[256];
    struct Case {
        const char* command;
        int status;
        const char* result;
    } cases[] = {
        {"tracing-level=YNY", 0, "Tracing command [tracing-level=YNY] successfully completed"},
        {"TRACING-LEVEL=YNX", 1, "Invalid tracing command [TRACING-LEVEL=YNX] received"},
        {"TRACING-SYS=ON", 0, "Tracing command [TRACING-SYS=ON] successfully completed"},
        {"TRACING=OFF", 1, "Tracing command [TRACING=OFF] failed : Tracing is already off"},
        {"TRACING=SWITCH", 1, "Tracing command [TRACING=SWITCH] failed : Tracing is off"},
        {"TRACING-STR=ON", 0, "Tracing command [TRACING-STR=ON] successfully completed"},
        {"FOO", 1, "Unknown tracing command [FOO] received"},
    };
    // Commands act on the live state in order, so the checks after the loop see the combined
    // effect of the level and STR commands.
    for (const Case& c : cases) {
        EXPECT_EQ(TDEBUG_command(c.command, nullptr, result), c.status) << c.command;
        EXPECT_STREQ(result, c.result);
    }
    EXPECT_EQ(g_tdebugState.levelMask, 0x0FFDu);
    EXPECT_EQ(g_tdebugState.structuresOn, 1);
}

TEST_F(TdebugSettings, SectionNameFromAProgramPath)
{
    dir.write("prog.ini", "[myprog]\nTRACING-LEVEL=INF\n");
    // Initialising with a path that does not exist and then resetting leaves the settings to the
    // file named next.
    TDEBUG_initialize(dir.file("none").c_str(), nullptr);
    TDEBUG_reset();
    // The section name comes from the program path without directory or extension, so [myprog] is
    // read.
    TDEBUG_setIniFile(dir.file("prog.ini").c_str(), "C:\\tools\\myprog.exe");
    ASSERT_EQ(TDEBUG_readSettings(), 0);
    EXPECT_EQ(g_tdebugState.levelMask, 0x000Fu);
}

} // namespace
