// Locating the installation root from -root, -c and korvessa.loc, and the
// path normalisation.

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <functional>

#include "ConfigTestSupport.h"

namespace {

// Runs the test body with the scratch directory as the current directory.
class InDirectory {
public:
    // Falls back to '/' when getcwd fails. A failed chdir is reported with EXPECT, so the test
    // goes on, and the destructor changes back to the saved directory.
    explicit InDirectory(const std::string& dir)
    {
        char buf[PATH_MAX];
        old_ = getcwd(buf, sizeof buf) ? buf : "/";
        EXPECT_EQ(0, chdir(dir.c_str()));
    }
    ~InDirectory() { EXPECT_EQ(0, chdir(old_.c_str())); }

private:
    std::string old_;
};

// The system text for ENOENT, which the expected error texts end with.
const char* const NOENT = "No such file or directory";

// An installation below dir/name with conf, logs and a configuration file.
std::string makeInstallation(const TempDir& dir, const std::string& name)
{
    // Writing the configuration file also makes shared/conf, since no makeDir comes before it,
    // while shared/logs needs its own call.
    dir.write(name + "/shared/conf/korvessa.cfg", "server.listen_port 4150\n");
    dir.makeDir(name + "/shared/logs");
    return dir.file(name);
}

// With -root given the -c file is ignored and the configuration comes from root/shared/conf. So
// the port is 4150, not 1, and the data directory defaults to root/data.
TEST(ServerConfigDirectories, RootOptionWinsOverDashC)
{
    TempDir dir;
    std::string root = makeInstallation(dir, "app");
    std::string other = dir.write("x.cfg", "server.listen_port 1\n");
    MemoryOverride mem(TWO_GB);
    ServerConfig cfg(root, other);
    ASSERT_TRUE(cfg.readFile()) << cfg.getErrorText();
    EXPECT_EQ(root + "/shared/conf/korvessa.cfg", cfg.getConfigFilePath());
    EXPECT_EQ(root + "/shared/conf", cfg.getConfDirectory());
    EXPECT_EQ(root + "/shared/logs", cfg.getLogsDirectory());
    EXPECT_EQ(root, cfg.getRootDirectory());
    EXPECT_EQ(root + "/data", cfg.getDataDirectory());
    EXPECT_EQ(4150, cfg.getListenPort());
}

// With only -c, the root, conf and logs directories are all '.', and the data directory is
// './data'.
TEST(ServerConfigDirectories, DashCAloneUsesTheCurrentDirectory)
{
    TempDir dir;
    std::string file = dir.write("x.cfg", "server.listen_port 1\n");
    MemoryOverride mem(TWO_GB);
    ServerConfig cfg("", file);
    ASSERT_TRUE(cfg.readFile());
    EXPECT_EQ(".", cfg.getRootDirectory());
    EXPECT_EQ(".", cfg.getConfDirectory());
    EXPECT_EQ(".", cfg.getLogsDirectory());
    EXPECT_EQ("./data", cfg.getDataDirectory());
}

// One way of finding the root with neither -root nor -c, run in a fresh current directory.
struct LocateCase {
    const char* name;
    // Builds the current directory's contents; returns nothing.
    std::function<void(const TempDir&)> setUp;
    bool ok;
    // Expected error text with "@" standing for the scratch directory.
    std::string error;
    std::string root; // expected root, "@" for the scratch directory
};

// Replaces every '@', searching again from the start after each replacement.
std::string expand(std::string text, const TempDir& dir)
{
    for (size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, dir.path());
    return text;
}

std::vector<LocateCase> locateCases()
{
    return {
        {"korvessa.cfg in the current directory wins over korvessa.loc",
         [](const TempDir& d) {
             d.write("korvessa.cfg", "server.listen_port 1\n");
             d.write("korvessa.loc", "nothing here\n");
         },
         true, "", "."},
        {"neither file", [](const TempDir&) {}, false,
         std::string(
             "Could not locate root directory.\n'korvessa.loc' does not exist or could not be opened. Error (") +
             NOENT + ")",
         ""},
        {"location file with comments and a longer key",
         [](const TempDir& d) {
             makeInstallation(d, "app");
             // 'pathx' is skipped as a different key, and the trailing '/' and carriage return are
             // dropped, giving the root @/app.
             d.write("korvessa.loc", "# root\npathx y\npath " + d.file("app") + "/\r\n");
         },
         true, "", "@/app"},
        {"location file with doubled and back slashes",
         [](const TempDir& d) {
             makeInstallation(d, "app");
             std::string p = d.file("app");
             // Turns every slash of the absolute path into a backslash. The value also ends in two
             // backslashes and follows three blanks, yet it still reads as @/app.
             for (char& c : p)
                 if (c == '/')
                     c = '\\';
             d.write("korvessa.loc", "path   " + p + "\\\\\n");
         },
         true, "", "@/app"},
        {"location file without a path line", [](const TempDir& d) { d.write("korvessa.loc", "pathx y\n"); }, false,
         "Could not locate root directory.\n'korvessa.loc' missing 'path' variable.", ""},
        {"path that does not exist", [](const TempDir& d) { d.write("korvessa.loc", "path " + d.file("none") + "\n"); },
         false,
         std::string("Could not locate root directory.\nDirectory '@/none' does not exist or is not a directory. "
                     "Error (") +
             NOENT + ")",
         ""},
        {"root without shared/conf",
         [](const TempDir& d) {
             d.makeDir("app/shared/logs");
             d.write("korvessa.loc", "path " + d.file("app") + "\n");
         },
         false,
         std::string("Could not locate conf directory.\nDirectory '@/app/shared/conf' does not exist or is not a "
                     "directory. Error (") +
             NOENT + ")",
         ""},
        {"root without shared/logs",
         [](const TempDir& d) {
             d.write("app/shared/conf/korvessa.cfg", "");
             d.write("korvessa.loc", "path " + d.file("app") + "\n");
         },
         false,
         std::string("Could not locate logs directory.\nDirectory '@/app/shared/logs' does not exist or is not a "
                     "directory. Error (") +
             NOENT + ")",
         ""},
        {"root without a configuration file",
         [](const TempDir& d) {
             // Both directories exist, but conf holds no korvessa.cfg.
             d.makeDir("app/shared/conf");
             d.makeDir("app/shared/logs");
             d.write("korvessa.loc", "path " + d.file("app") + "\n");
         },
         false,
         std::string("Could not locate root directory.\nFile '@/app/shared/conf/korvessa.cfg' does not exist. or "
                     "could not be opened. Error (") +
             NOENT + ")",
         ""},
    };
}

TEST(ServerConfigDirectories, LocatingWithoutOptions)
{
    // Each case gets its own scratch directory, which setUp fills through absolute paths before it
    // becomes the current directory. 'in' is destroyed before 'dir', so the test leaves the
    // directory before it is removed.
    for (const LocateCase& lc : locateCases()) {
        SCOPED_TRACE(lc.name);
        TempDir dir;
        lc.setUp(dir);
        InDirectory in(dir.path());
        ServerConfig cfg("", "");
        EXPECT_EQ(lc.ok, cfg.locateDirectories());
        if (lc.ok) {
            std::string root = expand(lc.root, dir);
            EXPECT_EQ(root, cfg.getRootDirectory());
            // A korvessa.cfg found in the current directory is named by its bare file name, with
            // no root prefix.
            if (root == ".") {
                EXPECT_EQ("korvessa.cfg", cfg.getConfigFilePath());
            } else {
                EXPECT_EQ(root + "/shared/conf/korvessa.cfg", cfg.getConfigFilePath());
                EXPECT_EQ(root + "/shared/logs", cfg.getLogsDirectory());
            }
        } else {
            EXPECT_EQ(expand(lc.error, dir), cfg.getErrorText());
            // A failed search leaves the root empty.
            EXPECT_EQ("", cfg.getRootDirectory());
        }
    }
}

TEST(ServerConfigDirectories, MissingRootOpenedOrLocated)
{
    TempDir dir;
    ServerConfig withRoot(dir.file("none"), "");
    // With -root the error says 'open' and names the configuration file expected below the root.
    // With only -c the text merely has to begin with the 'locate' heading.
    EXPECT_FALSE(withRoot.locateDirectories());
    EXPECT_EQ("Could not open root directory.\n'" + dir.file("none") +
                  "/shared/conf/korvessa.cfg' does not exist or could not be opened. Error (" + NOENT + ")",
              withRoot.getErrorText());

    ServerConfig withFile("", dir.file("none.cfg"));
    EXPECT_FALSE(withFile.locateDirectories());
    EXPECT_EQ(0u, withFile.getErrorText().find("Could not locate root directory.\n"));
}

TEST(ServerConfigDirectories, NormalizePath)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"D:/a//b/", "D:/a/b"},
        {"\\\\host\\share", "//host/share"},
        {"\\\\host\\\\share", "/host/share"},
        {"D:\\", "D:"},
        {"/opt/kv/", "/opt/kv"},
        {"/", "/"},
        {"a\\b", "a/b"},
        {"/x///y", "/x//y"},
        {"rel", "rel"},
    };
    // Backslashes become slashes and a trailing separator goes, even after 'D:', while a lone '/'
    // stays. Doubled slashes collapse in pairs, so three in a row keep two. A leading pair is kept
    // in '//host/share' but not when a second pair follows it.
    for (const auto& c : cases) {
        std::string p = c.in;
        ServerConfig::normalizePath(p);
        EXPECT_EQ(c.out, p) << c.in;
    }
}

TEST(ServerConfigDirectories, EscapePath)
{
    std::string p = "a/b\\c";
    // Each separator, slash or backslash alike, becomes two backslashes.
    ServerConfig::escapePath(p);
    EXPECT_EQ("a\\\\b\\\\c", p);
}

} // namespace
