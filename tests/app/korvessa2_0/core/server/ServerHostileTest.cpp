// Hostile clients against the running server: requests built to make the SOAP
// runtime work hard, oversized and malformed requests, and connections that
// send nothing or next to nothing. Each probe is bounded in count and time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "ServerProcessSupport.h"

using servertest::Client;
using servertest::Reply;

namespace {

using Clock = std::chrono::steady_clock;

// Bound on each read and each stop wait; only a hang should run past it.
const int kBoundMs = 15000;

// Opens a blocking TCP connection on the loopback address; returns a negative value when either
// socket or connect fails.
int connectTo(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends as much of the bytes as the server takes (it may close early).
void sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write on a connection the server already closed into an error
        // return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // Any error or zero return stops sending; the caller then reads whatever the server
        // answered.
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Everything the server sends until it closes or the bound passes.
std::string readAll(int fd, int timeoutMs)
{
    std::string text;
    // The deadline is fixed once, so the whole read, not each recv, is bounded by timeoutMs.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        // A poll time-out or error ends the read with the bytes received so far.
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
            return text;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the server closed the connection, which is how a refused request normally
        // ends here.
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

std::string envelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:qv=\"http://korvessa.local/ws/2.0\"><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Builds a full HTTP POST; a non-zero announced value replaces the real body size in the
// Content-Length header.
std::string post(const std::string& body, size_t announced = 0)
{
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(announced ? announced : body.size()) + "\r\n\r\n" + body;
}

// A session start whose password is n bytes long.
std::string sessionStart(size_t passwordBytes)
{
    return envelope("<qv:SessionStart><password>" + std::string(passwordBytes, 'p') + "</password></qv:SessionStart>");
}

// One element with n attributes: about 12 bytes each.
std::string manyAttributes(int n)
{
    std::string element = "<qv:SessionStart";
    // Reserving up front keeps the string from reallocating many times while a million attributes
    // are appended.
    element.reserve(static_cast<size_t>(n) * 12 + 64);
    // Each attribute is a space, at, the index and ="1"; index 123456 gives 13 bytes, so a million
    // of them exceed 12 MB.
    for (int i = 0; i < n; ++i)
        element += " at" + std::to_string(i) + "=\"1\"";
    return envelope(element + "><password>x</password></qv:SessionStart>");
}

// Posts a valid request on a fresh connection, again on a new one when the
// server closed it unanswered (it does when too many connections wait); how
// long until it was answered, or -1 when it was not within the bound.
long answeredWithinMs(int port, int boundMs)
{
    // Time is measured from the first attempt, so retries on closed connections count toward the
    // result.
    const auto before = Clock::now();
    const auto end = before + std::chrono::milliseconds(boundMs);
    while (Clock::now() < end) {
        Client client(port);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // The remaining time is clamped to at least 1 ms so read never gets a zero or negative
        // time-out.
        if (client.connected() && client.post("SessionStart") &&
            client.read(static_cast<int>(left > 0 ? left : 1)) == Reply::Answer)
            return static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
        // A short pause before the next attempt keeps the retry loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

// CPU seconds the process has used so far.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may contain spaces or ')', so parsing starts two characters
    // after the last ')', which puts field 3, the state, first.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 14 and 15 are user and system time in clock ticks; with 100 ticks a second, 150 and
    // 50 ticks give 2.0 seconds.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Resident size in kB from the VmRSS line, or -1 when no such line is read; stol skips the padding
// and stops at the kB unit.
long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Each search starts one character after the last match, so overlapping matches count: aa
    // occurs 3 times in aaaa.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test gets a server started as a service on a fresh root in SetUp, and TearDown stops it
// with SIGTERM and expects status 0.
class ServerHostileTest : public ServerProcessTest {
protected:
    void SetUp() override
    {
        makeRoot();
        run_ = start(true);
        ASSERT_TRUE(waitStarted(*run_)) << run_->output();
    }
    void TearDown() override
    {
        // A test that stopped the server itself resets run_, so TearDown does not signal it a
        // second time.
        if (!run_)
            return;
        run_->signal(SIGTERM);
        EXPECT_EQ(0, run_->wait(kBoundMs)) << run_->output();
    }
    std::string log() const { return readRootFile("shared/logs/korvessa.log"); }

    std::unique_ptr<ChildRun> run_;
};

} // namespace

TEST_F(ServerHostileTest, ElementWithAMillionAttributesIsRefusedCheaplyAndOthersAreServed)
{
    // The request is sent from a second thread while this thread checks that a valid client is
    // answered within 5 s; refusing it must cost the server under 3 CPU seconds.
    const std::string request = post(manyAttributes(1000000));
    ASSERT_GT(request.size(), 12u * 1000 * 1000);
    const double cpuBefore = cpuSeconds(run_->pid());

    std::string answer;
    std::thread hostile([&] {
        int fd = connectTo(port_);
        sendAll(fd, request);
        answer = readAll(fd, kBoundMs);
        ::close(fd);
    });
    const long validMs = answeredWithinMs(port_, 5000);
    hostile.join();

    EXPECT_GE(validMs, 0) << "a valid request was not answered while the large one was sent";
    EXPECT_TRUE(contains(answer, "HTTP/1.1 500")) << answer.substr(0, 300);
    EXPECT_TRUE(contains(answer, "more than 256 attributes")) << answer.substr(0, 600);
    EXPECT_LT(cpuSeconds(run_->pid()) - cpuBefore, 3.0);
}

TEST_F(ServerHostileTest, StopDuringAttributeFloodsEndsWithinFiveSeconds)
{
    const std::string request = post(manyAttributes(1000000));
    std::atomic<bool> done{false};
    // The flood reconnects until done is set or a connect fails because the listener is gone; each
    // read is bounded to 2 s so the loop notices done soon.
    std::thread hostile([&] {
        while (!done) {
            int fd = connectTo(port_);
            if (fd < 0)
                return;
            sendAll(fd, request);
            readAll(fd, 2000);
            ::close(fd);
        }
    });
    // The head start puts a flood in progress when the stop arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = Clock::now();
    run_->signal(SIGTERM);
    const int status = run_->wait(kBoundMs);
    // Only the stop is timed; the thread join that follows is not.
    const auto took = Clock::now() - before;
    done = true;
    hostile.join();
    EXPECT_EQ(0, status) << run_->output();
    EXPECT_LT(took, std::chrono::seconds(5));
    // The server has already ended, so run_ is reset to keep TearDown from signalling it again.
    run_.reset();
}

TEST_F(ServerHostileTest, OversizedRequestIsRefusedWithoutBeingReadWhole)
{
    // Resident size before the request is the baseline for the memory check.
    const long idleKb = residentKb(run_->pid());
    ASSERT_GT(idleKb, 0);
    // A 100 MiB password, far over the 16 MiB (16 × 1024 × 1024 = 16777216) limit the fault names.
    const std::string body = sessionStart(100 * 1024 * 1024);
    int fd = connectTo(port_);
    ASSERT_GE(fd, 0);
    sendAll(fd, post(body));
    const std::string answer = readAll(fd, kBoundMs);
    ::close(fd);
    EXPECT_TRUE(contains(answer, "larger than 16777216 bytes")) << answer.substr(0, 600);
    // 64 × 1024 kB is 64 MiB, well below the 100 MiB sent, so the server cannot have kept the
    // whole body.
    EXPECT_LT(residentKb(run_->pid()) - idleKb, 64 * 1024);

    // A request of 1 MB is well within the limit.
    fd = connectTo(port_);
    sendAll(fd, post(sessionStart(1024 * 1024)));
    const std::string served = readAll(fd, kBoundMs);
    ::close(fd);
    EXPECT_TRUE(contains(served, "<SOAP-ENV:Body>")) << served.substr(0, 600);
    EXPECT_FALSE(contains(served, "larger than")) << served.substr(0, 600);
}

TEST_F(ServerHostileTest, MalformedRequestGetsAFaultAndOneLogLine)
{
    struct Case {
        const char* what;
        std::string body;
        const char* fault;
    } cases[] = {
        {"XML that stops inside an element", envelope("<qv:SessionStart><password>x").substr(0, 200),
         "ended before its XML was complete"},
        {"unbalanced elements", "<a><b></a", "not implemented"},
    };
    for (const Case& c : cases) {
        // The count is taken anew for each case, so exactly one new line is expected per request.
        const size_t linesBefore = occurrences(log(), "Request refused or failed");
        int fd = connectTo(port_);
        ASSERT_GE(fd, 0);
        const auto before = Clock::now();
        sendAll(fd, post(c.body));
        const std::string answer = readAll(fd, kBoundMs);
        ::close(fd);
        EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << c.what;
        EXPECT_TRUE(contains(answer, "HTTP/1.1 500")) << c.what << answer;
        EXPECT_TRUE(contains(answer, "<SOAP-ENV:Fault>")) << c.what << answer;
        EXPECT_TRUE(contains(answer, c.fault)) << c.what << answer;
        // Waiting for the fault text in the log first keeps the line count from being read before
        // the server has written its line.
        EXPECT_TRUE(waitForText(root() + "/shared/logs/korvessa.log", c.fault, 5000)) << c.what;
        EXPECT_EQ(linesBefore + 1, occurrences(log(), "Request refused or failed")) << c.what;
    }
}

// Connections that hold serving threads without sending a request do not
// keep a valid client out.
TEST_F(ServerHostileTest, SilentConnectionsDoNotLockOutAValidClient)
{
    struct Case {
        int connections;
        int boundMs;
    } cases[] = {{8, 5000}, {500, 10000}};
    for (const Case& c : cases) {
        std::vector<int> silent;
        for (int i = 0; i < c.connections; ++i) {
            const int fd = connectTo(port_);
            if (fd >= 0)
                silent.push_back(fd);
        }
        // Up to a tenth of the connects may fail, e.g. at least 450 of 500, so a refused connect
        // under load does not fail the case.
        EXPECT_GE(silent.size(), static_cast<size_t>(c.connections) * 9 / 10);
        // answeredWithinMs retries on fresh connections, so the valid client counts as served when
        // any attempt within the bound is answered.
        const long ms = answeredWithinMs(port_, c.boundMs);
        EXPECT_GE(ms, 0) << c.connections << " silent connections kept a valid client out";
        for (int fd : silent)
            ::close(fd);
    }
    // When the bound of waiting connections was passed (silent ones may be
    // dropped first, so it need not be), the log says so once, never once per
    // connection.
    EXPECT_LE(occurrences(log(), "connections wait for a serving thread"), 1u) << log();
}

TEST_F(ServerHostileTest, ClientsSendingAByteASecondDoNotLockOutAValidClient)
{
    const std::string request = post(sessionStart(100));
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = connectTo(port_);
        if (fd >= 0)
            slow.push_back(fd);
    }
    // Up to ten of the hundred connects may fail.
    ASSERT_GE(slow.size(), 90u);
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        // Each step sends the next byte to every slow connection, then waits a second in 100 ms
        // slices so setting done stops the thread within about 100 ms.
        for (size_t at = 0; !done && at < request.size(); ++at) {
            for (int fd : slow)
                ::send(fd, &request[at], 1, MSG_NOSIGNAL);
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // After 1.5 s every slow connection has sent its first two bytes, so each has a request begun
    // when the valid client is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long ms = answeredWithinMs(port_, 10000);
    done = true;
    // The trickle thread is joined before the descriptors are closed, so it never sends on a
    // closed descriptor.
    trickle.join();
    for (int fd : slow)
        ::close(fd);
    EXPECT_GE(ms, 0) << "clients sending a byte a second kept a valid client out";
}
