// Settings discovery over temporary working directories: which files are read,
// what endpoint and password come out, and the messages of each failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TempDir.h"
#include "app/korvcli/ConnectionSettings.h"

namespace fs = std::filesystem;

namespace {

// A fresh working directory for one case: the test process works in it until
// the case ends.
struct WorkDir : TempDir {
    // Each case enters its own fresh folder, since the settings are looked up relative to the
    // current directory, as the ./password.txt messages show.
    WorkDir() : TempDir("korvcli-settings") { enter(); }
};

struct Outcome {
    bool resolved;
    std::string url;
    std::string password;
    std::string printed;
};

// A null url or password means not given, so resolution must find it. Null results from the
// getters come back as empty strings, and whatever resolution prints is captured.
Outcome resolve(const char* url, const char* password)
{
    ConnectionSettings settings;
    settings.setUrl(url);
    settings.setPassword(password);
    testing::internal::CaptureStdout();
    bool resolved = settings.resolveConnectionSettings();
    std::string printed = testing::internal::GetCapturedStdout();
    return {resolved, settings.getUrl() ? settings.getUrl() : "", settings.getPassword() ? settings.getPassword() : "",
            printed};
}

// Writes the configuration and password under root/shared/conf, where a location file's path
// leads. The default configuration ends with a comment that must not spoil the port 8080.
void layOutRoot(const WorkDir& dir, const std::string& root,
                const std::string& config = "server.listen_port 8080 # c\n", const std::string& password = "pw\n")
{
    dir.write(root + "/shared/conf/korvessa.cfg", config);
    dir.write(root + "/shared/conf/password.txt", password);
}

} // namespace

TEST(ConnectionSettings, BothGivenOpensNothing)
{
    // The folder is empty, so with both settings given nothing is looked up and nothing is
    // printed.
    WorkDir dir;
    Outcome out = resolve("host:1", "pw");
    EXPECT_TRUE(out.resolved);
    EXPECT_EQ(out.url, "host:1");
    EXPECT_EQ(out.printed, "");
}

TEST(ConnectionSettings, OnlyUrlGivenStillReadsThePasswordButNotTheConfiguration)
{
    WorkDir dir;
    // The location file points at root r inside this folder.
    dir.write("korvessa.loc", "path " + dir.path() + "/r\n");
    // An unreadable configuration would print if it were opened.
    layOutRoot(dir, "r", "server.listen_port 1\n", "from file\n");
    // With the configuration removed, any attempt to open it would print. The empty output
    // therefore shows that only the password file was read.
    fs::remove(dir.file("r/shared/conf/korvessa.cfg"));
    Outcome out = resolve("host:1", nullptr);
    EXPECT_TRUE(out.resolved) << out.printed;
    EXPECT_EQ(out.url, "host:1");
    EXPECT_EQ(out.password, "from file");
    EXPECT_EQ(out.printed, "");
}

TEST(ConnectionSettings, LocalConfigurationTakesThePasswordBesideIt)
{
    WorkDir dir;
    // Leading blanks before a comment, an empty line and a tab between key and value are all
    // accepted. The local configuration wins over the location file, whose path leads nowhere.
    dir.write("korvessa.cfg", "  # comment\n\nserver.listen_port\t4150\n");
    // The CR LF is stripped while the inner space stays.
    dir.write("password.txt", "a b\r\n");
    dir.write("korvessa.loc", "path /nowhere\n");
    Outcome out = resolve(nullptr, nullptr);
    EXPECT_TRUE(out.resolved) << out.printed;
    EXPECT_EQ(out.url, "localhost:4150");
    EXPECT_EQ(out.password, "a b");
}

TEST(ConnectionSettings, LocationPathsAreNormalised)
{
    for (bool backslashes : {false, true}) {
        SCOPED_TRACE(backslashes ? "backslashes" : "slashes");
        WorkDir dir;
        layOutRoot(dir, "x");
        std::string path = dir.path() + "//x/";
        if (backslashes)
            std::replace(path.begin(), path.end(), '/', '\\');
        // The path has a doubled separator and a trailing one, and in the second run backslashes.
        // A comment line, the text after the path and a later path line are all ignored, so the
        // first path wins.
        dir.write("korvessa.loc", "# root\npath " + path + " ignored\npath /second/wins/not\n");
        Outcome out = resolve(nullptr, nullptr);
        EXPECT_TRUE(out.resolved) << out.printed;
        EXPECT_EQ(out.url, "localhost:8080");
        EXPECT_EQ(out.password, "pw");
    }
}

TEST(ConnectionSettings, FailureMessages)
{
    struct Case {
        const char* name;
        std::function<void(const WorkDir&)> layout;
        std::function<std::string(const WorkDir&)> expected;
        const char* url; // resolved url expected, null: empty
    };
    const std::string conf = "/r/shared/conf";
    // Each case lays out files, then states the whole printed text and the url. An empty expected
    // text means nothing printed: a port key with no value yields the url localhost: with nothing
    // after the colon.
    const Case cases[] = {
        {"no files", [](const WorkDir&) {},
         [](const WorkDir&) {
             return std::string("Cannot determine runtime environment.\n"
                                "Could not find korvessa.cfg or korvessa.loc in current directory.\n");
         },
         nullptr},
        {"location without path", [](const WorkDir& d) { d.write("korvessa.loc", "root /x\n"); },
         [](const WorkDir&) {
             return std::string("Cannot determine runtime environment.\n'path' missing from korvessa.loc\n");
         },
         nullptr},
        {"configuration without port",
         [](const WorkDir& d) {
             d.write("korvessa.loc", "path " + d.path() + "/r\n");
             layOutRoot(d, "r", "server.trace_flags 0\n");
         },
         [conf](const WorkDir& d) {
             return "Cannot determine runtime environment.\n'server.listen_port' missing from " + d.path() + conf +
                    "/korvessa.cfg\n";
         },
         nullptr},
        {"port key without value",
         [](const WorkDir& d) {
             d.write("korvessa.cfg", "server.listen_port\n");
             d.write("password.txt", "pw");
         },
         [](const WorkDir&) { return std::string(); }, "localhost:"},
        {"empty password file",
         [](const WorkDir& d) {
             d.write("korvessa.cfg", "server.listen_port 1\n");
             // An empty file is a failed read with no system reason, unlike a file holding just a
             // line end below.
             d.write("password.txt", "");
         },
         [](const WorkDir&) { return std::string("./password.txt: read failed\n"); }, "localhost:1"},
        {"password file holding only a line end",
         [](const WorkDir& d) {
             d.write("korvessa.cfg", "server.listen_port 1\n");
             d.write("password.txt", "\r\n");
         },
         [](const WorkDir&) {
             return std::string("./password.txt: no password in the file (it holds only a line end)\n");
         },
         "localhost:1"},
        {"directory as password file",
         [](const WorkDir& d) {
             d.write("korvessa.cfg", "server.listen_port 1\n");
             // A folder in place of the password file fails the read with the system's reason.
             fs::create_directory(d.file("password.txt"));
         },
         [](const WorkDir&) { return std::string("./password.txt: read failed (Is a directory)\n"); }, "localhost:1"},
        {"missing password file", [](const WorkDir& d) { d.write("korvessa.cfg", "server.listen_port 1\n"); },
         [](const WorkDir&) { return std::string("Could not open ./password.txt (No such file or directory)\n"); },
         "localhost:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir dir;
        c.layout(dir);
        Outcome out = resolve(nullptr, nullptr);
        EXPECT_EQ(out.printed, c.expected(dir));
        EXPECT_EQ(out.url, c.url ? c.url : "");
        // Resolution succeeds exactly when both a url and a password came out non-empty, so the
        // port key without value still resolves.
        EXPECT_EQ(out.resolved, !out.url.empty() && !out.password.empty());
    }
}

TEST(ConnectionSettings, PasswordFollowsTheServersRule)
{
    // Only one line end is stripped: a b CR LF gives a b, a LF LF keeps one LF, and x with no line
    // end stays x.
    const std::pair<const char*, const char*> cases[] = {{"a b\r\n", "a b"}, {"a\n\n", "a\n"}, {"x", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        WorkDir dir;
        dir.write("korvessa.cfg", "server.listen_port 1\n");
        dir.write("password.txt", c.first);
        Outcome out = resolve(nullptr, nullptr);
        EXPECT_EQ(out.password, c.second);
        EXPECT_EQ(out.printed, "");
    }
}
