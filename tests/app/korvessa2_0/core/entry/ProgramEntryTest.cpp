/*
 * Runs the real program as a child process in a temporary folder and checks what it prints and
 * what it writes. The fixture points KORVESSA_SERVICE_DIR at a per-test folder, and the tests read
 * the service record (name.record) and unit file (name.service) that install writes there. The
 * cases cover -version winning over every other option, install and uninstall, required options,
 * invalid names and roots, how systemd escaping is done, and a console start that fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "FileText.h"
#include "ServerRoot.h"
#include "TempDir.h"

namespace {

const std::string versionLine = "Sarvex Amberfield Korvessa Server - Version 3.0.0.2 - Build 001\n";

class ProgramEntryTest : public ::testing::Test {
protected:
    // The services folder is named but not created, so a test can tell whether a run made it.
    void SetUp() override
    {
        services_ = temp_.path() + "/services";
        setenv("KORVESSA_SERVICE_DIR", services_.c_str(), 1);
        // Installing needs a root that exists.
        kv_ = temp_.path() + "/kv";
        r_ = temp_.path() + "/r";
        std::filesystem::create_directories(kv_);
        std::filesystem::create_directories(r_);
    }

    struct Result {
        int status;
        std::string output;
    };

    // Each run uses the test's temporary folder as its working directory, so relative roots and
    // the start-up log resolve there.
    Result run(const std::vector<std::string>& args)
    {
        ChildOptions inFolder;
        inFolder.workDir = temp_.path();
        const ChildResult result = runChild(KORVESSA_BIN, args, inFolder);
        return {result.status, result.output};
    }

    // Service files are named by the service name, with separators already replaced, for example
    // Comp_1.record for "Comp/1".
    std::string record(const std::string& name) const { return readFile(services_ + "/" + name + ".record"); }
    std::string unit(const std::string& name) const { return readFile(services_ + "/" + name + ".service"); }

    TempDir temp_{"korv-entry"};
    std::string services_;
    std::string kv_;
    std::string r_;
};

// In {"-name", "-version"}, -version is taken as the name and is still read as an option, so it
// still wins.
TEST_F(ProgramEntryTest, VersionWinsWhereverItStands)
{
    const std::vector<std::vector<std::string>> commandLines = {
        {"-version"},
        {"-install_service", "-name", "Comp/1", "-root", "/tmp/kv", "-version"},
        {"-uninstall_service", "-version", "-name", "x"},
        {"-name", "-version"},
        {"-start_service", "-version"},
    };
    for (const auto& args : commandLines) {
        const Result result = run(args);
        EXPECT_EQ(result.status, 0) << args.front();
        EXPECT_EQ(result.output, versionLine) << args.front();
    }
    // No -version run creates the services folder.
    EXPECT_FALSE(fileExists(services_));
}

TEST_F(ProgramEntryTest, InstallRegistersTheServiceWithItsCommandLine)
{
    // Install exits with status 1 even when it succeeds. The tests tell the outcome apart only by
    // the message.
    const Result result = run({"-install_service", "-name", "Comp/1", "-root", kv_});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Service ('Comp_1') created.\n");
    const std::string text = record("Comp_1");
    EXPECT_NE(text.find("\nBinaryPathName=\"" + kv_ + "/server/bin/korvessa\" -name \"Comp/1\" -root \"" + kv_ +
                        "\" "
                        "-start_service\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nDisplayName=Comp/1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDescription=Korvessa 3.0 Server\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStartType=auto\n"), std::string::npos) << text;
    const std::string unitText = unit("Comp_1");
    EXPECT_NE(unitText.find("\nExecStart=\"" + kv_ + "/server/bin/korvessa\" -name \"Comp/1\" -root \"" + kv_ +
                            "\" "
                            "-start_service\n"),
              std::string::npos)
        << unitText;
    EXPECT_NE(unitText.find("WantedBy=multi-user.target"), std::string::npos);

    const Result again = run({"-install_service", "-name", "Comp/1", "-root", kv_});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "Service 'Comp_1' already exists.\n");
    // Service names do not differ by case alone.
    EXPECT_EQ(run({"-install_service", "-name", "COMP\\1", "-root", kv_}).output, "Service 'COMP_1' already exists.\n");

    // Uninstall removes both the record and the unit file.
    const Result removed = run({"-uninstall_service", "-name", "Comp/1"});
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.output, "Delete Windows Service ('Comp_1') deleted.\n");
    EXPECT_FALSE(fileExists(services_ + "/Comp_1.record"));
    EXPECT_FALSE(fileExists(services_ + "/Comp_1.service"));

    const Result gone = run({"-uninstall_service", "-name", "Comp/1"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.output, "Cannot open Windows Service ('Comp_1')\n");
}

TEST_F(ProgramEntryTest, MissingOptionsPrintTheRequirementAndExitOne)
{
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    // The cases are a missing -root, a missing -name, a -name that comes last and so has no value,
    // uninstall with no name, and -start_service with no root.
    const Case cases[] = {
        {{"-install_service", "-name", "x"},
         "-install_service requires '-name <service_name> -root <korvessa_root>'\n"},
        {{"-install_service", "-root", r_}, "-install_service requires '-name <service_name> -root <korvessa_root>'\n"},
        {{"-install_service", "-root", r_, "-name"},
         "-install_service requires '-name <service_name> -root <korvessa_root>'\n"},
        {{"-uninstall_service"}, "-uninstall_service requires '-name <service_name>'\n"},
        {{"-start_service", "-name", "x"}, "-start_service requires '-name <service_name> -root <korvessa_root>'\n"},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.output, c.output);
    }
    EXPECT_FALSE(fileExists(services_ + "/x.record"));
}

TEST_F(ProgramEntryTest, DisplayNameAndStartTypeAreRegistered)
{
    // -manual_start is recorded as StartType=demand, and the unit file gets no [Install] section.
    EXPECT_EQ(run({"-install_service", "-manual_start", "-name", "A", "-display_name", "Shown", "-root", r_}).output,
              "Service ('A') created.\n");
    EXPECT_NE(record("A").find("\nDisplayName=Shown\n"), std::string::npos);
    EXPECT_NE(record("A").find("\nStartType=demand\n"), std::string::npos);
    EXPECT_EQ(unit("A").find("[Install]"), std::string::npos);

    // "shown" differs from A's display name "Shown" only by case and is still refused. This
    // message has no trailing newline.
    const Result clash = run({"-install_service", "-name", "B", "-display_name", "shown", "-root", r_});
    EXPECT_EQ(clash.status, 1);
    EXPECT_EQ(clash.output,
              "The display name ('shown') already exists in the service control manager database either as a service "
              "name or as another display name.");
    EXPECT_FALSE(fileExists(services_ + "/B.record"));
}

TEST_F(ProgramEntryTest, UnsafeNamesAndRootsAreRefusedAndNothingIsWritten)
{
    // A root whose quote would end its quoted value early and add options.
    const std::string quoted = temp_.path() + "/r\" -c \"other.cfg";
    std::filesystem::create_directories(quoted);
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{"-install_service", "-name", "..", "-root", r_},
         "The handle to the specified service control The specified service name ('..') is invalid."},
        {{"-install_service", "-name", "a\"b", "-root", r_},
         "The handle to the specified service control The specified service name ('a\"b') is invalid."},
        {{"-install_service", "-name", "line\nbreak", "-root", r_},
         "The handle to the specified service control The specified service name ('line\nbreak') is invalid."},
        {{"-install_service", "-name", "ok", "-root", quoted}, "A parameter that was specified is invalid."},
        {{"-install_service", "-name", "ok", "-display_name", "two\nlines", "-root", r_},
         "A parameter that was specified is invalid."},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.output);
    }
    // Every case was refused, so no record or unit file for "ok" exists.
    EXPECT_EQ(readFile(services_ + "/ok.record"), "");
    EXPECT_FALSE(fileExists(services_ + "/ok.service"));
}

TEST_F(ProgramEntryTest, UnitCommandLineIsTakenLiterallyBySystemd)
{
    // The root holds %, $ and a backslash. The record keeps them as they are, while the unit
    // doubles each one (%%, $$, \\) so systemd reads the path without expanding anything.
    const std::string root = temp_.path() + "/a%n$HOME\\x";
    std::filesystem::create_directories(root);
    EXPECT_EQ(run({"-install_service", "-name", "P", "-root", root}).output, "Service ('P') created.\n");
    EXPECT_NE(record("P").find("BinaryPathName=\"" + root + "/server/bin/korvessa\""), std::string::npos);
    const std::string escaped = temp_.path() + "/a%%n$$HOME\\\\x";
    EXPECT_NE(unit("P").find("ExecStart=\"" + escaped + "/server/bin/korvessa\" -name \"P\" -root \"" + escaped +
                             "\" -start_service\n"),
              std::string::npos)
        << unit("P");
}

TEST_F(ProgramEntryTest, NamesSystemdCannotLoadAndMissingRootsAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    // A space or % in a service name is refused. A root that does not exist is refused with its
    // own message.
    const Case cases[] = {
        {{"-install_service", "-name", "Sp ace", "-root", r_},
         "The handle to the specified service control The specified service name ('Sp ace') is invalid."},
        {{"-install_service", "-name", "Pct%", "-root", r_},
         "The handle to the specified service control The specified service name ('Pct%') is invalid."},
        {{"-install_service", "-name", "ok", "-root", temp_.path() + "/absent"},
         "The root directory ('" + temp_.path() + "/absent') does not exist or is not a directory.\n"},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.output);
    }
    EXPECT_FALSE(fileExists(services_ + "/ok.record"));
}

TEST_F(ProgramEntryTest, RelativeRootIsInstalledAbsoluteAndTheUnitVerifies)
{
    // The root laid out as new-root does, with the program the unit runs.
    ASSERT_EQ("", servertest::makeRoot(temp_.path() + "/rel", 0));
    // The relative root "rel" is resolved against the working directory and written into the unit
    // as an absolute path.
    const Result result = run({"-install_service", "-name", "S", "-root", "rel"});
    EXPECT_EQ(result.output, "Service ('S') created.\n");
    const std::string root = temp_.path() + "/rel";
    EXPECT_NE(unit("S").find("ExecStart=\"" + root + "/server/bin/korvessa\" -name \"S\" -root \"" + root +
                             "\" -start_service\n"),
              std::string::npos)
        << unit("S");
    // Unit verification needs systemd-analyze. Without it, the test ends after the text checks.
    const std::string analyze = "/usr/bin/systemd-analyze";
    if (!fileExists(analyze)) {
        std::printf("systemd-analyze is not installed: the unit is not verified\n");
        return;
    }
    const ChildResult verify = runChild(analyze, {"verify", services_ + "/S.service"});
    EXPECT_EQ(0, verify.status) << verify.output;
}

TEST_F(ProgramEntryTest, UnusableServiceFolderCannotBeOpened)
{
    const std::string notAFolder = temp_.path() + "/plain-file";
    {
        // The service folder setting names a plain file here, so install cannot open it. In the
        // next step uninstall is given a folder that was never made.
        std::FILE* f = std::fopen(notAFolder.c_str(), "w");
        std::fclose(f);
    }
    setenv("KORVESSA_SERVICE_DIR", notAFolder.c_str(), 1);
    EXPECT_EQ(run({"-install_service", "-name", "x", "-root", r_}).output,
              "Cannot open Windows Service Control Manager\n");
    setenv("KORVESSA_SERVICE_DIR", (temp_.path() + "/never-made").c_str(), 1);
    const Result result = run({"-uninstall_service", "-name", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Cannot open Windows Service Control Manager\n");
}

TEST_F(ProgramEntryTest, ConsoleRunThatCannotStartLogsWhyInTheCurrentFolderAndFails)
{
    // A configuration in the current folder with no repository.
    {
        // An empty korvessa.cfg in the working folder names no database type, so start-up fails
        // and writes the reason to korvessa.log in that folder.
        std::FILE* f = std::fopen((temp_.path() + "/korvessa.cfg").c_str(), "w");
        std::fclose(f);
    }
    const Result result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(readFile(temp_.path() + "/korvessa.log").find("Unrecognized database type ''"), std::string::npos);
}

} // namespace
