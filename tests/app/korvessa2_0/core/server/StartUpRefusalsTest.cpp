// Bad files in an installation root end start-up at once with status 1 and a
// line that names the file and the reason; a port left to the system is logged.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>

#include "ServerProcessSupport.h"

using servertest::Client;
using servertest::Reply;

namespace {

void appendLine(const std::string& path, const std::string& line)
{
    std::ofstream(path, std::ios::app | std::ios::binary) << line;
}

// Replaces the one line of the key in the configuration file.
void setConfigValue(const std::string& path, const std::string& key, const std::string& line)
{
    std::ifstream in(path, std::ios::binary);
    std::string text, current;
    while (std::getline(in, current)) {
        if (current.compare(0, key.size() + 1, key + " ") != 0)
            text += current + "\n";
    }
    in.close();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text << line;
}

} // namespace

TEST_F(ServerProcessTest, ConfigurationLinesThatCannotServeEndStartUpNamingFileAndLine)
{
    makeRoot();
    const std::string cfg = root() + "/shared/conf/korvessa.cfg";
    const std::string original = readFile(cfg);
    const std::string trace = "server.trace_flags 0x10";
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string line;
    } cases[] = {
        {"port above 65535", [&] { setConfigValue(cfg, "server.listen_port", "server.listen_port 99999\n"); },
         "Port '99999' is outside 0 to 65535"},
        {"setting in the tail of a long comment",
         [&] { appendLine(cfg, "# " + std::string(2100 - 2 - trace.size(), 'x') + trace + "\n"); },
         "Line longer than 2047 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(cfg, std::ios::binary | std::ios::trunc) << original;
        c.spoil();
        const std::string spoiled = readFile(cfg);
        const int lines = static_cast<int>(std::count(spoiled.begin(), spoiled.end(), '\n'));
        auto run = start(false);
        EXPECT_EQ(1, run->wait(30000)) << run->output();
        const std::string out = run->output();
        // The offending line is the last one of the file.
        EXPECT_TRUE(contains(out, "File " + cfg + ", Line " + std::to_string(lines) + ": " + c.line)) << out;
        EXPECT_FALSE(contains(out, "Starting listener")) << out;
    }
}

TEST_F(ServerProcessTest, PortLeftToTheSystemIsLoggedAndServes)
{
    makeRoot();
    setConfigValue(root() + "/shared/conf/korvessa.cfg", "server.listen_port", "server.listen_port 0\n");
    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    const std::string out = run->output();
    const std::string marker = "server.listen_port is 0: listening on port ";
    const size_t at = out.find(marker);
    ASSERT_NE(std::string::npos, at) << out;
    const int bound = std::atoi(out.c_str() + at + marker.size());
    ASSERT_GT(bound, 0) << out;
    Client client(bound);
    ASSERT_TRUE(client.post("SessionStart"));
    EXPECT_EQ(Reply::Answer, client.read(10000));
}

TEST_F(ServerProcessTest, PasswordFileThatCannotServeEndsStartUpWithOneLineNamingFileAndReason)
{
    makeRoot();
    const std::string file = root() + "/shared/conf/password.txt";
    auto writeFile = [&](const char* content) { std::ofstream(file, std::ios::binary) << content; };
    const struct {
        const char* name;
        std::function<bool()> make; // puts the thing in the file's place
        const char* reason;
    } cases[] = {
        {"FIFO", [&] { return mkfifo(file.c_str(), 0600) == 0; }, "not a regular file"},
        {"link to /dev/zero", [&] { return symlink("/dev/zero", file.c_str()) == 0; }, "not a regular file"},
        {"directory", [&] { return mkdir(file.c_str(), 0700) == 0; }, "Is a directory"},
        {"200 MB file",
         [&] {
             writeFile("");
             return truncate(file.c_str(), 200L << 20) == 0;
         },
         "larger than 4096 bytes"},
        {"empty file",
         [&] {
             writeFile("");
             return true;
         },
         "it is empty"},
        {"line feed alone",
         [&] {
             writeFile("\n");
             return true;
         },
         "it holds only a line end"},
        {"missing file", [] { return true; }, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(file, ignored);
        ASSERT_TRUE(c.make());
        auto run = start(false);
        ASSERT_TRUE(waitForText(run->outputPath(), "initPassword() ...", 30000)) << run->output();
        // What follows the password step is only the clean-up: the server ends
        // instead of waiting for anything (the bound only stops a hang).
        EXPECT_EQ(1, run->wait(30000)) << run->output();
        const std::string out = run->output();
        const std::string line = "Cannot use the service password file '" + file + "': " + c.reason;
        EXPECT_TRUE(contains(out, line)) << out;
        EXPECT_EQ(out.find("Cannot use the service password file"), out.rfind("Cannot use the service password file"));
        EXPECT_FALSE(contains(out, "Starting listener")) << out;
    }
    // No run read the large or endless files into memory. A debug build of the
    // whole server peaks near 70 MB before it reads anything; the bound sits
    // well below the 200 MB file that a whole-file read would add.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 150L * 1024) << "kilobytes";
}

TEST_F(ServerProcessTest, PasswordFileReadableByOthersIsUsedWithAWarning)
{
    makeRoot();
    chmod((root() + "/shared/conf/password.txt").c_str(), 0644);
    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    EXPECT_TRUE(contains(run->output(), "is readable by other users; make it mode 0600")) << run->output();
}
