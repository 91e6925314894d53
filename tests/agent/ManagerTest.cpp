// The manager's requests, the channel handshake and agent processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "KorvagentFixture.h"

namespace {

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { sqliteExec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"); }
    TempDir dir;
    std::string db = dir.file("a.db");
};

TEST_F(ManagerTest, VersionAndKind)
{
    ManagerProcess manager(db, dir.path());
    EXPECT_EQ(managerRequest(manager.port(), "KORVESSA\tVERSION\t"), "OK\tkorvagent\t1\tsarvex\t-\t0000000100030019\t");
    QVMgr mgr("127.0.0.1", manager.port(), "sarvex");
    EXPECT_TRUE(mgr.handshake());
    std::string message;
    EXPECT_TRUE(mgr.checkDbmsType(message)) << message;

    ManagerProcess other(db, dir.path(), {"--dbms", "other"});
    EXPECT_EQ(managerRequest(other.port(), "KORVESSA\tVERSION\t"), "OK\tkorvagent\t1\tother\t-\t0000000100030019\t");
}

// A database file the agents cannot use is named as the manager starts, on
// standard error and in its log; the manager serves on all the same.
TEST_F(ManagerTest, ADatabaseFileAgentsCannotUseIsNamedAtStart)
{
    const std::string notDatabase = dir.write("notes.txt", std::string(4096, 'x'));
    struct Case {
        std::string file;
        std::string problem; // empty: no warning
    };
    const Case cases[] = {
        {db, ""},
        {dir.file("missing.db"),
         "the database file " + dir.file("missing.db") + " cannot be found: No such file or directory"},
        {dir.path(), "the database file " + dir.path() + " is not a regular file"},
        {notDatabase, "listing tables: file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir logs("korv-agent-logs");
        ManagerProcess manager(c.file, logs.path());
        ASSERT_NE(manager.port(), 0);
        EXPECT_EQ(managerRequest(manager.port(), "KORVESSA\tVERSION\t").rfind("OK\t", 0), 0u);
        const std::string warning = "warning: " + c.problem + "; agents cannot start until that is mended\n";
        if (c.problem.empty()) {
            EXPECT_EQ(manager.errors(), "");
            EXPECT_EQ(allLogText(logs.path()).find("warning"), std::string::npos) << allLogText(logs.path());
        } else {
            EXPECT_EQ(manager.errors(), "korvagent: " + warning);
            EXPECT_NE(allLogText(logs.path()).find(warning), std::string::npos) << allLogText(logs.path());
        }
    }
}

TEST_F(ManagerTest, StartGivesAnAgentOnAnotherPortThatAnswersStats)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_TRUE(client.connected());
    EXPECT_NE(client.agentPort(), manager.port());
    AgentReply stats = client.request(simpleRequest("rqst-stats"));
    EXPECT_EQ(stats.code, 0) << stats.text;
    EXPECT_NE(stats.text.find("<stats rows=\"0\""), std::string::npos) << stats.text;
    EXPECT_EQ(client.request(simpleRequest("rqst-meta-hangup")).text, "<IPC code=\"0\"/>");
    // The manager logs one line per answer: the version request and the start.
    std::string log = allLogText(dir.path());
    EXPECT_NE(log.find("VERSION"), std::string::npos);
    EXPECT_NE(log.find("on port " + std::to_string(client.agentPort())), std::string::npos);
}

// A manager that has started agents for a long time keeps the newest 64
// agent logs; its own log and other files stay.
TEST_F(ManagerTest, AgentLogsInTheLogFolderAreBounded)
{
    TempDir logs("korv-agent-logs");
    for (int i = 0; i < 80; ++i) {
        const std::string path = logs.write("korvagent-agent-old" + std::to_string(i) + ".log", "old\n");
        // Older files first: old0 is the oldest.
        struct timespec times[2] = {{1000000 + i, 0}, {1000000 + i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    logs.write("notes.log", "kept\n");
    ManagerProcess manager(db, logs.path());
    AgentClient client(manager.port(), "korvessafile fresh");
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.request(simpleRequest("rqst-meta-hangup")).text, "<IPC code=\"0\"/>");

    int agentLogs = 0;
    for (int i = 0; i < 80; ++i)
        agentLogs += logs.exists("korvagent-agent-old" + std::to_string(i) + ".log");
    EXPECT_EQ(agentLogs, 63);
    EXPECT_FALSE(logs.exists("korvagent-agent-old16.log"));
    EXPECT_TRUE(logs.exists("korvagent-agent-old17.log"));
    EXPECT_TRUE(logs.exists("korvagent-agent-fresh.log"));
    EXPECT_TRUE(logs.exists("korvagent-manager.log"));
    EXPECT_TRUE(logs.exists("notes.log"));
}

TEST_F(ManagerTest, MalformedStartGetsAnErrorAndBadFramesAreDropped)
{
    ManagerProcess manager(db, dir.path());
    std::string reply = managerRequest(manager.port(), "KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile ../x\t");
    EXPECT_EQ(reply.rfind("ERROR\t", 0), 0u) << reply;
    EXPECT_EQ(reply.back(), '\t');
    EXPECT_EQ(managerRequest(manager.port(), "KORVESSA\tHELLO\t").rfind("ERROR\t", 0), 0u);
    struct Frame {
        const char* what;
        std::string bytes;
    } frames[] = {
        {"length 0", std::string("\0\0", 2)},
        {"length 29999", std::string("\x75\x2f", 2) + std::string(100, 'x')},
        {"length 65535", std::string("\xff\xff", 2) + "KORVESSA\tVERSION\t"},
        {"silent client (dropped after 10 s)", std::string()},
        {"frame shorter than announced", std::string("\0\x20", 2) + "KORVESSA"},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        EXPECT_TRUE(closesWithoutReply(manager.port(), f.bytes));
    }
    // The manager still answers.
    EXPECT_EQ(managerRequest(manager.port(), "KORVESSA\tVERSION\t").rfind("OK\t", 0), 0u);
}

// A client of another protocol (an HTTP request: "PO" reads as a length of
// 20559) is told at once that this is no server of its kind: the connection
// closes without waiting for the rest of such a frame. A frame as long as the
// longest request (1007 bytes) is read and answered.
TEST_F(ManagerTest, AFrameLongerThanAnyRequestIsRefusedAtOnce)
{
    ManagerProcess manager(db, dir.path());
    const std::string longest = "KORVESSA\tHELLO\t" + std::string(1007 - 15, 'x');
    const struct {
        const char* what;
        std::string bytes;
        const char* reply; // null: closed without one
    } frames[] = {
        {"an HTTP request", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 500\r\n\r\n<SOAP-ENV:Envelope",
         nullptr},
        {"length 1008", std::string("\x03\xf0", 2) + "KORVESSA\tVERSION\t", nullptr},
        {"length 1007", std::string("\x03\xef", 2) + longest, "ERROR\tMalformed START request\t"},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        if (f.reply)
            EXPECT_EQ(managerReply(manager.port(), f.bytes), f.reply);
        else
            EXPECT_TRUE(closesWithoutReply(manager.port(), f.bytes));
    }
    const std::string log = allLogText(dir.path());
    EXPECT_NE(log.find("refused: a frame of 20559 bytes, longer than any request"), std::string::npos) << log;
    EXPECT_NE(log.find("refused: a frame of 1008 bytes, longer than any request"), std::string::npos) << log;
    EXPECT_EQ(managerRequest(manager.port(), "KORVESSA\tVERSION\t").rfind("OK\t", 0), 0u);
}

TEST_F(ManagerTest, ParallelStartsGiveWorkingAgentsThatLeaveNoProcess)
{
    ManagerProcess manager(db, dir.path());
    AgentReply replies[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            AgentClient client(manager.port(), "korvessafile par" + std::to_string(i));
            if (!client.connected())
                return;
            replies[i] = client.request(simpleRequest("rqst-meta-list-schemas"));
            client.request(simpleRequest("rqst-meta-hangup"));
        });
    for (std::thread& t : threads)
        t.join();
    for (const AgentReply& r : replies)
        EXPECT_NE(r.text.find("<s>main</s>"), std::string::npos) << r.text;
    std::vector<pid_t> pids = loggedAgentPids(dir.path());
    ASSERT_EQ(pids.size(), 2u);
    for (pid_t pid : pids)
        EXPECT_TRUE(processGone(pid)) << pid;
}

// Whether the process has ended (a zombie has), waiting for its end up to the
// bound. Not only for children: once the program that started it is gone, a
// process belongs to the system.
bool processEnds(pid_t pid, int timeoutMs)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&ended, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    close(fd);
    return ready > 0;
}

// A test program that aborts takes the korvagent processes it started with it:
// the manager ends with the program, and the agent whose client it was ends
// with its connection.
TEST_F(ManagerTest, AnAbortedTestProgramLeavesNoKorvagentBehind)
{
    const std::string logs = dir.makeDir("aborted-program-logs");
    const std::string pidsFile = dir.file("pids.txt");
    // A forked copy of this program starts a manager and an agent through the
    // test support, as a test does, and aborts.
    ChildRun program([&] {
        // What the support makes goes into this test's folder, which outlives
        // the abort; and the abort leaves no core file.
        setenv("TMPDIR", dir.makeDir("aborted-program-tmp").c_str(), 1);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        ManagerProcess manager(db, logs);
        AgentClient client(manager.port());
        const std::vector<pid_t> agents = loggedAgentPids(logs);
        if (!client.connected() || agents.size() != 1)
            return 1;
        std::ofstream(pidsFile) << manager.pid() << " " << agents[0] << "\n";
        std::abort();
    });
    program.wait(60000);
    ASSERT_EQ(program.termSignal(), SIGABRT) << program.errors();
    pid_t managerPid = 0, agentPid = 0;
    std::ifstream(pidsFile) >> managerPid >> agentPid;
    ASSERT_GT(managerPid, 0);
    ASSERT_GT(agentPid, 0);
    EXPECT_TRUE(processEnds(managerPid, 30000)) << "manager " << managerPid;
    EXPECT_TRUE(processEnds(agentPid, 30000)) << "agent " << agentPid;
}

TEST_F(ManagerTest, AgentEndsWhenItsConnectionCloses)
{
    ManagerProcess manager(db, dir.path());
    {
        AgentClient client(manager.port());
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(client.request(simpleRequest("rqst-stats")).code, 0);
    }
    std::vector<pid_t> pids = loggedAgentPids(dir.path());
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(processGone(pids[0]));
    // Its last line says what it cost the host (benchmarks read it).
    const std::string log = allLogText(dir.path());
    const size_t used = log.find("agent used CPU: user ");
    ASSERT_NE(used, std::string::npos) << log;
    const size_t lineStart = log.rfind('\n', used) + 1;
    EXPECT_NE(log.substr(lineStart, used - lineStart).find("[" + std::to_string(pids[0]) + "]"), std::string::npos)
        << log;
    double user = -1, system = -1;
    EXPECT_EQ(std::sscanf(log.c_str() + used, "agent used CPU: user %lf s, system %lf s", &user, &system), 2);
    EXPECT_GT(user + system, 0.0);
}

} // namespace
