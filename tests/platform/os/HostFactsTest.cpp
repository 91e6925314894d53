// Host description and /proc figures: the pure parsers as tables, and the
// readers against the running machine.
#include <gtest/gtest.h>

#include "platform/os/HostDescription.h"
#include "platform/os/ProcFigures.h"
#include "platform/os/ProgramFile.h"

TEST(HostDescriptionTest, ReleaseNumbersAreTheLeadingNumbers)
{
    struct Case {
        const char* release;
        unsigned major, minor, patch;
        int count;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0, 3},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153, 3},
        {"5.10", 5, 10, 0, 2},
        {"4", 4, 0, 0, 1},
        {"6.8-rc3", 6, 8, 0, 2},
        {"6.", 6, 0, 0, 1},
        {"", 0, 0, 0, 0},
        {"generic", 0, 0, 0, 0},
    };
    // Up to three leading dot-separated numbers are read, and count says how many were found. For
    // example, 6.8-rc3 stops at the dash, giving 6 and 8 with count 2 and patch 0; in 6. the
    // trailing dot adds nothing, so count is 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        const ReleaseNumbers numbers = parseReleaseNumbers(c.release);
        EXPECT_EQ(c.major, numbers.major);
        EXPECT_EQ(c.minor, numbers.minor);
        EXPECT_EQ(c.patch, numbers.patch);
        EXPECT_EQ(c.count, numbers.count);
    }
}

TEST(HostDescriptionTest, RunningSystemDescribesItself)
{
    const HostDescription host = describeHost();
    ASSERT_TRUE(host.known);
    EXPECT_EQ("Linux", host.systemName);
    EXPECT_FALSE(host.machine.empty());
    // The running kernel's release has at least a major and a minor number.
    EXPECT_GE(parseReleaseNumbers(host.release).count, 2);
}

TEST(ProcFiguresTest, FigureOfTheNamedLineOnly)
{
    // Lines are separated by any mix of spaces or a tab after the colon, and the last line has no
    // line break, so the parser must handle both.
    const std::string text = "MemTotal:       16314436 kB\n"
                             "MemFree:          812344 kB\n"
                             "MemAvailable:    9876543 kB\n"
                             "SwapFree:\t0 kB\n"
                             "VmSize:\n"
                             "Broken: none kB\n"
                             "Last: 42 kB";
    struct Case {
        const char* name;
        bool found;
        uint64_t kilobytes;
    } cases[] = {
        {"MemTotal", true, 16314436},
        {"MemFree", true, 812344},
        {"MemAvailable", true, 9876543},
        {"SwapFree", true, 0},
        {"Last", true, 42}, // the last line needs no line break
        {"Mem", false, 0}, // a prefix of a name is not the name
        {"VmSize", false, 0}, // no value
        {"Broken", false, 0}, // not a number
        {"Absent", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at 7, so a miss is seen to leave the output untouched, while a hit
        // overwrites it, even with 0 as for SwapFree.
        uint64_t kilobytes = 7;
        EXPECT_EQ(c.found, findKilobyteFigure(text, c.name, &kilobytes));
        EXPECT_EQ(c.found ? c.kilobytes : 7u, kilobytes);
    }
}

// These read the running machine's /proc files, so only that the figures are found and nonzero is
// checked.
TEST(ProcFiguresTest, MachineAndProcessFiguresAreRead)
{
    uint64_t total = 0, size = 0;
    EXPECT_TRUE(readSystemMemoryFigure("MemTotal", &total));
    EXPECT_GT(total, 0u);
    EXPECT_TRUE(readProcessStatusFigure("VmSize", &size));
    EXPECT_GT(size, 0u);
    // An absent name is reported as not found rather than as a zero figure.
    EXPECT_FALSE(readProcessStatusFigure("NoSuchFigure", &size));
}

TEST(ProgramFileTest, DirectoryIsThePathUpToItsLastSeparator)
{
    const std::string path = programFilePath();
    ASSERT_FALSE(path.empty());
    const std::string directory = programDirectory();
    ASSERT_FALSE(directory.empty());
    // The directory is everything before the last slash of the program path, with no trailing
    // slash kept.
    EXPECT_EQ(path.substr(0, path.rfind('/')), directory);
    EXPECT_NE('/', directory.back());
}
