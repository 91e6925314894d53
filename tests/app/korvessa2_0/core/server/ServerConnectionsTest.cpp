// Serving pool of the running server: eight connections at once (listener and
// housekeeper hold two of the ten threads), more wait for a thread, silent
// ones give theirs up, and a stop never hangs on connected clients.
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ServerProcessSupport.h"

using servertest::Client;
using servertest::Reply;

namespace {

// Long enough that only a hang exceeds it.
const int kBoundMs = 15000;

// Connected clients that have not sent their request yet: each holds a
// serving thread that waits for it, until the first-byte time-out.
std::vector<std::unique_ptr<Client>> holdingClients(int port, int count)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < count; ++i) {
        clients.emplace_back(new Client(port));
        EXPECT_TRUE(clients.back()->connected());
    }
    // Time for the listener to hand each one to a serving thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return clients;
}

} // namespace

TEST_F(ServerProcessTest, ElevenClientsAtOnceAreAllServed)
{
    makeRoot();
    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    // Eight are served at once and three wait for a thread that frees up.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 11; ++i) {
        clients.emplace_back(new Client(port_));
        ASSERT_TRUE(clients.back()->connected());
    }
    for (auto& client : clients)
        ASSERT_TRUE(client->post("SessionStart"));
    for (size_t i = 0; i < clients.size(); ++i) {
        std::string answer;
        ASSERT_EQ(Reply::Answer, clients[i]->read(kBoundMs, &answer)) << i;
        EXPECT_TRUE(contains(answer, "<SOAP-ENV:Body>")) << answer;
    }
    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(kBoundMs)) << run->output();
}

TEST_F(ServerProcessTest, EightSilentConnectionsGiveTheirThreadsToANinth)
{
    makeRoot();
    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    auto clients = holdingClients(port_, 8);
    ASSERT_FALSE(HasFailure());

    // The silent ones are closed after the first-byte time-out, and the
    // ninth gets a thread.
    Client ninth(port_);
    ASSERT_TRUE(ninth.post("SessionStart"));
    std::string answer;
    ASSERT_EQ(Reply::Answer, ninth.read(kBoundMs, &answer));
    EXPECT_TRUE(contains(answer, "<SOAP-ENV:Body>")) << answer;
    for (auto& client : clients)
        EXPECT_EQ(Reply::Closed, client->read(kBoundMs));

    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(kBoundMs)) << run->output();
}

TEST_F(ServerProcessTest, StopWithIdleAndQueuedClientsEnds)
{
    makeRoot();
    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    auto clients = holdingClients(port_, 8);
    // Connected but silent, waiting in the pool's queue.
    for (int i = 0; i < 3; ++i) {
        clients.emplace_back(new Client(port_));
        ASSERT_TRUE(clients.back()->connected());
    }
    ASSERT_FALSE(HasFailure());

    const auto before = std::chrono::steady_clock::now();
    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(kBoundMs)) << run->output();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LT(seconds, kBoundMs / 1000);
    for (auto& client : clients)
        EXPECT_EQ(Reply::Closed, client->read(kBoundMs));
}

TEST_F(ServerProcessTest, RequestsDuringShutdownGetAnAnswerOrAClosedConnection)
{
    makeRoot();
    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    auto idle = holdingClients(port_, 3);
    ASSERT_FALSE(HasFailure());

    run->signal(SIGTERM);
    // Requests on the kept connections and on new ones while the server stops.
    for (auto& client : idle) {
        if (client->post("ConnStart"))
            EXPECT_NE(Reply::Timeout, client->read(kBoundMs));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int attempts = 0;
    while (std::chrono::steady_clock::now() < end) {
        Client late(port_);
        ++attempts;
        if (!late.connected())
            break; // the listener is gone
        if (late.post("SessionStart"))
            EXPECT_NE(Reply::Timeout, late.read(kBoundMs)) << "attempt " << attempts;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(0, run->wait(kBoundMs)) << run->output();
}
