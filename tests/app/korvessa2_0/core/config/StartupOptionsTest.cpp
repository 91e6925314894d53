// The server program's option scan and configuration load, run as a process:
// failures end it with a non-zero status and the reason in the start-up log.

#include <gtest/gtest.h>

#include "ChildRun.h"
#include "ConfigTestSupport.h"
#include "FileText.h"

namespace {

struct RunResult {
    bool exited = false; // false when it had to be stopped
    int status = -1;
    std::string output; // standard output and standard error
};

// Runs korvessa in cwd; a process still running after the time limit is
// stopped (a configuration that loads lets start-up go on).
RunResult runKorvessa(const std::vector<std::string>& args, const std::string& cwd, int seconds = 20)
{
    ChildOptions options;
    options.workDir = cwd;
    options.unsetEnv = {"KORVESSA_AVAILABLE_MEMORY"};
    ChildRun run(KORVESSA_BIN, args, options);
    RunResult r;
    r.status = run.wait(seconds * 1000);
    r.exited = run.exited();
    r.output = run.output();
    return r;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    std::string config; // written to bad.cfg when not empty
    std::vector<std::string> expected; // texts the output must hold; "@" is the scratch directory
};

TEST(StartupOptions, FailuresEndWithANonZeroStatus)
{
    const std::vector<FailureCase> cases = {
        {"missing root",
         {"-root", "@/r"},
         "",
         {"Could not initialize configuration.",
          "Could not open root directory.\n'@/r/shared/conf/korvessa.cfg' does not exist or could not be opened. "
          "Error (No such file or directory)"}},
        {"missing configuration file",
         {"-c", "@/none.cfg"},
         "",
         {"Could not locate root directory.\n'@/none.cfg' does not exist"}},
        {"nothing to locate", {}, "", {"Could not locate root directory.\n'korvessa.loc' does not exist"}},
        {"-c without a file", {"-c"}, "", {"-c expected filename"}},
        {"-root without a path", {"-root"}, "", {"-root expected path"}},
        {"-name without a name", {"-name"}, "", {"-name expected name"}},
        {"-display_name without a name", {"-display_name"}, "", {"-display_name expected name"}},
        {"unknown option", {"-bogus"}, "", {"Unrecognized parameter '-bogus'"}},
        {"bad configuration",
         {"-c", "@/bad.cfg"},
         "server.listen_port = 4150\n",
         {"Could not initialize configuration.", "Line 1: Error reading number '= 4150'"}},
        {"unknown key",
         {"-c", "@/bad.cfg"},
         "server.listen_prot 4150\n",
         {"File @/bad.cfg, Line 1: Unrecognized option 'server.listen_prot'"}},
    };
    for (const FailureCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        TempDir dir;
        auto at = [&dir](std::string s) {
            for (size_t i; (i = s.find('@')) != std::string::npos;)
                s.replace(i, 1, dir.path());
            return s;
        };
        if (!fc.config.empty())
            dir.write("bad.cfg", fc.config);
        std::vector<std::string> args;
        for (const std::string& a : fc.args)
            args.push_back(at(a));
        RunResult r = runKorvessa(args, dir.path());
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_NE(0, r.status) << r.output;
        for (const std::string& e : fc.expected)
            EXPECT_TRUE(contains(r.output, at(e))) << "missing: " << at(e) << "\noutput:\n" << r.output;
        // The start-up log in the current directory holds the same lines.
        std::string log = readFile(dir.file("korvessa.log"));
        for (const std::string& e : fc.expected)
            EXPECT_TRUE(contains(log, at(e))) << "missing in korvessa.log: " << at(e);
    }
}

TEST(StartupOptions, LocationFileGivesTheRoot)
{
    TempDir dir;
    dir.write("app/shared/conf/korvessa.cfg",
              "server.listen_port 4150\nserver.persistence_db_password s3cret\nserver.persistence_db_type NONE\n");
    dir.makeDir("app/shared/logs");
    dir.write("korvessa.loc", "path " + dir.file("app") + "/\n");
    RunResult r = runKorvessa({}, dir.path());
    std::string rootLine = std::string(40 - 21, ' ') + "server.root_directory: " + dir.file("app");
    EXPECT_TRUE(contains(r.output, rootLine)) << r.output;
    EXPECT_TRUE(contains(r.output, "server.persistence_db_password: ********")) << r.output;
    EXPECT_FALSE(contains(r.output, "s3cret")) << r.output;
    // The values are written again into the log in the logs directory.
    std::string moved = readFile(dir.file("app/shared/logs/korvessa.log"));
    EXPECT_TRUE(contains(moved, rootLine)) << moved;
    EXPECT_FALSE(contains(moved, "s3cret"));
}

} // namespace
