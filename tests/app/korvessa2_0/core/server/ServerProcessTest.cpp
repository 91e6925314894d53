// The built server on a root made by new-root: start-up lines, a SOAP answer,
// the service stop, and start-up failures that must end the process non-zero.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ServerProcessSupport.h"

using servertest::Client;
using servertest::Reply;

namespace {
// Bound on waiting for a stopped server to end; only a hang should exceed it.
const int kStopBoundMs = 15000;
}

TEST_F(ServerProcessTest, ConsoleServerLogsStartUpAndAnswersSoapPost)
{
    makeRoot();
    // start(false) runs the server as a console program rather than as a service.
    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    const std::string out = run->output();
    EXPECT_TRUE(contains(out, "Configuration runtime values"));
    EXPECT_TRUE(contains(out, "Starting listener on " + std::to_string(port_) + "\n"));

    Client client(port_);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.post("SessionStart"));
    std::string answer;
    ASSERT_EQ(Reply::Answer, client.read(10000, &answer));
    // Either HTTP status is accepted; the body must carry the bad-password fault because the
    // client sends the password x.
    EXPECT_TRUE(contains(answer, "HTTP/1.1 200") || contains(answer, "HTTP/1.1 500")) << answer;
    EXPECT_TRUE(contains(answer, "<SOAP-ENV:Fault>")) << answer;
    EXPECT_TRUE(contains(answer, "qv:ErrBadPassword")) << answer;
    // The log file in the root holds the start-up as well, and no password.
    const std::string password = readRootFile("shared/conf/password.txt");
    // A non-empty password is needed for the two absence checks below to mean anything.
    ASSERT_FALSE(password.empty());
    const std::string rootLog = readRootFile("shared/logs/korvessa.log");
    EXPECT_TRUE(contains(rootLog, "**** SERVER STARTED ****"));
    EXPECT_FALSE(contains(out, password));
    EXPECT_FALSE(contains(rootLog, password));
}

TEST_F(ServerProcessTest, ServiceStopsOnSigtermWithCleanUpAndStatusZero)
{
    makeRoot();
    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    Client client(port_);
    ASSERT_TRUE(client.post("SessionStart"));
    ASSERT_EQ(Reply::Answer, client.read(10000));

    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(kStopBoundMs)) << run->output();
    const std::string out = run->output();
    // When a line is missing its find gives npos, the largest size_t, so the order checks below
    // fail too.
    const size_t started = out.find("**** SERVER STARTED ****");
    const size_t pending = out.find("Service 't' status: stop pending");
    // The housekeeper line is searched only after the stop-pending line, so it must come after it.
    const size_t housekeeper = out.find("HouseKeeper::stop():", pending);
    // rfind takes the last stopped line in the output.
    const size_t stopped = out.rfind("Service 't' status: stopped");
    ASSERT_NE(std::string::npos, pending) << out;
    EXPECT_LT(started, pending);
    EXPECT_NE(std::string::npos, housekeeper) << out;
    EXPECT_NE(std::string::npos, stopped) << out;
    EXPECT_LT(pending, stopped);
    // The kept-alive client sees its connection end.
    EXPECT_EQ(Reply::Closed, client.read(kStopBoundMs));
}

TEST_F(ServerProcessTest, ServiceStoppedDuringStartUpStillEnds)
{
    makeRoot();
    auto run = start(true);
    // The stop control arrives while the server starts up (its configuration
    // is read well before the listener starts).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every millisecond, giving up after 30 s, so the signal follows the configuration line
    // closely.
    while (!contains(run->output(), "Configuration runtime values") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(kStopBoundMs)) << run->output();
    EXPECT_TRUE(contains(run->output(), "Service 't' status: stopped")) << run->output();
}

TEST_F(ServerProcessTest, ConsoleServerStopsOnSignalWithCleanUpAndStatusZero)
{
    makeRoot();
    // Each signal gets a fresh process started in the loop.
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        auto run = start(false);
        ASSERT_TRUE(waitStarted(*run)) << run->output();
        run->signal(signalNumber);
        // A console server must end within 5 s of the signal.
        EXPECT_EQ(0, run->wait(5000)) << run->output();
        const std::string out = run->output();
        const size_t stop = out.find("Stop signal received: the server shuts down");
        ASSERT_NE(std::string::npos, stop) << out;
        EXPECT_LT(out.find("**** SERVER STARTED ****"), stop);
        EXPECT_NE(std::string::npos, out.find("HouseKeeper::stop():", stop)) << out;
        // A console server has no service status to report.
        EXPECT_FALSE(contains(out, "status: stop pending")) << out;
    }
}

TEST_F(ServerProcessTest, StopDuringStartUpEndsItBeforeTheListenerWithStatusZero)
{
    makeRoot();
    // The same check runs for a console server and for a service.
    for (bool asService : {false, true}) {
        SCOPED_TRACE(asService ? "service" : "console");
        // Start-up waits before the listener until the stop comes.
        setenv("KORVESSA_TEST_HOLD_STARTUP_MS", "60000", 1);
        auto run = start(asService);
        unsetenv("KORVESSA_TEST_HOLD_STARTUP_MS");
        // Waits up to 30 s in the output file for the hold message, so the signal arrives while
        // start-up is held.
        ASSERT_TRUE(waitForText(run->outputPath(), "Start-up held for 60000 ms", 30000)) << run->output();
        run->signal(SIGTERM);
        EXPECT_EQ(0, run->wait(kStopBoundMs)) << run->output();
        const std::string out = run->output();
        EXPECT_TRUE(contains(out, "Stop requested during start-up: the listener is not started")) << out;
        EXPECT_FALSE(contains(out, "Starting listener")) << out;
        EXPECT_FALSE(contains(out, "SERVER STARTED")) << out;
        EXPECT_FALSE(contains(readRootFile("shared/logs/korvessa.log"), "SERVER STARTED"));
    }
}

TEST_F(ServerProcessTest, SecondServerOnTheSamePortCannotBindAndFails)
{
    makeRoot();
    auto first = start(false);
    ASSERT_TRUE(waitStarted(*first)) << first->output();

    // A second installation that names the same port.
    const std::string otherRoot = folder_.path() + "/other";
    // The helper returns an empty string on success and the new-root output otherwise, which the
    // assertion then shows.
    ASSERT_EQ("", servertest::makeRoot(otherRoot, port_));
    ChildOptions inFolder;
    inFolder.workDir = folder_.path();
    // Started directly, not through start(), with the test folder as its working directory.
    ChildRun second(KORVESSA_BIN, {"-root", otherRoot}, inFolder);
    const int status = second.wait(30000);
    EXPECT_NE(0, status) << second.output();
    // -1 is what wait gives when the process did not end within the bound.
    EXPECT_NE(-1, status) << "the second server did not end: " << second.output();
    EXPECT_TRUE(contains(second.output(), "Cannot bind to " + std::to_string(port_) + "\n")) << second.output();
    EXPECT_FALSE(contains(second.output(), "**** SERVER STARTED ****"));

    // The first one still answers.
    Client client(port_);
    ASSERT_TRUE(client.post("SessionStart"));
    EXPECT_EQ(Reply::Answer, client.read(10000));
}

TEST_F(ServerProcessTest, BadOptionsEndStartUpWithFailure)
{
    makeRoot();
    const struct {
        std::vector<std::string> options;
        const char* line;
    } cases[] = {
        {{"-bogus"}, "Unrecognized parameter '-bogus'"},
        {{"-root"}, "-root expected path"},
        {{"-c"}, "-c expected filename"},
        {{"-name"}, "-name expected name"},
        {{"-display_name"}, "-display_name expected name"},
    };
    for (const auto& c : cases) {
        // start() puts "-root <root>" first, so a lone option is the last argument.
        auto run = start(false, c.options);
        const int status = run->wait(30000);
        EXPECT_NE(0, status) << c.line;
        EXPECT_NE(-1, status) << "did not end: " << run->output();
        EXPECT_TRUE(contains(run->output(), c.line)) << run->output();
        EXPECT_FALSE(contains(run->output(), "Starting listener")) << c.line;
    }
}

TEST_F(ServerProcessTest, NoServicePasswordEndsStartUpWithFailure)
{
    makeRoot();
    const std::string passwordFile = root() + "/shared/conf/password.txt";
    // "missing" is a marker: that round only deletes the file, the other writes a file holding
    // just a newline.
    for (const char* content : {"missing", "\n"}) {
        // The file is deleted each round, so the newline round starts from an absent file as well.
        std::remove(passwordFile.c_str());
        if (std::string(content) != "missing") {
            FILE* file = std::fopen(passwordFile.c_str(), "w");
            ASSERT_NE(nullptr, file);
            std::fputs(content, file);
            std::fclose(file);
        }
        auto run = start(false);
        const int status = run->wait(30000);
        EXPECT_NE(0, status) << content;
        EXPECT_NE(-1, status) << "did not end: " << run->output();
        EXPECT_TRUE(contains(run->output(), "initPassword() ...")) << run->output();
        EXPECT_FALSE(contains(run->output(), "Starting listener")) << content;
    }
}

// Minimum and current versions around the server version 196612.
struct VersionCase {
    // Used as the test name suffix and by PrintTo.
    const char* name;
    long long minimum;
    long long current;
    // Whether the server is expected to start with these versions.
    bool accepted;
};

// Lets googletest print a case by its name instead of as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerVersionTest : public ServerProcessTest, public ::testing::WithParamInterface<VersionCase> { };

TEST_P(ServerVersionTest, ControlRowVersionsDecideStartUp)
{
    const VersionCase& c = GetParam();
    makeRoot();
    // No WHERE clause, so every control row gets both versions.
    const std::string update = "UPDATE KORVESSA_CONTROL SET MINIMUM_VERSION=" + std::to_string(c.minimum) +
                               ", CURRENT_VERSION=" + std::to_string(c.current);
    // The sqlite3 command-line tool changes the root's repository before the server reads it.
    const ChildResult sqlite = runChild("/usr/bin/sqlite3", {root() + "/data/korvessa.db", update});
    ASSERT_EQ(0, sqlite.status) << sqlite.output;
    auto run = start(false);
    if (c.accepted) {
        EXPECT_TRUE(waitStarted(*run)) << run->output();
        return;
    }
    const int status = run->wait(30000);
    EXPECT_NE(0, status);
    EXPECT_NE(-1, status) << "did not end: " << run->output();
    const std::string out = run->output();
    // Position of each expected line, npos when it is missing.
    const size_t lines[] = {
        out.find("The persistence database must be at least version '196612'."),
        out.find("The persistence database has current version '" + std::to_string(c.current) + "'."),
        out.find("The persistence database has minimum version '" + std::to_string(c.minimum) + "'."),
        out.find("Your persistence database needs to be upgraded."),
    };
    // Each line must be present and come after the one before it.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(std::string::npos, lines[i]) << "line " << i << "\n" << out;
        if (i > 0)
            EXPECT_LT(lines[i - 1], lines[i]);
    }
    EXPECT_FALSE(contains(out, "Starting listener"));
}

// Names come from the cases, as in
// Versions/ServerVersionTest.ControlRowVersionsDecideStartUp/Equal; MinimumAbove and CurrentBelow
// must be refused, Equal accepted.
INSTANTIATE_TEST_SUITE_P(Versions, ServerVersionTest,
                         ::testing::Values(VersionCase{"MinimumAbove", 196613, 196613, false},
                                           VersionCase{"CurrentBelow", 196611, 196611, false},
                                           VersionCase{"Equal", 196612, 196612, true}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });
