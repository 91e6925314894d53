// The session and call bracket against a canned loopback peer: fault printing,
// the handles carried from response headers into later requests, and one
// connection per call.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "CannedHttpServer.h"
#include "app/korvcli/ClientSession.h"

namespace {

// The URL has no scheme, just localhost and the port. The password secret is the text the fault
// tests later require to be absent from the output.
ConnectionSettings settingsFor(int port)
{
    ConnectionSettings settings;
    std::string url = "localhost:" + std::to_string(port);
    settings.setUrl(url.c_str());
    settings.setPassword("secret");
    return settings;
}

// These are the two handle elements of a response header: header(77, 99) carries authorization
// handle 77 and metaSession handle 99.
std::string header(int authorization, int metaSession)
{
    return "<qv:authorization-handle>" + std::to_string(authorization) +
           "</qv:authorization-handle><qv:metaSession-handle>" + std::to_string(metaSession) +
           "</qv:metaSession-handle>";
}

// Builds a 200 response whose body is the operation's empty element, so ok("Admin") gives
// <qv:AdminResponse/>. The header elements are added only when head is non-empty.
std::string ok(const char* operation, const std::string& head = "")
{
    return CannedHttpServer::soapResponse(std::string("<qv:") + operation + "Response/>", head);
}

// A port with nobody listening: bound once, then released.
int closedPort()
{
    // Binding port 0 lets the kernel pick a free port. After the close nothing listens there, so a
    // connection to it is refused unless another process takes the port in between.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

const char kPasswordHint[] = "The service password is the first line of password.txt in the server's shared/conf: "
                             "run korvcli in that folder, or give the password with -p PASSWORD.\n";

TEST(ClientSession, WrongPasswordSaysSoFirstWithWhereThePasswordComesFrom)
{
    // One canned fault answers SessionStart and the query stops there, so exactly one connection
    // is expected; a second one would get no answer.
    CannedHttpServer server({CannedHttpServer::faultResponse("ErrBadPassword")});
    testing::internal::CaptureStdout();
    bool answered = runAdminQuery(settingsFor(server.port()), "show sessions");
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(answered);
    EXPECT_EQ(out, std::string("qv:SessionStart() failed: Internal error. (qv:ErrBadPassword)\n") + kPasswordHint);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(out.find("secret"), std::string::npos) << "the password is never printed";
}

TEST(ClientSession, TheFaultsFieldsFollowTheMessageOnlyWhenAskedFor)
{
    CannedHttpServer server({CannedHttpServer::faultResponse("ErrBadPassword")});
    // The switch is process-wide. It is turned off right after the capture so later tests print
    // without the fields.
    ClientSession::setFaultFields(true);
    testing::internal::CaptureStdout();
    bool answered = runAdminQuery(settingsFor(server.port()), "show sessions");
    std::string out = testing::internal::GetCapturedStdout();
    ClientSession::setFaultFields(false);

    EXPECT_FALSE(answered);
    const std::string expected = std::string("qv:SessionStart() failed: Internal error. (qv:ErrBadPassword)\n") +
                                 kPasswordHint +
                                 "SOAP_ENV_Fault/SOAP_ENV__Reason=nil\n"
                                 "SOAP_ENV_Fault/SOAP_ENV__Detail/type=qv__Fault\n"
                                 "\tqv__Fault/__size = 1\n"
                                 "\t\tqv__Error/err_code = 7\n"
                                 "\t\tqv__Error/err_params/__size = 0\n"
                                 "SOAP_ENV_Fault/SOAP_ENV__Code=nil\n";
    // Only the start is compared exactly; the rest is checked just for the fault string repeated
    // further on.
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_NE(out.find("Internal error.", expected.size()), std::string::npos) << "the runtime's own report follows";
    EXPECT_EQ(out.find("secret"), std::string::npos) << "the password is never printed";
}

// A port where something else listens: one line that says no service of ours
// answered there, whatever the peer did.
TEST(ClientSession, APeerThatIsNoServiceOfOursGetsOneLine)
{
    struct Case {
        const char* peer;
        std::vector<std::string> answers;
        // This is only the start of the line's end: the last case pins the text up to the opening
        // parenthesis and leaves the rest free.
        std::string why;
    };
    // The first case has no answers, so the server reads the request and closes the connection
    // unanswered.
    const Case cases[] = {
        {"closes without an answer", {}, "the connection was closed without an answer."},
        {"answers with no HTTP", {"SSH-2.0-OpenSSH_9.2\r\n"}, "its answer was no HTTP answer."},
        {"answers HTTP 404",
         {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
          "not found"},
         "it answered with HTTP status 404."},
        {"answers a page",
         {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
          "<html></html>"},
         "its answer was no message of this service ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        CannedHttpServer server(c.answers);
        testing::internal::CaptureStdout();
        bool answered = runAdminQuery(settingsFor(server.port()), "show sessions");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(answered);
        const std::string line =
            "No korvessa service answered at localhost:" + std::to_string(server.port()) + ": " + c.why;
        // rfind at position 0 tests that the output starts with the line, and the count of line
        // ends makes it the only line.
        EXPECT_EQ(out.rfind(line, 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        // One connection per case shows the client does not try again after a peer that is not the
        // service.
        EXPECT_EQ(server.connections(), 1);
    }
}

TEST(ClientSession, FaultParametersArePrintedWithTheirTypesWhenAskedFor)
{
    // Both parameters, each a type and value pair, must come out in this order with their types.
    CannedHttpServer server(
        {CannedHttpServer::faultResponse("ErrHandleRange", {{"xsd:string", "Authorization id"}, {"xsd:int", "0"}})});
    ClientSession session;
    ClientSession::setFaultFields(true);
    testing::internal::CaptureStdout();
    // startSession is called on the session directly rather than through a query.
    bool started = session.startSession(settingsFor(server.port()));
    std::string out = testing::internal::GetCapturedStdout();
    ClientSession::setFaultFields(false);
    EXPECT_FALSE(started);
    EXPECT_EQ(out.rfind("qv:SessionStart() failed: Internal error. (qv:ErrHandleRange)\n", 0), 0u) << out;
    EXPECT_NE(out.find("\t\tqv__Error/err_code = 6\n"
                       "\t\tqv__Error/err_params/__size = 2\n"
                       "\t\tqv__ErrorParam/param_type = xsd:string\n"
                       "\t\tqv__ErrorParam/param_value = Authorization id\n"
                       "\t\tqv__ErrorParam/param_type = xsd:int\n"
                       "\t\tqv__ErrorParam/param_value = 0\n"),
              std::string::npos)
        << out;
}

TEST(ClientSession, NoServerNamesThePortAndWhatToDo)
{
    const int port = closedPort();
    testing::internal::CaptureStdout();
    bool answered = runAdminQuery(settingsFor(port), "show sessions");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(answered);
    // The refused connection gives exactly two lines: one naming the port and one saying what to
    // do.
    EXPECT_EQ(out, "qv:SessionStart() failed: nothing listens at localhost:" + std::to_string(port) +
                       " (connection refused)\n"
                       "Start the server there, or name its host and port with -url HOST:PORT (without -url, "
                       "korvcli takes the port from server.listen_port in korvessa.cfg).\n");
}

TEST(ClientSession, HandlesFromResponseHeadersTravelInLaterRequestsOneConnectionEach)
{
    // There is one response per call, in call order: SessionStart, MetaSessionStart, Admin,
    // MetaSessionStop, SessionStop. Request i is the one answered by response i.
    CannedHttpServer server({ok("SessionStart", header(77, 0)), ok("MetaSessionStart", header(77, 99)),
                             ok("Admin"), // no header: the stored handles stay
                             ok("MetaSessionStop", header(77, 99)), ok("SessionStop", header(77, 0))});
    testing::internal::CaptureStdout();
    bool answered = runAdminQuery(settingsFor(server.port()), "show sessions");
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(answered) << out;
    EXPECT_EQ(out, "");
    // Five connections for five calls shows that no connection is reused between calls.
    EXPECT_EQ(server.connections(), 5);
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    // Only the first request carries the password; the later ones carry handles 77 and 99 taken
    // from earlier response headers.
    EXPECT_NE(requests[0].find(">secret</qv:password>"), std::string::npos);
    EXPECT_NE(requests[1].find(">77</qv:authorization-handle>"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find(">99</qv:metaSession-handle>"), std::string::npos) << requests[2];
    EXPECT_NE(requests[2].find("show sessions"), std::string::npos);
    EXPECT_NE(requests[3].find(">99</qv:metaSession-handle>"), std::string::npos) << "kept across Admin";
    EXPECT_NE(requests[4].find(">77</qv:authorization-handle>"), std::string::npos);
}

TEST(ClientSession, ShutdownCountsAsDoneOnceTheSessionIsOpenEvenWhenTheServerDropsTheCall)
{
    // The third connection gets no answer: the server went away while stopping.
    CannedHttpServer server({ok("SessionStart", header(5, 0)), ok("MetaSessionStart", header(5, 6))});
    testing::internal::CaptureStdout();
    // The third call, Shutdown, reaches a server with no answers left. done is still true because
    // the session had opened, though a fault line is printed.
    bool done = shutdownServer(settingsFor(server.port()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(done);
    EXPECT_EQ(out, "qv:Shutdown() failed: the connection to localhost:" + std::to_string(server.port()) +
                       " ended without an answer\n")
        << "the server answered before: it is ours, and went away";
    EXPECT_EQ(server.connections(), 3);
    // The third recorded request is the Shutdown call, sent with no-wait false.
    EXPECT_NE(server.requests()[2].find(">false</qv:no-wait>"), std::string::npos) << server.requests()[2];
}

// A service fault is an answer of the service: when the server is gone on the
// next call, the message says its connection ended, not that no service of
// ours answered there.
TEST(ClientSession, AServerThatAnsweredWithAFaultIsOursWhenItGoesAway)
{
    CannedHttpServer server({CannedHttpServer::faultResponse("ErrHandleRange")});
    const ConnectionSettings settings = settingsFor(server.port());
    ClientSession session;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(session.startSession(settings));
    // Only one response is canned, so this call's connection closes unanswered. Because the peer
    // had already answered with a fault, the message says the connection ended.
    EXPECT_FALSE(session.startSession(settings)); // the second connection is closed unanswered
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "qv:SessionStart() failed: Internal error. (qv:ErrHandleRange)\n"
                   "qv:SessionStart() failed: the connection to localhost:" +
                       std::to_string(server.port()) + " ended without an answer\n");
    // One connection per startSession call, with no retry after the dropped one.
    EXPECT_EQ(server.connections(), 2);
}
