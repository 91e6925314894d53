// Output locations under the data directory and the output directories.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ConfigTestSupport.h"
#include "app/korvessa2_0/core/config/Hierarchy.h"

namespace {

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the process-wide configuration with the given data directory.
class WithDataDirectory : public ::testing::Test {
protected:
    // Sets up the process-wide ServerConfig through instance() from a one-line file that names the
    // data directory, under the 2 GB memory figure. ASSERT_TRUE here returns only from this
    // helper, so a failed read is reported but the test body still runs.
    void useDataDirectory(const std::string& data)
    {
        MemoryOverride mem(TWO_GB);
        std::string file = dir_.write("korvessa.cfg", "server.korvessa_data " + data + "\n");
        ServerConfig* cfg = ServerConfig::instance("", file);
        ASSERT_TRUE(cfg->readFile()) << cfg->getErrorText();
    }
    void TearDown() override { delete ServerConfig::getInstance(); }

    TempDir dir_;
};

// Slash, backslash, '*', '$', '<', '>', '|', '!' and control characters become '_', while ':',
// '?', quotes, dots and UTF-8 bytes stay. A name made of only one or two dots is turned into
// underscores, but three dots are kept.
TEST(HierarchyNames, FileSafe)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"my job/x*y", "my_job_x_y"},
        {"a:b?c", "a:b?c"},
        {"v1.2", "v1.2"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"../etc", ".._etc"},
        {"a\\b$c<d>e|f!g", "a_b_c_d_e_f_g"},
        {"tab\there\nnl\x7f", "tab_here_nl_"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"\"q\"", "\"q\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, Hierarchy::makeFileSafe(c.in)) << c.in;
}

TEST_F(WithDataDirectory, LocationsAndNames)
{
    useDataDirectory("/d/data");
    // Only the first RunID field shows in the path, as eight zero-padded digits, so 12 becomes
    // 00000012.
    Hierarchy h("oos", "my job/x*y", RunID(12, 1, 2), "G1", "f", "tmp", 42);
    EXPECT_EQ("/d/data/oos/my_job_x_y/00000012/G1", h.getDirectory());
    EXPECT_EQ("/d/data/oos/my_job_x_y/00000012/G1/f.tmp", h.getFilePath());

    Hierarchy noRun("rpt", "J1", RunID(0, 0, 0), "", "r", "", 0);
    EXPECT_EQ("/d/data/rpt/J1/", noRun.getDirectory());
    // An empty third level leaves a trailing slash, so joining the file name adds a second one.
    EXPECT_EQ("/d/data/rpt/J1//r", noRun.getFilePath());
    noRun.setRunId(RunID(7, 0, 0));
    EXPECT_EQ("/d/data/rpt/J1/00000007", noRun.getDirectory());
    // A zero run id leaves the run level that was set before in place.
    noRun.setRunId(RunID(0, 0, 0));
    EXPECT_EQ("/d/data/rpt/J1/00000007", noRun.getDirectory());
    noRun.setLevel3("..");
    noRun.setFileName("../../x");
    noRun.setExtension("oosxml");
    EXPECT_EQ("/d/data/rpt/J1/00000007/__/.._.._x.oosxml", noRun.getFilePath());

    // With no first level the directory is just the data directory and the file path is empty,
    // whatever the other levels hold.
    Hierarchy dataOnly("", "ignored", RunID(3, 0, 0), "ignored", "", "", 0);
    EXPECT_EQ("/d/data", dataOnly.getDirectory());
    EXPECT_EQ("", dataOnly.getFilePath());

    Hierarchy dots("oos", "..", RunID(1, 0, 0), ".", "..", "", 0);
    EXPECT_EQ("/d/data/oos/__/00000001/_/__", dots.getFilePath());
}

TEST_F(WithDataDirectory, LongFileNamesAreCut)
{
    useDataDirectory("/d/data"); // seven characters, as the directory below has 26
    struct {
        size_t length;
        int32_t number;
        std::string expected; // "" for the name unchanged
    } cases[] = {
        {250, 42, std::string(219, 'n') + "00042"},
        {225, 42, std::string(219, 'n') + "00042"},
        {224, 42, ""},
        {250, 123456, std::string(219, 'n') + "123456"},
    };
    // The full path is the 26-character directory, a slash, the name and '.tmp', so a
    // 255-character path leaves 224 characters for the name. A name of 225 or more is cut to 219
    // characters and the number is appended at least five digits wide. The six digits of 123456
    // still follow 219 characters of name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'n');
        Hierarchy h("oos", "J1", RunID(12, 0, 0), "G1", name, "tmp", c.number);
        ASSERT_EQ(26u, h.getDirectory().size());
        EXPECT_EQ(c.expected.empty() ? name : c.expected, h.getFileName());
    }
    // Too little room for the number: the name is left alone.
    std::string deep(231, 'd'); // directory of 252 characters: room 2
    Hierarchy tight("oos", deep, RunID(1, 0, 0), "", std::string(30, 'n'), "", 5);
    EXPECT_EQ(std::string(30, 'n'), tight.getFileName());
}

TEST_F(WithDataDirectory, RunLevelIsASigned32BitNumber)
{
    useDataDirectory("/d/data");
    EXPECT_EQ("/d/data/oos/J/2147483647",
              Hierarchy("oos", "J", RunID(2147483647u, 0, 0), "", "", "", 0).getDirectory());
    // 4294967295 reads as -1 in a signed 32-bit field and is written with its sign before eight
    // digits.
    EXPECT_EQ("/d/data/oos/J/-00000001", Hierarchy("oos", "J", RunID(4294967295u, 0, 0), "", "", "", 0).getDirectory());
}

TEST_F(WithDataDirectory, CreateDirectories)
{
    std::string data = dir_.file("data");
    useDataDirectory(data);
    Hierarchy h("oos", "J1", RunID(12, 0, 0), "G1", "f", "tmp", 0);
    ASSERT_TRUE(h.createDirectories()) << h.getLastError();
    EXPECT_TRUE(isDirectory(data + "/oos/J1/00000012/G1"));
    EXPECT_TRUE(h.createDirectories()); // present already

    // An empty second level stops creation there: data/rpt is made, but the run level below it is
    // not.
    Hierarchy stops("rpt", "", RunID(5, 0, 0), "G", "", "", 0);
    ASSERT_TRUE(stops.createDirectories());
    EXPECT_TRUE(isDirectory(data + "/rpt"));
    EXPECT_FALSE(isDirectory(data + "/rpt/00000005"));

    // A file where a level should be counts as present; below it creation fails.
    dir_.write("data/oos/file", "x");
    Hierarchy underFile("oos", "file", RunID(1, 0, 0), "", "", "", 0);
    EXPECT_FALSE(underFile.createDirectories());
    EXPECT_EQ("Not a directory", underFile.getLastError());
}

TEST_F(WithDataDirectory, CreateDirectoriesNeedsTheDataDirectorysParent)
{
    // Only the data directory itself is created, not its missing parent, and the system's error
    // text is kept.
    useDataDirectory(dir_.file("missing/data"));
    Hierarchy h("oos", "J", RunID(1, 0, 0), "", "", "", 0);
    EXPECT_FALSE(h.createDirectories());
    EXPECT_EQ("No such file or directory", h.getLastError());
}

TEST_F(WithDataDirectory, OutputDirectories)
{
    std::string data = dir_.file("data");
    useDataDirectory(data);
    // The data directory and its oos, rpt and oosxml subdirectories must all exist afterwards.
    ASSERT_TRUE(ServerConfig::getInstance()->createOutputDirectories());
    for (const char* sub : {"", "/oos", "/rpt", "/oosxml"})
        EXPECT_TRUE(isDirectory(data + sub)) << sub;
}

TEST_F(WithDataDirectory, OutputDirectoriesFailure)
{
    std::string data = dir_.file("missing/data");
    useDataDirectory(data);
    size_t mark = logMark();
    // The failure is logged as one line naming the key, the path and the system error text.
    EXPECT_FALSE(ServerConfig::getInstance()->createOutputDirectories());
    std::vector<std::string> expected = {"server.korvessa_data '" + data +
                                         "' does not exist or is not a directory. Error (No such file or directory)"};
    EXPECT_EQ(expected, logTextsSince(mark));
}

TEST(HierarchyConfig, UndefinedDataDirectory)
{
    MemoryOverride mem(TWO_GB);
    // This config is never read, so no data directory is set and exactly one error line is
    // expected.
    ServerConfig cfg("", "");
    size_t mark = logMark();
    EXPECT_FALSE(cfg.createOutputDirectories());
    EXPECT_EQ(std::vector<std::string>{"server.korvessa_data is not defined"}, logTextsSince(mark));
}

} // namespace
