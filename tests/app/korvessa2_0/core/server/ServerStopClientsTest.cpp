// A stop of the running server while clients hold its serving threads in every
// way a client can: silent, half a request, a request trickled byte by byte,
// kept alive between requests or sending them in a loop, new connections
// made while the server stops. Whatever they do, every
// serving thread ends within the stop's grace: the server logs none left
// behind and ends with status 0.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ServerProcessSupport.h"

using servertest::Client;
using servertest::Reply;

namespace {

using Clock = std::chrono::steady_clock;

// Long enough that only a hang exceeds it.
const int kBoundMs = 20000;
// Of the pool's ten threads, the listener and the housekeeper hold two.
const int kServingThreads = 8;
// No client goes on longer than this, stop or not.
const auto kClientLimit = std::chrono::seconds(20);

std::string request(const std::string& header, const std::string& body)
{
    const std::string envelope = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "xmlns:qv=\"http://korvessa.local/ws/2.0\">" +
                                 header + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nContent-Type: text/xml; "
           "charset=utf-8\r\nContent-Length: " +
           std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
}

// With the service password it is answered and the connection kept; with
// another, it gets a fault and the connection is closed.
std::string sessionStart(const std::string& password)
{
    return request("", "<qv:SessionStart><qv:password>" + password + "</qv:password></qv:SessionStart>");
}

// The authorization handle in a SessionStart answer; empty when none.
std::string handleIn(const std::string& answer)
{
    const std::string tag = "authorization-handle>";
    const size_t at = answer.find(tag, answer.find("<SOAP-ENV:Header>"));
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + tag.size();
    return answer.substr(begin, answer.find('<', begin) - begin);
}

std::string shutdownRequest(const std::string& handle)
{
    return request("<SOAP-ENV:Header><qv:authorization-handle>" + handle +
                       "</qv:authorization-handle><qv:metaSession-handle>0</qv:metaSession-handle></SOAP-ENV:Header>",
                   "<qv:Shutdown><qv:no-wait>false</qv:no-wait></qv:Shutdown>");
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void holdUntilDone(const std::atomic<bool>& done)
{
    const auto end = Clock::now() + kClientLimit;
    while (!done && Clock::now() < end)
        pause(50);
}

// Sends a request a byte every 100 ms until it is sent, the server closes or
// the test is done.
void trickle(Client& client, const std::atomic<bool>& done)
{
    const std::string bytes = sessionStart("x");
    const auto end = Clock::now() + kClientLimit;
    for (size_t at = 0; at < bytes.size() && !done && Clock::now() < end; ++at) {
        if (!client.sendRaw(bytes.substr(at, 1)))
            return;
        pause(100);
    }
}

// One kind of client: what it does from its connection on, until done is set.
using Behaviour = std::function<void(int port, const std::string& password, const std::atomic<bool>& done)>;

struct Case {
    const char* what;
    int clients; // each on its own thread
    Behaviour behaviour;
};

} // namespace

class ServerStopClientsTest : public ServerProcessTest {
protected:
    // Stops the running server as korvcli -shutdown does; true once asked.
    bool askShutdown()
    {
        Client client(port_);
        std::string answer;
        if (!client.sendRaw(sessionStart(servicePassword())) || client.read(kBoundMs, &answer) != Reply::Answer)
            return false;
        const std::string handle = handleIn(answer);
        return !handle.empty() && client.sendRaw(shutdownRequest(handle)) &&
               client.read(kBoundMs, &answer) == Reply::Answer && !contains(answer, "Fault");
    }
};

TEST_F(ServerStopClientsTest, StopEndsEveryServingThreadWhateverTheClientsDo)
{
    const Case cases[] = {
        {"silent connections", 3,
         [](int port, const std::string&, const std::atomic<bool>& done) {
             Client client(port);
             holdUntilDone(done);
         }},
        {"half a request, then silence", 3,
         [](int port, const std::string&, const std::atomic<bool>& done) {
             Client client(port);
             const std::string bytes = sessionStart("x");
             client.sendRaw(bytes.substr(0, bytes.size() / 2));
             holdUntilDone(done);
         }},
        {"a request sent a byte every 100 ms", 3,
         [](int port, const std::string&, const std::atomic<bool>& done) {
             Client client(port);
             trickle(client, done);
             holdUntilDone(done);
         }},
        {"kept alive after an answer", 3,
         [](int port, const std::string& password, const std::atomic<bool>& done) {
             Client client(port);
             if (client.sendRaw(sessionStart(password)))
                 client.read(kBoundMs);
             holdUntilDone(done);
         }},
        {"requests every 100 ms on a kept-alive connection", 3,
         [](int port, const std::string& password, const std::atomic<bool>& done) {
             Client client(port);
             const auto end = Clock::now() + kClientLimit;
             while (!done && Clock::now() < end && client.sendRaw(sessionStart(password)) &&
                    client.read(kBoundMs) == Reply::Answer)
                 pause(100);
             holdUntilDone(done);
         }},
        // More than the serving threads: some wait in the pool's queue when
        // the stop comes, and new ones are accepted until the listener ends.
        {"new connections trickling requests while the server stops", 24,
         [](int port, const std::string&, const std::atomic<bool>& done) {
             const auto end = Clock::now() + kClientLimit;
             while (!done && Clock::now() < end) {
                 Client client(port);
                 if (!client.connected())
                     return;
                 trickle(client, done);
             }
         }},
    };
    makeRoot();
    const std::string password = servicePassword();
    // Each case is stopped by a signal, as a service is, and by a client.
    for (const bool byClient : {false, true}) {
        for (const Case& c : cases) {
            // A stop request waits in the queue behind clients that hold every
            // serving thread (they trickle fast enough to keep them).
            if (byClient && c.clients > kServingThreads)
                continue;
            SCOPED_TRACE(std::string(c.what) + (byClient ? ", stopped by a client" : ", stopped by a signal"));
            const size_t logBefore = readRootFile("shared/logs/korvessa.log").size();
            auto run = start(true);
            ASSERT_TRUE(waitStarted(*run)) << run->output();

            std::atomic<bool> done{false};
            std::vector<std::thread> clients;
            for (int i = 0; i < c.clients; ++i)
                clients.emplace_back(c.behaviour, port_, std::cref(password), std::cref(done));
            // Time for the clients to reach the serving threads.
            pause(1000);
            if (byClient)
                EXPECT_TRUE(askShutdown());
            else
                run->signal(SIGTERM);
            const int status = run->wait(kBoundMs);
            done = true;
            for (std::thread& client : clients)
                client.join();

            EXPECT_EQ(0, status) << run->output();
            const std::string log = readRootFile("shared/logs/korvessa.log").substr(logBefore);
            EXPECT_FALSE(contains(log, "did not stop in time")) << log;
        }
    }
}
