// The agent connection against a scripted manager and agent on loopback:
// starts, session names, exclusive access, reply checks, traces and the
// check-row trailer.
#include "app/korvessa2_0/agent/channel/RHSAgent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "ScriptedAgentHost.h"
#include "ScriptedManager.h"
#include "app/korvessa2_0/agent/channel/AgentTraceText.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadConnHandle.h"
#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

// The table is created with 42, which shows up in generated session names as "_00000042_". It is
// destroyed after the last test.
class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(42); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

// Every agent here reaches the host's scripted manager on loopback with the configured kind
// "sarvex". The host reports that kind too, so the kind check passes.
QVMgr managerOf(const ScriptedAgentHost& host)
{
    return QVMgr("127.0.0.1", host.managerPort(), "sarvex");
}

// The PARAMS field of a START request.
std::string startParams(const std::string& request)
{
    // The function returns the text between the marker and the next TAB, or the whole rest when no
    // TAB follows. When the marker is missing it returns "<no PARAMS>", so a comparison fails with
    // readable text.
    const std::string marker = "\tPARAMS\t";
    size_t at = request.find(marker);
    if (at == std::string::npos)
        return "<no PARAMS>";
    std::string rest = request.substr(at + marker.size());
    return rest.substr(0, rest.find('\t'));
}

// Only START requests are kept, in the order the manager received them, leaving out the VERSION
// request each handshake sends.
std::vector<std::string> startRequests(const ScriptedAgentHost& host)
{
    std::vector<std::string> starts;
    for (const std::string& request : host.managerRequests())
        if (request.find("\tSTART\t") != std::string::npos)
            starts.push_back(request);
    return starts;
}

// Log lines that contain the text, in order.
std::vector<std::string> linesWith(const std::string& log, const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Sets the server's trace flags for the life of the object.
class TraceFlags {
public:
    // The flags are set on the shared ServerConfig instance with the same "name value" line that
    // the destructor uses to reset them.
    explicit TraceFlags(const char* flags)
    {
        config_ = ServerConfig::instance("", "");
        EXPECT_TRUE(config_->setValue(std::string("server.trace_flags ") + flags));
    }
    // Resetting to 0 keeps traces out of later tests that compare log text.
    ~TraceFlags() { config_->setValue("server.trace_flags 0"); }

private:
    ServerConfig* config_;
};

// Masking applies only to an attribute named exactly password, so old-password stays. Any value,
// even an empty one, becomes eight asterisks. An &quot; counts as part of the value, so masking
// ends at the real closing quote, and an unterminated value is masked to the end of the text.
TEST(RHSAgentText, PasswordAttributesAreMaskedInTraces)
{
    struct Case {
        const char* text;
        const char* masked;
    } cases[] = {
        {"<d user-id=\"u\" password=\"s3cret\" catalog=\"\"/>",
         "<d user-id=\"u\" password=\"********\" catalog=\"\"/>"},
        {"<d password=\"\"/>", "<d password=\"********\"/>"},
        {"<d old-password=\"x\"/>", "<d old-password=\"x\"/>"},
        {"<d password=\"a&quot;b\" x=\"1\"/>", "<d password=\"********\" x=\"1\"/>"},
        {"<d password=\"cut", "<d password=\"********"},
        {"<d a=\"1\"/>", "<d a=\"1\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskPasswordAttributes(c.text, int32_t(std::string(c.text).size())), c.masked) << c.text;
}

// The text counts whole seconds and becomes hundredths: "2" gives 200, and "21474836" gives
// 2147483600, which fits in int32_t. "21474837" would need 2147483700 and falls back to the
// default 600000. So do null, empty, zero, negative values and text with anything besides digits,
// such as "2s" or " 2".
TEST(RHSAgentText, ReplyTimeoutComesFromWholeSeconds)
{
    struct Case {
        const char* text;
        int32_t hundredths;
    } cases[] = {
        {nullptr, 600000}, {"", 600000},         {"2", 200},     {"21474836", 2147483600}, {"0", 600000},
        {"-5", 600000},    {"21474837", 600000}, {"2s", 600000}, {" 2", 600000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(agentReplyTimeout(c.text), c.hundredths) << (c.text ? c.text : "null");
}

// With a prefix, PARAMS is "korvessafile " plus the prefix, an underscore and the suffix when
// given, then the kind: "run7" and "_source" give "run7__source_rh". Without a prefix the suffix
// is ignored and the name ends in a counter that the prefixed starts here do not advance. It reads
// 00000000 and then 00000001, so these two cases must stay in this order.
TEST(RHSAgentStart, SessionNamesFromPrefixSuffixOrTheCounter)
{
    ScriptedAgentHost host;
    struct Case {
        const char* prefix;
        const char* suffix;
        int kind;
        std::string params;
    } cases[] = {
        {"p1", nullptr, RHSAgent::KindRowHash, "korvessafile p1_rh"},
        {"run7", "_source", RHSAgent::KindRowHash, "korvessafile run7__source_rh"},
        {"c", "t", RHSAgent::KindCoos, "korvessafile c_t_coos"},
        {nullptr, "ignored", RHSAgent::KindRowHash, "_00000000"},
        {nullptr, nullptr, RHSAgent::KindRowHash, "_00000001"},
    };
    for (const Case& c : cases) {
        RHSAgent agent(c.kind, managerOf(host));
        agent.setSessionName(c.prefix, c.suffix);
        ASSERT_TRUE(agent.start()) << agent.getErrorText();
        // One host serves all cases, so the newest START request is the one this agent sent.
        const std::string params = startParams(startRequests(host).back());
        if (c.prefix) {
            EXPECT_EQ(params, c.params);
        } else {
            // host_port(6)_table id(8)_counter(8)
            EXPECT_EQ(params.substr(params.size() - c.params.size()), c.params) << params;
            // The sync table's 42 appears as the eight-digit table id.
            EXPECT_NE(params.find("_00000042_"), std::string::npos) << params;
        }
    }
}

// A cpu of -1 and a priority of 0 leave CPU and PRI out of the request. NAME gets exactly one '$'
// whether or not the given name has one. trace and debug append " trace " and " debugme " to
// PARAMS, which gives the double space between them.
TEST(RHSAgentStart, StartOptionsAndTraceSwitches)
{
    struct Case {
        int cpu;
        int priority;
        const char* process;
        bool trace;
        bool debug;
        std::string request;
    } cases[] = {
        {-1, 0, "", false, false, "KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s_rh\t"},
        {3, 150, "AGT1", false, false,
         "KORVESSA\tSTART\tKORVAGT\tCPU\t3\tPRI\t150\tNAME\t$AGT1\tPARAMS\tkorvessafile s_rh\t"},
        {-1, 0, "$AGT1", true, true,
         "KORVESSA\tSTART\tKORVAGT\tNAME\t$AGT1\tPARAMS\tkorvessafile s_rh trace  debugme \t"},
    };
    for (const Case& c : cases) {
        // A fresh host per case makes the single START the one built from these options.
        ScriptedAgentHost host;
        RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
        agent.setSessionName("s", nullptr);
        agent.setCpu(c.cpu);
        agent.setPriority(c.priority);
        agent.setProcessName(c.process);
        agent.setTrace(c.trace);
        agent.setDebug(c.debug);
        ASSERT_TRUE(agent.start()) << agent.getErrorText();
        ASSERT_EQ(startRequests(host).size(), 1u);
        EXPECT_EQ(startRequests(host)[0], c.request);
    }
}

TEST(RHSAgentStart, ProcessNameWithATabFailsBeforeAnythingIsSent)
{
    // start() rejects a process name holding a TAB, a newline or the byte 0x01 before sending
    // anything, and the remote message names the process name as the reason.
    for (const char* name : {"A\tB", "A\nB", "A\x01"}) {
        ScriptedAgentHost host;
        RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
        agent.setProcessName(name);
        EXPECT_FALSE(agent.start());
        EXPECT_EQ(agent.getLastError(), RHSErrorRemote);
        EXPECT_STREQ(agent.getLastErrorMessage(), "Cannot start agent");
        EXPECT_NE(std::string(agent.getLastRemoteErrorMessage()).find("process name"), std::string::npos);
        EXPECT_TRUE(host.managerRequests().empty());
        EXPECT_FALSE(agent.isStarted());
    }
}

TEST(RHSAgentStart, UnreachableManagerCannotStart)
{
    // The host is destroyed at the end of the block, so nothing listens on the port it had. The
    // refused start reports remote error 1.
    uint16_t port;
    {
        ScriptedAgentHost gone;
        port = gone.managerPort();
    }
    RHSAgent agent(RHSAgent::KindMeta, QVMgr("127.0.0.1", port, "sarvex"));
    EXPECT_FALSE(agent.start());
    EXPECT_EQ(agent.getLastError(), RHSErrorRemote);
    EXPECT_STREQ(agent.getLastErrorMessage(), "Cannot start agent");
    EXPECT_EQ(agent.getLastRemoteError(), 1);
}

// A manager that answers, but not as a manager does: the reason is in the
// agent's error text, not an empty "Cannot start agent ".
TEST(RHSAgentStart, MalformedManagerReplyIsTheReason)
{
    // Both a reply without OK and one with an empty second field make start() fail. The error text
    // joins "Cannot start agent" and the handshake's "Malformed MGR response" with one space.
    for (const char* reply : {"ERR\tx", "OK\tA\t\tsarvex\tC\t0000000100030019\t"}) {
        SCOPED_TRACE(reply);
        ScriptedManager script(reply);
        RHSAgent agent(RHSAgent::KindMeta, QVMgr("127.0.0.1", script.port(), "sarvex"));
        EXPECT_FALSE(agent.start());
        EXPECT_EQ(agent.getLastError(), RHSErrorRemote);
        EXPECT_EQ(agent.getErrorText(), "Cannot start agent Malformed MGR response");
    }
}

TEST(RHSAgentStart, ManagerOfAnotherDatabaseKindFailsTheKindCheck)
{
    ScriptedAgentHost host;
    // The host's manager reports "sarvex" while this agent expects "db2", so the start fails at
    // the kind check and the remote message carries the reported kind.
    RHSAgent agent(RHSAgent::KindMeta, QVMgr("127.0.0.1", host.managerPort(), "db2"));
    EXPECT_FALSE(agent.start());
    EXPECT_EQ(agent.getLastError(), RHSErrorDbmsTypeCheck);
    EXPECT_STREQ(agent.getLastErrorMessage(), "Agent DBMS type check failed.");
    EXPECT_NE(std::string(agent.getLastRemoteErrorMessage()).find("sarvex"), std::string::npos);
}

TEST(RHSAgentStart, StartedLineNamesPortAndSocket)
{
    LogCapture log;
    ScriptedAgentHost host;
    RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
    ASSERT_TRUE(agent.start());
    EXPECT_TRUE(agent.start()); // started: nothing more happens
    EXPECT_EQ(startRequests(host).size(), 1u);
    // The single started line names the agent port the host opened.
    EXPECT_EQ(linesWith(log.text(), ") started on port " + std::to_string(host.agentPort()) + ", socket ").size(), 1u)
        << log.text();
}

// Two threads start agents through one manager at once. The exclusive-access lines must come as an
// acquire followed by the same agent's relinquish, twice and never interleaved, so only one agent
// holds the manager exchange at a time.
TEST(RHSAgentStart, TwoStartsThroughOneManagerAlternateStrictly)
{
    LogCapture log;
    ScriptedAgentHost host;
    RHSAgent first(RHSAgent::KindRowHash, managerOf(host));
    RHSAgent second(RHSAgent::KindRowHash, managerOf(host));
    bool started[2] = {false, false};
    std::thread a([&] { started[0] = first.start(); });
    std::thread b([&] { started[1] = second.start(); });
    a.join();
    b.join();
    ASSERT_TRUE(started[0] && started[1]);

    std::vector<std::string> lines = linesWith(log.text(), "exclusive access to MGR (127.0.0.1:");
    ASSERT_EQ(lines.size(), 4u) << log.text();
    for (size_t i = 0; i < lines.size(); i += 2) {
        ASSERT_NE(lines[i].find(") acquired exclusive"), std::string::npos) << lines[i];
        ASSERT_NE(lines[i + 1].find(") relinquished exclusive"), std::string::npos) << lines[i + 1];
        // The same agent acquires and relinquishes.
        const std::string holder = lines[i].substr(lines[i].find("Agent (0x"), 27);
        EXPECT_NE(lines[i + 1].find(holder), std::string::npos) << lines[i + 1];
    }
}

TEST(RHSAgentStart, ManagerThatAnswersWithItsOwnPortIsNeverAskedToStartAgain)
{
    // Every agent request gets a plain success answer. The second argument makes the manager
    // answer START with its own port, as the test name says.
    ScriptedAgentHost host([](const std::string&) { return ScriptedAgentHost::ok(); }, true);
    {
        RHSAgent first(RHSAgent::KindRowHash, managerOf(host));
        ASSERT_TRUE(first.start()) << first.getErrorText();
        first.hangup();
    }
    // Before the second agent, the manager has seen only the first handshake and its START.
    EXPECT_EQ(host.managerRequests().size(), 2u); // VERSION, START
    RHSAgent second(RHSAgent::KindCoos, managerOf(host));
    ASSERT_TRUE(second.start()) << second.getErrorText();
    second.hangup(); // the host has seen the connection once it answered
    std::vector<std::string> requests = host.managerRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], "KORVESSA\tVERSION\t");
    // Both agents still reached the agent side, though the second sent no START.
    EXPECT_EQ(host.agentConnections(), 2);
}

TEST(RHSAgentStart, AgentWithAStaticPortIsReachedWithoutAStartRequest)
{
    ScriptedAgentHost host;
    RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
    // With a static port set, start() sends no START, so the manager sees only the handshake.
    agent.setStaticPort(host.agentPort());
    ASSERT_TRUE(agent.start()) << agent.getErrorText();
    EXPECT_EQ(host.managerRequests(), std::vector<std::string>{"KORVESSA\tVERSION\t"});
    // The agent's port is not the manager's: later starts still ask for one.
    RHSAgent other(RHSAgent::KindCoos, managerOf(host));
    ASSERT_TRUE(other.start());
    EXPECT_EQ(startRequests(host).size(), 1u);
}

// The scripted reply goes only to the catalog list request. An IPC reply with a nonzero code is a
// remote error carrying its code and msg. Any other root, a missing final NUL, unparsable XML or a
// missing code is malformed. A good reply without a catalogs part counts as unexpected contents.
TEST(RHSAgentRequest, RepliesThatFailTheChecks)
{
    struct Case {
        const char* name;
        std::string reply;
        RHSError error;
        const char* message;
        int remote;
        const char* remoteMessage;
    } cases[] = {
        {"agent error", std::string("<IPC code=\"12\" msg=\"boom\"/>") + '\0', RHSErrorRemote,
         "Agent replied with error code", 12, "boom"},
        {"other root", std::string("<x/>") + '\0', RHSErrorMessageMalformed, "Agent reply is malformed", 0, ""},
        {"no NUL", "<IPC code=\"0\"><catalogs/></IPC>", RHSErrorMessageMalformed, "Agent reply is malformed", 0, ""},
        {"not XML", std::string("<IPC code=") + '\0', RHSErrorMessageMalformed, "Agent reply is malformed", 0, ""},
        {"no code", std::string("<IPC><catalogs/></IPC>") + '\0', RHSErrorMessageMalformed, "Agent reply is malformed",
         0, ""},
        {"no catalogs", std::string("<IPC code=\"0\"/>") + '\0', RHSErrorMessageContents,
         "Unexpected contents in agent reply", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures c by reference, which holds because the host is destroyed at the end
        // of each iteration.
        ScriptedAgentHost host([&](const std::string& request) {
            if (request.find("rqst-meta-list-catalogs") != std::string::npos)
                return ScriptedAgentHost::Reply{true, c.reply};
            return ScriptedAgentHost::ok();
        });
        RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
        ASSERT_TRUE(agent.start());
        EXPECT_EQ(agent.listCatalogs(), nullptr);
        EXPECT_EQ(agent.getLastError(), c.error);
        EXPECT_STREQ(agent.getLastErrorMessage(), c.message);
        EXPECT_EQ(agent.getLastRemoteError(), c.remote);
        EXPECT_STREQ(agent.getLastRemoteErrorMessage(), c.remoteMessage);
    }
}

TEST(RHSAgentRequest, ErrorTextJoinsLocalAndRemoteText)
{
    // Every request, the catalog list among them, gets the same error reply.
    ScriptedAgentHost host(
        [](const std::string&) { return ScriptedAgentHost::text("<IPC code=\"12\" msg=\"boom\"/>"); });
    RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
    ASSERT_TRUE(agent.start());
    EXPECT_EQ(agent.listSchemas("c"), nullptr);
    // getErrorText joins the local message and the agent's msg with one space.
    EXPECT_EQ(agent.getErrorText(), "Agent replied with error code boom");
    agent.clearErrors();
    EXPECT_EQ(agent.getLastError(), RHSErrorNone);
    EXPECT_STREQ(agent.getLastErrorMessage(), "");
    EXPECT_STREQ(agent.getLastRemoteErrorMessage(), "");
}

// The catalog list result comes positioned on its catalogs part, so getNext(10) yields both
// entries at once.
TEST(RHSAgentRequest, ListReplyIsPositionedOnItsPart)
{
    ScriptedAgentHost host([](const std::string&) {
        return ScriptedAgentHost::text("<IPC code=\"0\"><catalogs><c>A</c><c>B</c></catalogs></IPC>");
    });
    RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
    ASSERT_TRUE(agent.start());
    std::unique_ptr<MetaResult> catalogs = agent.listCatalogs();
    ASSERT_NE(catalogs, nullptr) << agent.getErrorText();
    EXPECT_EQ(catalogs->getKind(), MetaResult::KindCatalogs);
    EXPECT_EQ(catalogs->getNext(10).size(), 2u);
}

// The payload is every byte after the reply's first NUL. An empty payload gives length 0, which
// the row-hash loop elsewhere reads as the end of a query, and "ab\0c" keeps all four bytes, its
// own NUL included.
TEST(RHSAgentRequest, NextBlockCarriesTheBytesBehindTheNul)
{
    struct Case {
        std::string payload;
    } cases[] = {{""}, {std::string("ab\0c", 4)}};
    for (const Case& c : cases) {
        ScriptedAgentHost host([&](const std::string&) {
            return ScriptedAgentHost::Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + c.payload};
        });
        RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
        ASSERT_TRUE(agent.start());
        std::unique_ptr<MetaResult> block = agent.getNextBlock();
        ASSERT_NE(block, nullptr) << agent.getErrorText();
        ASSERT_EQ(block->getPayloadLength(), int32_t(c.payload.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->getPayload()), c.payload.size()), c.payload);
    }
}

TEST(RHSAgentRequest, SilentAgentTimesOut)
{
    // The timeout is taken when the agent is constructed, so the variable is set just before and
    // removed just after. "2" means a 2 s wait, and a silent agent makes getStats fail as a read
    // error with remote code 3.
    setenv("KORVESSA_AGENT_REPLY_TIMEOUT", "2", 1);
    ScriptedAgentHost host([](const std::string&) { return ScriptedAgentHost::silent(); });
    RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
    unsetenv("KORVESSA_AGENT_REPLY_TIMEOUT");
    ASSERT_TRUE(agent.start());
    EXPECT_EQ(agent.getStats(), nullptr);
    EXPECT_EQ(agent.getLastError(), RHSErrorIpcRead);
    EXPECT_STREQ(agent.getLastErrorMessage(), "Failure receiving command from the agent");
    EXPECT_EQ(agent.getLastRemoteError(), 3);
    // The text names the agent and the reply it owes.
    EXPECT_EQ(std::string(agent.getLastRemoteErrorMessage()),
              "Timeout waiting for message (agent 127.0.0.1:" + std::to_string(host.agentPort()) +
                  " sent no complete reply within 2 s, awaiting the reply to rqst-stats)");
}

// Without start() nothing is connected, so each request fails at sending and the manager never
// sees a request.
TEST(RHSAgentRequest, NeverStartedAgentFailsAtSending)
{
    ScriptedAgentHost host;
    RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
    EXPECT_EQ(agent.listCatalogs(), nullptr);
    EXPECT_EQ(agent.getLastError(), RHSErrorIpcWrite);
    EXPECT_STREQ(agent.getLastErrorMessage(), "Failure sending command to the agent");
    QVConnectionDatatypes types;
    EXPECT_FALSE(agent.getTypeInfo(types));
    EXPECT_EQ(agent.getLastError(), RHSErrorIpcWrite);
    EXPECT_TRUE(host.managerRequests().empty());
}

// hangup() on an agent never started sends nothing and logs nothing, and neither does its
// destruction.
TEST(RHSAgentRequest, HangupOfANeverStartedAgentDoesNothing)
{
    LogCapture log;
    ScriptedAgentHost host;
    {
        RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
        agent.hangup();
    }
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(host.agentRequests().empty());
}

TEST(RHSAgentRequest, DestructionHangsUpAStartedAgent)
{
    LogCapture log;
    ScriptedAgentHost host;
    {
        RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
        ASSERT_TRUE(agent.start());
        RHSAgent copy(agent); // copies share the agent: only the last one hangs up
    }
    // The hangup sent at destruction is the only agent request, since nothing else was asked.
    std::vector<std::string> requests = host.agentRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("rqst-meta-hangup"), std::string::npos);
    EXPECT_EQ(linesWith(log.text(), ") stopped on socket ").size(), 1u);
}

// With tracing on, the start is logged with its command line and options, and exchanges are traced
// in both directions. The logon's password attribute appears only masked, while the agent itself
// still gets the real value.
TEST(RHSAgentRequest, TraceShowsRequestsWithTheLogonPasswordMasked)
{
    LogCapture log;
    // The flags stay set until trace goes out of scope at the end of the test.
    TraceFlags trace("0x40");
    ScriptedAgentHost host;
    RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
    agent.setSessionName("s", nullptr);
    agent.setCpu(2);
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(agent.logon("scott", "tiger@inst", true)) << agent.getErrorText();
    const std::string text = log.text();
    EXPECT_EQ(linesWith(text, "starting with command line: korvessafile s_rh").size(), 1u) << text;
    EXPECT_EQ(linesWith(text, "startup options: CPU\t2\t").size(), 1u) << text;
    EXPECT_GE(linesWith(text, "XML AGENT TRACE (SEND, 0x").size(), 1u);
    EXPECT_NE(text.find("password=\"********\""), std::string::npos) << text;
    EXPECT_EQ(text.find("tiger"), std::string::npos);
    EXPECT_GE(linesWith(text, "XML AGENT TRACE (RECV, 0x").size(), 1u);
    // The agent itself got the password.
    EXPECT_NE(host.agentRequests()[0].find("password=\"tiger@inst\""), std::string::npos);
}

// An agent whose logon reply carries agent information without "SortNull"
// is taken to sort nulls high, as the agent information itself answers for a
// missing item; the run then orders nulls high on both sides.
TEST(RHSAgentRequest, AnAgentThatOmitsSortNullIsTakenToSortNullsHigh)
{
    // Type info fails with code 7; every other request, the logon among them, gets agent
    // information without SortNull.
    ScriptedAgentHost host([](const std::string& request) {
        if (request.find("rqst-type-info") != std::string::npos)
            return ScriptedAgentHost::text("<IPC code=\"7\" msg=\"no types\"/>");
        return ScriptedAgentHost::text(
            "<IPC code=\"0\"><agent-info><info-item name=\"Version\" value=\"1\"/></agent-info></IPC>");
    });
    RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
    ASSERT_TRUE(agent.start());
    EXPECT_TRUE(agent.logon("u", "p", false));
    EXPECT_EQ(agent.getAgentInfo().getValue("Version"), "1") << "the reply's items were read";
    EXPECT_EQ(agent.getAgentInfo().getValue("SortNull"), "high");
}

// A failed type-info request does not fail the logon: logon() returns true yet leaves remote error
// 7 as the last error, and the datatypes stay empty.
TEST(RHSAgentRequest, LogonSucceedsWhenTheTypeInfoRequestFails)
{
    ScriptedAgentHost host([](const std::string& request) {
        if (request.find("rqst-type-info") != std::string::npos)
            return ScriptedAgentHost::text("<IPC code=\"7\" msg=\"no types\"/>");
        return ScriptedAgentHost::text(
            "<IPC code=\"0\"><agent-info><info-item name=\"SortNull\" value=\"low\"/></agent-info></IPC>");
    });
    RHSAgent agent(RHSAgent::KindRowHash, managerOf(host));
    ASSERT_TRUE(agent.start());
    EXPECT_TRUE(agent.logon("u", "p", false));
    EXPECT_EQ(agent.getAgentInfo().getValue("SortNull"), "low");
    EXPECT_EQ(agent.getLastError(), RHSErrorRemote);
    EXPECT_EQ(agent.getLastRemoteError(), 7);
    EXPECT_TRUE(agent.getDatatypes().isEmpty());
}

// A type entry that cannot be read makes getTypeInfo fail with the datatype error and leaves the
// given collection empty.
TEST(RHSAgentRequest, UnreadableTypeInfoIsADatatypeError)
{
    ScriptedAgentHost host([](const std::string&) {
        return ScriptedAgentHost::text(
            "<IPC code=\"0\"><type-info><types><type name=\"X\"/></types></type-info></IPC>");
    });
    RHSAgent agent(RHSAgent::KindMeta, managerOf(host));
    ASSERT_TRUE(agent.start());
    QVConnectionDatatypes types;
    EXPECT_FALSE(agent.getTypeInfo(types));
    EXPECT_EQ(agent.getLastError(), RHSErrorDatatypeInfo);
    EXPECT_STREQ(agent.getLastErrorMessage(), "Could to read datatypes info");
    EXPECT_TRUE(types.isEmpty());
}

// The request's text ends at its first NUL, and the record follows as a binary trailer that is
// compared whole. The three reply bytes after the NUL come back as the payload.
TEST(RHSAgentRequest, CheckRowSendsTheRecordBehindTheText)
{
    ScriptedAgentHost host([](const std::string&) {
        return ScriptedAgentHost::Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + "row"};
    });
    RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
    ASSERT_TRUE(agent.start());
    const int64_t time = 0x123456789ALL;
    const char source[] = "ABCDE";
    OOSRec record(1, 1, 0, time, RowBuffer(source, 5, 0), RowBuffer(), 0);
    std::unique_ptr<MetaResult> answer = agent.checkRowOos(record);
    ASSERT_NE(answer, nullptr) << agent.getErrorText();
    EXPECT_EQ(answer->getPayloadLength(), 3);

    // This agent was asked only for the one check, so it is the first request the host recorded.
    std::string request = host.agentRequests().at(0);
    size_t nul = request.find('\0');
    ASSERT_NE(nul, std::string::npos);
    EXPECT_NE(request.find("type=\"rqst-check-row-oos\""), std::string::npos);
    const std::string trailer = request.substr(nul + 1);
    const unsigned char expected[] = {0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x34, 0x56,
                                      0x78, 0x9A, 'S',  0x00, 0x00, 0x00, 0x05, 'A',  'B',  'C',  'D',  'E'};
    EXPECT_EQ(trailer, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(RHSAgentRequest, CheckRowWithBothRows)
{
    ScriptedAgentHost host;
    RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
    ASSERT_TRUE(agent.start());
    // The record carries both a source and a target row; only the request is checked.
    OOSRec record(2, 0, 7, 1, RowBuffer("s", 1, 0), RowBuffer("tt", 2, 0), 0);
    ASSERT_NE(agent.checkRowOos(record), nullptr) << agent.getErrorText();
    std::string request = host.agentRequests().at(0);
    // If the request had no NUL, npos + 1 would wrap to 0, so the trailer would be the whole
    // request and the comparison would fail.
    const std::string trailer = request.substr(request.find('\0') + 1);
    const unsigned char expected[] = {0,   0, 0, 23, 0, 2,   0,   0, 0, 7, 0, 0,   0,  1,
                                      'S', 0, 0, 0,  1, 's', 'T', 0, 0, 0, 2, 't', 't'};
    EXPECT_EQ(trailer, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// Checks sent ahead are answered in order; the plain success answer, an
// answer with more text and an error answer each come out as one answer.
TEST(RHSAgentRequest, ChecksInFlightAreAnsweredInOrder)
{
    // The host's thread answers the requests one after the other.
    int answered = 0;
    // Only the host's thread touches the counter. The first two answers succeed and carry "one"
    // and "two", and every later answer is an error with code 5.
    ScriptedAgentHost host([&answered](const std::string&) {
        switch (++answered) {
        case 1:
            return ScriptedAgentHost::Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + "one"};
        case 2:
            return ScriptedAgentHost::Reply{true, std::string("<IPC code=\"0\" note=\"x\"/>") + '\0' + "two"};
        default:
            return ScriptedAgentHost::text("<IPC code=\"5\" msg=\"no such key\"/>");
        }
    });
    RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
    ASSERT_TRUE(agent.start());
    // All three checks are sent before any answer is read, so the answers are matched to checks by
    // order alone.
    for (const char* row : {"1", "2", "3"})
        ASSERT_TRUE(agent.sendCheckRowOos(OOSRec(1, 1, 0, 0, RowBuffer(row, 1, 0), RowBuffer(), 0)));
    for (const char* expected : {"one", "two"}) {
        const unsigned char* payload = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(agent.receiveCheckRowOos(&payload, &length)) << agent.getErrorText();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload), size_t(length)), expected);
    }
    const unsigned char* payload = nullptr;
    int32_t length = 0;
    // The third check's error answer makes receiveCheckRowOos return false and sets the remote
    // code and msg.
    EXPECT_FALSE(agent.receiveCheckRowOos(&payload, &length));
    EXPECT_EQ(agent.getLastError(), RHSErrorRemote);
    EXPECT_EQ(agent.getLastRemoteError(), 5);
    EXPECT_STREQ(agent.getLastRemoteErrorMessage(), "no such key");
}

// The check has a source row only, with an empty target row.
OOSRec checkOf(const std::string& row)
{
    return OOSRec(1, 1, 0, 0, RowBuffer(row.data(), int32_t(row.size()), 0), RowBuffer(), 0);
}

// Checks packed and written by the sender thread, handed over in groups of
// different sizes: the agent inflates every one (one deflate stream across
// the groups and the thread's chunks) and the answers come back in order.
// Small groups the thread packs itself come between large ones whose slices
// the deflaters pack while the thread writes the group before (the last
// frames of its own slice in one write with the deflater's). Also with an
// agent that answers slowly now and then, so that groups pile up.
TEST(RHSAgentCheckSender, ChecksFromTheSenderThreadAreAnsweredInOrder)
{
    // Row lengths cycle through 50 sizes. Hand-overs come at irregular points, after i of 3, 100,
    // 197, 294, 391 and so on, and at every multiple of 11 above 300. The slow host sleeps 3 ms
    // whenever its count of answers is 7 modulo 50.
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow);
        std::atomic<int> answered{0};
        ScriptedAgentHost host([&answered, slow](const std::string&) {
            // The count is read here and increased only after the answer is built, both on the
            // host's thread.
            if (slow && answered % 50 == 7)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return ScriptedAgentHost::Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + std::to_string(answered++)};
        });
        RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
        ASSERT_TRUE(agent.start());
        ASSERT_TRUE(agent.startCheckSender());
        const int checks = 600;
        for (int i = 0; i < checks; ++i) {
            // Check numbers start at 0 and grow by one for each check handed to sendCheckRowOos.
            EXPECT_EQ(agent.nextCheckRowOosNumber(), uint64_t(i));
            ASSERT_TRUE(agent.sendCheckRowOos(checkOf("row " + std::to_string(i) + std::string(size_t(i % 50), 'r'))));
            if (i % 97 == 3 || (i > 300 && i % 11 == 0))
                ASSERT_TRUE(agent.flushCheckRowOos());
        }
        ASSERT_TRUE(agent.flushCheckRowOos());
        for (int i = 0; i < checks; ++i) {
            // Each answer is read only after waitCheckRowOosSent reports 0, meaning check i has
            // been written.
            ASSERT_EQ(agent.waitCheckRowOosSent(uint64_t(i)), 0) << i;
            const unsigned char* payload = nullptr;
            int32_t length = 0;
            ASSERT_TRUE(agent.receiveCheckRowOos(&payload, &length)) << agent.getErrorText();
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(payload), size_t(length)), std::to_string(i));
        }
        EXPECT_FALSE(agent.checkRowOosSendFailed());
        // The host saw exactly 600 requests, each ending with its own row text, in the order sent.
        const std::vector<std::string> requests = host.agentRequests();
        ASSERT_EQ(requests.size(), size_t(checks));
        for (int i = 0; i < checks; ++i) {
            const std::string row = "row " + std::to_string(i) + std::string(size_t(i % 50), 'r');
            ASSERT_EQ(requests[size_t(i)].substr(requests[size_t(i)].size() - row.size()), row) << i;
        }
    }
}

// The agent drops the connection after the third check: the checks written
// before are answered or fail as reads, and every check handed over later
// is never written, without waiting for any reply; also when the later group
// is large enough to be packed in slices beside the sender thread, and when
// several later groups are handed over, so that the deflaters pack the next
// group's slices while the thread writes the one before.
TEST(RHSAgentCheckSender, AFailedWriteLeavesExactlyTheLaterChecksUnsent)
{
    struct Case {
        int later;
        int group; // checks per hand-over
    };
    for (const Case c : {Case{3, 3}, Case{64, 64}, Case{300, 40}}) {
        const int later = c.later;
        SCOPED_TRACE(later);
        std::atomic<int> seen{0};
        ScriptedAgentHost host([&seen](const std::string&) {
            // The host drops the connection at its third request. The first two checks are
            // answered, and the third is written but its answer fails as a read, so the write side
            // is not yet marked as failed.
            if (++seen == 3)
                return ScriptedAgentHost::Reply{false, std::string(), true};
            return ScriptedAgentHost::Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + "x"};
        });
        RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
        ASSERT_TRUE(agent.start());
        ASSERT_TRUE(agent.startCheckSender());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(agent.sendCheckRowOos(checkOf("r" + std::to_string(i))));
        ASSERT_TRUE(agent.flushCheckRowOos());
        const unsigned char* payload = nullptr;
        int32_t length = 0;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(agent.waitCheckRowOosSent(uint64_t(i)), 0);
            ASSERT_TRUE(agent.receiveCheckRowOos(&payload, &length)) << agent.getErrorText();
        }
        ASSERT_EQ(agent.waitCheckRowOosSent(2), 0);
        EXPECT_FALSE(agent.receiveCheckRowOos(&payload, &length));
        EXPECT_EQ(agent.getLastError(), RHSErrorIpcRead);
        EXPECT_FALSE(agent.checkRowOosSendFailed());

        for (int i = 3; i < 3 + later; ++i) {
            ASSERT_TRUE(agent.sendCheckRowOos(checkOf("r" + std::to_string(i))));
            // Example: with 300 later checks in groups of 40, a hand-over follows i = 42, 82, 122
            // and so on, where (i - 2) % 40 is 0, and the final flush hands over the rest.
            if ((i - 2) % c.group == 0)
                ASSERT_TRUE(agent.flushCheckRowOos());
        }
        ASSERT_TRUE(agent.flushCheckRowOos());
        // Every later check reports 1, meaning not written, within 5 s in all, so none waited for
        // a reply; the host still holds only the first three requests.
        const auto begun = std::chrono::steady_clock::now();
        for (uint64_t i = 3; i < uint64_t(3 + later); ++i)
            EXPECT_EQ(agent.waitCheckRowOosSent(i), 1) << i;
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
        EXPECT_TRUE(agent.checkRowOosSendFailed());
        EXPECT_EQ(host.agentRequests().size(), 3u);
    }
}

// An agent that stops reading: the sender's write waits for room until the
// sender is stopped, which ends it at once; the checks not written never go.
// Also when the checks come in many groups, so that the stop finds the
// deflaters packing slices of the groups after the one being written (and
// the thread holding its own slice's last frames back to write them with
// the deflater's). Once the agent reads again it gets exactly the checks
// reported written, each whole.
TEST(RHSAgentCheckSender, StopEndsAWriteThatWaitsForRoom)
{
    for (const int group : {400, 40}) {
        SCOPED_TRACE(group);
        std::atomic<bool> release{false};
        ScriptedAgentHost host([&release](const std::string&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return ScriptedAgentHost::ok();
        });
        RHSAgent agent(RHSAgent::KindCoos, managerOf(host));
        ASSERT_TRUE(agent.start());
        agent.reserveSendRoom(64 * 1024);
        ASSERT_TRUE(agent.startCheckSender());
        // Rows that do not deflate: far more than the sockets on both ends hold.
        std::string row(60000, '\0');
        // A fixed seed gives the same row bytes on every run; 400 rows of 60000 bytes are
        // 24,000,000 bytes.
        uint32_t state = 12345;
        for (char& c : row) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
        const int checks = 400;
        for (int i = 0; i < checks; ++i) {
            // The first byte tags each check with its number, wrapping after 256, so that the
            // requests the host receives can be checked in order.
            row[0] = char(i);
            ASSERT_TRUE(agent.sendCheckRowOos(checkOf(row)));
            if ((i + 1) % group == 0)
                ASSERT_TRUE(agent.flushCheckRowOos());
        }
        ASSERT_TRUE(agent.flushCheckRowOos());
        // One more queued and never handed over.
        ASSERT_TRUE(agent.sendCheckRowOos(checkOf("late")));
        // The pause gives the sender time to fill the sockets and wait in its write before the
        // stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto begun = std::chrono::steady_clock::now();
        agent.stopCheckSender();
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
        // After the stop, the last check handed over and the "late" check never handed over both
        // report 1.
        EXPECT_EQ(agent.waitCheckRowOosSent(uint64_t(checks - 1)), 1);
        EXPECT_EQ(agent.waitCheckRowOosSent(uint64_t(checks)), 1);
        // The checks reported written form an unbroken run from 0, and every check after that run
        // reports 1.
        size_t written = 0;
        while (written < size_t(checks) && agent.waitCheckRowOosSent(written) == 0)
            ++written;
        for (size_t i = written; i < size_t(checks); ++i)
            ASSERT_EQ(agent.waitCheckRowOosSent(i), 1) << i;
        EXPECT_GT(written, 0u);
        // Once the host reads again, it gets up to 10 s to record the written checks and 100 ms
        // more to show that no extra request arrives.
        release = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (host.agentRequests().size() < written && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::string> requests = host.agentRequests();
        ASSERT_EQ(requests.size(), written);
        // Each request ends with its whole row, whose first byte is the check's tag, so the
        // requests are exactly the written checks in order.
        for (size_t i = 0; i < written; ++i) {
            ASSERT_GE(requests[i].size(), row.size());
            ASSERT_EQ(requests[i][requests[i].size() - row.size()], char(i)) << i;
        }
    }
}

TEST(RHSAgentDump, NamesEveryLastError)
{
    // Error codes 0 to 7 each have a name.
    for (int error = 0; error <= 7; ++error)
        EXPECT_NE(std::string(rhsErrorName(error)), "RHSErrorUnknown");
    EXPECT_STREQ(rhsErrorName(6), "RHSErrorDatatypeInfo");
    EXPECT_STREQ(rhsErrorName(7), "RHSErrorDbmsTypeCheck");
    LogCapture log;
    RHSAgent agent(RHSAgent::KindMeta, QVMgr("hostA", 7809, "sarvex"));
    // dump() logs each field on its own TAB-indented line, also for an agent that was never
    // started.
    agent.dump();
    const std::string text = log.text();
    EXPECT_EQ(linesWith(text, "\tManager name:          hostA").size(), 1u) << text;
    EXPECT_EQ(linesWith(text, "\tManager port:          7809").size(), 1u);
    EXPECT_EQ(linesWith(text, "\tstarted:               false").size(), 1u);
    EXPECT_EQ(linesWith(text, "\tlastError:             RHSErrorNone").size(), 1u);
}

TEST(RHSAgentLogonPassword, InstanceNameFollowsAnAtSign)
{
    QVConnection connection;
    connection.setAttribute(QVConnection::Password, "pw");
    // Without an instance name the password is used as it stands.
    EXPECT_EQ(RHSAgent::logonPassword(connection), "pw");
    connection.setAttribute(QVConnection::InstanceName, "orcl");
    EXPECT_EQ(RHSAgent::logonPassword(connection), "pw@orcl");
}

// A new connection gets a handle and a metadata agent. An unknown handle throws
// MetaSessionBadConnHandle with the handle printed as 16 hex digits, so 0x1234abcd shows as
// 0x000000001234abcd, and the end of the session hangs up the started agent.
TEST(MetaSessionAgents, SessionOwnsItsAgentsByHandle)
{
    ScriptedAgentHost host;
    {
        MetaSession session;
        const uint64_t handle = session.newConnection(managerOf(host));
        EXPECT_TRUE(session.isConnection(handle));
        EXPECT_EQ(session._getAgent(handle).getKind(), RHSAgent::KindMeta);
        ASSERT_TRUE(session.startAgent(handle));
        ASSERT_TRUE(session.logon(handle, "u", "p", true));
        // Flipping the lowest bit of a valid handle must not give another connection.
        EXPECT_FALSE(session.isConnection(handle ^ 1));
        try {
            session._getAgent(0x1234abcdULL);
            ADD_FAILURE() << "no exception";
        } catch (const MetaSessionBadConnHandle& e) {
            EXPECT_STREQ(e.getMessage(), "No such handle: 0x000000001234abcd");
        }
        EXPECT_THROW(session.startAgent(0x1234abcdULL), MetaSessionBadConnHandle);
    }
    // The session's end deleted the started agent, which hung up.
    std::vector<std::string> requests = host.agentRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find("rqst-meta-hangup"), std::string::npos);
}

TEST(MetaSessionAgents, RemovedAgentHangsUpAndIsGone)
{
    ScriptedAgentHost host;
    MetaSession session;
    const uint64_t handle = session.newConnection(managerOf(host));
    ASSERT_TRUE(session.startAgent(handle));
    // removeConnection hangs up the started agent at once and forgets its handle, so the hangup is
    // the only agent request.
    session.removeConnection(handle);
    EXPECT_FALSE(session.isConnection(handle));
    ASSERT_EQ(host.agentRequests().size(), 1u);
    EXPECT_NE(host.agentRequests()[0].find("rqst-meta-hangup"), std::string::npos);
}

// A session holds 100 connections, and the 101st throws HandleMgrNoMoreHandles. The agents are
// never started, so the manager at port 1 is not needed.
TEST(MetaSessionAgents, HundredAndFirstAgentDoesNotFit)
{
    MetaSession session;
    const QVMgr manager("127.0.0.1", 1, "sarvex");
    for (int i = 0; i < 100; ++i)
        session.newConnection(manager);
    EXPECT_THROW(session.newConnection(manager), HandleMgrNoMoreHandles);
}

} // namespace
