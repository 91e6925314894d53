// What a client that nobody here wrote can send: raw SOAP over the real
// listener on loopback, with handles of other sessions, guessed handles, bad
// names and ports, bodies that are no XML, and lists left open. The server
// answers each with its own fault and keeps serving.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ServerProcessSupport.h"

using servertest::Client;

namespace {

std::string envelope(const std::string& body, uint64_t authorization, uint64_t metaSession)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:qv=\"http://korvessa.local/ws/2.0\"><SOAP-ENV:Header><qv:authorization-handle>" +
           std::to_string(authorization) + "</qv:authorization-handle><qv:metaSession-handle>" +
           std::to_string(metaSession) + "</qv:metaSession-handle></SOAP-ENV:Header><SOAP-ENV:Body>" + body +
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The text of the first element of that name, or "" when there is none.
std::string valueOf(const std::string& text, const std::string& element)
{
    const std::regex pattern("<(?:qv:)?" + element + "(?:\\s[^>]*)?>([^<]*)</");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

// The error codes of a fault, by name ("qvErrInvalidName"), in order.
std::vector<std::string> codesOf(const std::string& text)
{
    std::vector<std::string> codes;
    const std::regex pattern("<(?:qv:)?err-code(?:\\s[^>]*)?>([^<]*)</");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        codes.push_back((*it)[1].str());
    return codes;
}

// Whether an element of that name holds exactly the text.
bool holds(const std::string& text, const std::string& element, const std::string& value)
{
    return std::regex_search(text, std::regex("<(?:qv:)?" + element + "(?:\\s[^>]*)?>" + value + "</"));
}

int statusOf(const std::string& text)
{
    std::smatch match;
    static const std::regex pattern("^HTTP/1\\.[01] (\\d+)");
    return std::regex_search(text, match, pattern) ? std::stoi(match[1].str()) : 0;
}

class HostileClientsTest : public ServerProcessTest {
protected:
    void SetUp() override
    {
        makeRoot();
        server_ = start(true);
        ASSERT_TRUE(waitStarted(*server_)) << server_->output();
        password_ = servicePassword();
    }
    void TearDown() override
    {
        if (server_) {
            EXPECT_TRUE(server_->running()) << "the server ended during the test: " << server_->output();
            server_->signal(SIGTERM);
            server_->wait();
        }
    }

    // One call on a new connection: the whole HTTP answer.
    std::string call(const std::string& body, uint64_t authorization = 0, uint64_t metaSession = 0)
    {
        Client client(port_);
        EXPECT_TRUE(client.connected());
        client.postEnvelope(envelope(body, authorization, metaSession));
        return client.readToEnd(30000);
    }
    uint64_t session()
    {
        const std::string answer =
            call("<qv:SessionStart><qv:password>" + password_ + "</qv:password></qv:SessionStart>");
        const std::string handle = valueOf(answer, "authorization-handle");
        EXPECT_FALSE(handle.empty()) << answer;
        return handle.empty() ? 0 : std::stoull(handle);
    }
    uint64_t metaSession(uint64_t authorization)
    {
        const std::string answer = call("<qv:MetaSessionStart/>", authorization);
        const std::string handle = valueOf(answer, "metaSession-handle");
        EXPECT_FALSE(handle.empty()) << answer;
        return handle.empty() ? 0 : std::stoull(handle);
    }
    std::string log() const { return readRootFile("shared/logs/korvessa.log"); }

    std::unique_ptr<ChildRun> server_;
    std::string password_;
};

// The body of an answer, one element a line and without xsi:type attributes,
// for comparing with a golden file.
std::string normalisedBody(const std::string& answer)
{
    const size_t begin = answer.find("<SOAP-ENV:Body>");
    const size_t end = answer.find("</SOAP-ENV:Body>");
    if (begin == std::string::npos || end == std::string::npos)
        return "no body in: " + answer;
    std::string body = answer.substr(begin, end + 16 - begin);
    // Whether elements carry xsi:type is a choice of the generator, not of Describe.
    body = std::regex_replace(body, std::regex(" xsi:type=\"[^\"]*\""), "");
    return std::regex_replace(body, std::regex(">\\s*<"), ">\n<") + "\n";
}

// Describe of every description type (and of none, which reads as 0) answers
// the tables as they stand in tests/.../golden. Set KORV_UPDATE_GOLDEN=1 to
// write the files instead (then review them).
TEST_F(HostileClientsTest, DescribeAnswersEveryTypeAsTheGoldenFilesSay)
{
    const uint64_t a = session();
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"0", "<qv:type>qvProfiles</qv:type>"},           {"0", ""}, // no type: read as 0
        {"1", "<qv:type>qvConnectionSettings</qv:type>"}, {"2", "<qv:type>qvExpandDDLSettings</qv:type>"},
        {"3", "<qv:type>qvUserPreferences</qv:type>"},    {"4", "<qv:type>qvRunOptions</qv:type>"},
    };
    const bool update = getenv("KORV_UPDATE_GOLDEN") && std::string(getenv("KORV_UPDATE_GOLDEN")) == "1";
    for (const auto& request : requests) {
        SCOPED_TRACE("type " + request.first + (request.second.empty() ? " (absent)" : ""));
        const std::string answer = call("<qv:Describe>" + request.second + "</qv:Describe>", a);
        ASSERT_EQ(statusOf(answer), 200) << answer.substr(0, 2000);
        const std::string body = normalisedBody(answer);
        const std::string path = std::string(KORV_GOLDEN_DIR) + "/describe-" + request.first + ".xml";
        if (update) {
            std::ofstream(path) << body;
            continue;
        }
        std::ifstream golden(path);
        ASSERT_TRUE(golden.good()) << path;
        std::stringstream expected;
        expected << golden.rdbuf();
        EXPECT_EQ(body, expected.str()) << path;
    }
}

// Handles are 48 random bits and a slot: nothing in them follows the clock,
// and a stream of guesses costs the log a few lines, not three a guess.
TEST_F(HostileClientsTest, HandlesCannotBeReadFromTheClockAndGuessesAreCountedNotLogged)
{
    std::set<uint64_t> highWords;
    std::set<uint64_t> handles;
    const uint64_t now = static_cast<uint64_t>(time(nullptr));
    for (int i = 0; i < 20; ++i) {
        const uint64_t handle = session();
        handles.insert(handle);
        highWords.insert(handle >> 32);
        // The old layout kept the second of creation in the high 32 bits.
        EXPECT_GT((handle >> 32) > now ? (handle >> 32) - now : now - (handle >> 32), 3600u) << std::hex << handle;
    }
    EXPECT_EQ(handles.size(), 20u);
    EXPECT_GT(highWords.size(), 15u) << "high words repeat: not random";

    const std::string before = log();
    const size_t linesBefore = std::count(before.begin(), before.end(), '\n');
    const uint64_t live = *handles.begin();
    for (uint64_t guess = 1; guess <= 1500; ++guess) {
        // Same slot, other random bits: what a guesser who knows the slot tries.
        const uint64_t wrong = (live & 0xFFFFu) | ((live ^ (guess << 16)) & ~uint64_t{0xFFFF});
        const std::string answer = call("<qv:SessionStop/>", wrong);
        ASSERT_EQ(codesOf(answer), std::vector<std::string>{"qvErrBadAuthHandle"}) << answer;
    }
    const std::string text = log();
    const size_t linesAfter = std::count(text.begin(), text.end(), '\n');
    EXPECT_LT(linesAfter - linesBefore, 20u) << "1500 refused handles wrote " << (linesAfter - linesBefore) << " lines";
    EXPECT_NE(text.find("Refused handle"), std::string::npos);
    // The live session is still there.
    EXPECT_EQ(codesOf(call("<qv:SessionStop/>", live)), std::vector<std::string>{});
}

// A handle serves only the session that got it: session B cannot use A's
// run job or metadata session.
TEST_F(HostileClientsTest, HandlesOfAnotherSessionAreRefused)
{
    const uint64_t a = session();
    const uint64_t b = session();
    const uint64_t metaA = metaSession(a);

    const std::string prepared = call("<qv:RunJobPrepare><qv:name>nosuch</qv:name></qv:RunJobPrepare>", a);
    const std::string runJob = valueOf(prepared, "run-job-handle");
    ASSERT_FALSE(runJob.empty()) << prepared;
    const std::string describe =
        "<qv:RunJobDescribe><qv:run-job-handle>" + runJob + "</qv:run-job-handle></qv:RunJobDescribe>";
    EXPECT_EQ(codesOf(call(describe, b)), std::vector<std::string>{"qvErrInvalidHandle"});
    EXPECT_EQ(codesOf(call("<qv:RunJobModify><qv:run-job-handle>" + runJob +
                               "</qv:run-job-handle><qv:delta-processing-enabled>false</qv:delta-processing-enabled>"
                               "</qv:RunJobModify>",
                           b)),
              std::vector<std::string>{"qvErrInvalidHandle"});
    EXPECT_EQ(codesOf(call("<qv:RunJob><qv:run-job-handle>" + runJob + "</qv:run-job-handle></qv:RunJob>", b)),
              std::vector<std::string>{"qvErrInvalidHandle"});
    // Its owner still has it (the refused calls neither took nor removed it).
    EXPECT_EQ(codesOf(call(describe, a)), std::vector<std::string>{});

    // B's authorization with A's metadata session.
    EXPECT_EQ(codesOf(call("<qv:ConnectionListOpen/>", b, metaA)),
              std::vector<std::string>{"qvErrBadMetaSessionHandle"});
    EXPECT_EQ(codesOf(call("<qv:MetaSessionStop/>", b, metaA)), std::vector<std::string>{"qvErrBadMetaSessionHandle"});
    EXPECT_EQ(codesOf(call("<qv:ConnectionListOpen/>", a, metaA)), std::vector<std::string>{});
    // Statistics readers need a running job: the run tests check them.
}

// Empty names and table names, and a table name longer than the repository
// keeps, get the name faults, not "internal error".
TEST_F(HostileClientsTest, EmptyAndOverlongNamesGetTheNameFault)
{
    const uint64_t a = session();
    const uint64_t meta = metaSession(a);
    const std::string longName(10000, 't');
    auto connection = [](const std::string& name, const std::string& port) {
        return "<qv:ConnectionCreate><qv:conn><qv:conn><qv:name>" + name +
               "</qv:name><qv:mgr-name>localhost</qv:mgr-name>"
               "<qv:port>" +
               port + "</qv:port><qv:type>sarvex</qv:type></qv:conn></qv:conn></qv:ConnectionCreate>";
    };
    auto pair = [](const std::string& group, const std::string& source, const std::string& target) {
        return "<qv:ComparePairCreate><qv:group><qv:name>" + group +
               "</qv:name></qv:group><qv:compare-pair><qv:compare-pair><qv:name>p</qv:name>"
               "<qv:src-table><qv:table-name>" +
               source +
               "</qv:table-name></qv:src-table>"
               "<qv:targ-table><qv:table-name>" +
               target +
               "</qv:table-name></qv:targ-table>"
               "</qv:compare-pair></qv:compare-pair></qv:ComparePairCreate>";
    };
    const struct {
        const char* what;
        std::string body;
        std::string code;
    } cases[] = {
        {"empty connection name", connection("", "4150"), "qvErrInvalidName"},
        {"empty connection get", "<qv:ConnectionGet><qv:name></qv:name></qv:ConnectionGet>", "qvErrInvalidName"},
        {"empty group name",
         "<qv:GroupCreate><qv:group><qv:group><qv:name></qv:name></qv:group></qv:group></qv:GroupCreate>",
         "qvErrInvalidName"},
        {"empty group delete", "<qv:GroupDelete><qv:name></qv:name></qv:GroupDelete>", "qvErrInvalidName"},
        {"empty job name", "<qv:JobCreate><qv:job><qv:job><qv:name></qv:name></qv:job></qv:job></qv:JobCreate>",
         "qvErrInvalidName"},
        {"empty job get", "<qv:JobGet><qv:name></qv:name></qv:JobGet>", "qvErrInvalidName"},
        {"empty source table", pair("G", "", "T"), "qvErrInvalidName"},
        {"empty target table", pair("G", "T", ""), "qvErrInvalidName"},
        {"10 000-character table", pair("G", longName, "T"), "qvErrNameTooLong"},
        {"empty group of a pair", pair("", "T", "T"), "qvErrInvalidName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = call(c.body, a, meta);
        const std::vector<std::string> codes = codesOf(answer);
        ASSERT_FALSE(codes.empty()) << answer.substr(0, 3000);
        EXPECT_EQ(codes.front(), c.code) << answer.substr(0, 3000);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "qvInternalError"), 0);
    }
}

// Ports outside 1 to 65535 are refused where they come in; a configuration
// reset that changes nothing says so.
TEST_F(HostileClientsTest, PortsOutsideTheTcpRangeAreRefused)
{
    const uint64_t a = session();
    const uint64_t meta = metaSession(a);
    for (const char* port : {"-1", "0", "65536", "2147483647", "-2147483648"}) {
        SCOPED_TRACE(port);
        const std::string create = std::string("<qv:ConnectionCreate><qv:conn><qv:conn><qv:name>c") +
                                   (port[0] == '-' ? "m" : "") + (port + (port[0] == '-' ? 1 : 0)) +
                                   "</qv:name><qv:mgr-name>localhost</qv:mgr-name><qv:port>" + port +
                                   "</qv:port><qv:type>sarvex</qv:type></qv:conn></qv:conn></qv:ConnectionCreate>";
        const std::string answer = call(create, a, meta);
        EXPECT_EQ(codesOf(answer), std::vector<std::string>{"qvWebServiceClientError"}) << answer.substr(0, 2000);
        EXPECT_NE(answer.find(std::string("Port ") + port + " is outside 1 to 65535"), std::string::npos);
        const std::string check = call(std::string("<qv:CheckMgrConnection><qv:name>localhost</qv:name><qv:port>") +
                                           port + "</qv:port></qv:CheckMgrConnection>",
                                       a, meta);
        EXPECT_EQ(codesOf(check), std::vector<std::string>{"qvWebServiceClientError"}) << check.substr(0, 2000);
    }
    const std::string stored = call("<qv:ConnectionCreate><qv:conn><qv:conn><qv:name>ok</qv:name><qv:mgr-name>localhost"
                                    "</qv:mgr-name><qv:port>65535</qv:port><qv:type>sarvex</qv:type></qv:conn>"
                                    "</qv:conn></qv:ConnectionCreate>",
                                    a, meta);
    EXPECT_EQ(codesOf(stored), std::vector<std::string>{}) << stored.substr(0, 2000);

    const std::string reset = call("<qv:Admin><qv:cmd>reset config server.listen_port -5</qv:cmd></qv:Admin>", a);
    EXPECT_EQ(codesOf(reset), std::vector<std::string>{"qvWebServiceClientError"}) << reset.substr(0, 2000);
    EXPECT_NE(reset.find("server.listen_port"), std::string::npos);
    const std::string badValue =
        call("<qv:Admin><qv:cmd>reset config server.max_concurrent_jobs many</qv:cmd></qv:Admin>", a);
    EXPECT_EQ(codesOf(badValue), std::vector<std::string>{"qvWebServiceClientError"}) << badValue.substr(0, 2000);
    EXPECT_EQ(codesOf(call("<qv:Admin><qv:cmd>reset config server.max_concurrent_jobs 3</qv:cmd></qv:Admin>", a)),
              std::vector<std::string>{});
}

// Requests that are no SOAP at all still get an HTTP answer: 500 with a SOAP
// fault, and the server goes on serving.
TEST_F(HostileClientsTest, RequestsThatAreNoXmlGetAnHttpFault)
{
    auto post = [](const std::string& body, size_t announced) {
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
               std::to_string(announced) + "\r\n\r\n" + body;
    };
    const std::string unclosed = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                 "<SOAP-ENV:Body><a>";
    const std::string started = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                "xmlns:qv=\"http://korvessa.local/ws/2.0\"><SOAP-ENV:Body><qv:SessionStart>";
    const std::string noBody =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"></SOAP-ENV:Envelope>";
    const std::string otherNamespace = "<x:Envelope xmlns:x=\"urn:other\"><x:Body/></x:Envelope>";
    const struct {
        const char* what;
        std::string bytes;
        int status;
        int waitMs; // the request deadline is 30 s
        const char* fault; // the fault's text where it is pinned, else ""
    } cases[] = {
        {"plain text", post("this is not xml", 15), 500, 20000, ""},
        {"unclosed XML", post(unclosed, unclosed.size()), 500, 20000, ""},
        {"binary", post(std::string("\x01\x02\x03\xff\xfe", 5), 5), 500, 20000, ""},
        {"no HTTP at all", "hello there\r\n\r\n", 500, 20000, ""},
        {"no HTTP, binary", std::string("\x00\x01\x02garbage", 10), 500, 20000, ""},
        // Capitals make a method only when a blank follows them.
        {"capitals and no blank", "HELLO\r\n\r\n", 500, 20000, "The request is no HTTP request"},
        // The method is not the service's: the HTTP answer says so, with the fault.
        {"GET", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, 20000, ""},
        {"Content-Length larger than the body", post(started, started.size() + 100), 500, 45000, ""},
        // A POST whose envelope is broken is answered like any body that is no SOAP.
        {"envelope without a body", post(noBody, noBody.size()), 500, 20000, ""},
        {"envelope of another namespace", post(otherNamespace, otherNamespace.size()), 500, 20000, ""},
        {"empty body", post("", 0), 500, 20000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Client client(port_);
        ASSERT_TRUE(client.connected());
        client.sendRaw(c.bytes);
        const std::string answer = client.readToEnd(c.waitMs);
        EXPECT_EQ(statusOf(answer), c.status) << "[" << answer << "]";
        EXPECT_NE(answer.find("Fault>"), std::string::npos) << answer;
        if (*c.fault) {
            EXPECT_TRUE(holds(answer, "faultstring", c.fault)) << answer;
        }
    }
    EXPECT_NE(session(), 0u);
}

// Lists a client leaves open take nothing from other clients: one client
// with far more than ten open lists, another still lists.
TEST_F(HostileClientsTest, OpenListsOfOneClientLockNobodyOut)
{
    const uint64_t a = session();
    const uint64_t metaA = metaSession(a);
    const uint64_t b = session();
    const uint64_t metaB = metaSession(b);
    for (const char* name : {"c1", "c2", "c3"}) {
        call(std::string("<qv:ConnectionCreate><qv:conn><qv:conn><qv:name>") + name +
                 "</qv:name><qv:mgr-name>localhost</qv:mgr-name><qv:port>4150</qv:port><qv:type>sarvex</qv:type>"
                 "</qv:conn></qv:conn></qv:ConnectionCreate>",
             a, metaA);
    }
    const char* opens[] = {"ConnectionListOpen", "GroupListOpen",          "JobListOpen",
                           "ProfileListOpen",    "UserPreferenceListOpen", "FavoriteListOpen"};
    std::vector<std::string> handlesOfA;
    for (int i = 0; i < 60; ++i) {
        const std::string op = opens[i % 6];
        const std::string answer = call("<qv:" + op + "/>", a, metaA);
        ASSERT_EQ(codesOf(answer), std::vector<std::string>{}) << i << ": " << answer.substr(0, 2000);
        if (op == "ConnectionListOpen")
            handlesOfA.push_back(valueOf(answer, "connection-list-handle"));
    }
    // B opens and reads while A's sixty lists stay open.
    const std::string opened = call("<qv:ConnectionListOpen/>", b, metaB);
    ASSERT_EQ(codesOf(opened), std::vector<std::string>{}) << opened.substr(0, 2000);
    const std::string handle = valueOf(opened, "connection-list-handle");
    const std::string next = call("<qv:ConnectionListNext><qv:connection-list-handle>" + handle +
                                      "</qv:connection-list-handle><qv:nrecs>2</qv:nrecs></qv:ConnectionListNext>",
                                  b, metaB);
    EXPECT_TRUE(holds(next, "name", "c1")) << next.substr(0, 2000);
    EXPECT_TRUE(holds(next, "name", "c2"));
    const std::string rest = call("<qv:ConnectionListNext><qv:connection-list-handle>" + handle +
                                      "</qv:connection-list-handle><qv:nrecs>5</qv:nrecs></qv:ConnectionListNext>",
                                  b, metaB);
    EXPECT_TRUE(holds(rest, "name", "c3")) << rest.substr(0, 2000);
    EXPECT_FALSE(holds(rest, "name", "c1")) << "a batch starts after the last one";
    // And A's first list, opened before B's, still reads from its start.
    const std::string first = call("<qv:ConnectionListNext><qv:connection-list-handle>" + handlesOfA.front() +
                                       "</qv:connection-list-handle><qv:nrecs>9</qv:nrecs></qv:ConnectionListNext>",
                                   a, metaA);
    EXPECT_TRUE(holds(first, "name", "c1")) << first.substr(0, 2000);
    EXPECT_TRUE(holds(first, "name", "c3"));
}

} // namespace
