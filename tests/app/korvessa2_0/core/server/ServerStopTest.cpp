// Stopping a server object in this process: after its destruction no serving
// task, listener or pool thread of it is left running.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ServerRoot.h"
#include "TempDir.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "support/RepositoryTestSupport.h"
#include "app/korvessa2_0/core/server/ServingLimits.h"

using servertest::Client;
using servertest::Reply;

namespace {

const int kBoundMs = 15000;

// The server reads requests with the generated dispatcher and the service's
// operations, as the program's start-up wires it.
const bool g_dispatcherSet = (qv::setDispatcher(soap_serve), true);

// True when a new listener (without address reuse) can take the port.
bool portIsFree(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
    close(fd);
    return bound;
}

long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(ServerStopTest, DestructionEndsTheServingOfAConnectionThatWaitedInTheQueue)
{
    const int port = freePort();
    // Three pool threads: the listener and two serving threads.
    KorvessaServer* server = KorvessaServer::instance(3);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->startListener(port));
    Client first(port), second(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The listener's thread takes the first when the listener ends; the
    // others are still queued when the open connections are closed.
    Client queued(port), queuedLonger(port), queuedWithRequest(port);
    ASSERT_TRUE(queuedWithRequest.post("SessionStart"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::thread stopper([server] { server->shutdown(false); });
    server->waitForShutdown();
    stopper.join();
    const auto start = std::chrono::steady_clock::now();
    KorvessaServer::destroyInstance();
    EXPECT_LT(millisecondsSince(start), kBoundMs);

    // No thread of the destroyed server may still hold a connection.
    EXPECT_EQ(Reply::Closed, first.read(kBoundMs));
    EXPECT_EQ(Reply::Closed, second.read(kBoundMs));
    EXPECT_NE(Reply::Timeout, queued.read(2000)) << "a serving task outlived the server object";
    EXPECT_NE(Reply::Timeout, queuedLonger.read(2000)) << "a serving task outlived the server object";
    // A request that waited in the queue is answered or its connection closed,
    // never left hanging: the stop may shut it before a thread takes it.
    std::string reply;
    EXPECT_NE(Reply::Timeout, queuedWithRequest.read(kBoundMs, &reply)) << reply;
}

TEST(ServerStopTest, StopRequestedBeforeStartStillEndsTheListenerAtDestruction)
{
    const int port = freePort();
    KorvessaServer* server = KorvessaServer::instance(3);
    // A service stop control that arrives while the server starts up.
    server->shutdown(true);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->startListener(port));
    server->waitForShutdown();
    const auto start = std::chrono::steady_clock::now();
    KorvessaServer::destroyInstance();
    EXPECT_LT(millisecondsSince(start), kBoundMs);
    EXPECT_TRUE(portIsFree(port)) << "the listener of the destroyed server still holds its port";
}

TEST(ServerStopTest, StopControlOnItsOwnThreadDuringStartUpEndsTheServer)
{
    // The stop control's thread reads what start-up writes on this one (run
    // under ThreadSanitizer to see that every such field is published).
    const int port = freePort();
    KorvessaServer* server = KorvessaServer::instance(4);
    ASSERT_TRUE(server->start());
    std::atomic<bool> starting{false};
    std::thread stopControl([server, &starting] {
        while (!starting.load())
            std::this_thread::yield();
        for (int i = 0; i < 50; ++i) {
            server->shutdown(true);
            std::this_thread::yield();
        }
    });
    starting = true;
    EXPECT_TRUE(server->startHousekeeper());
    EXPECT_TRUE(server->startListener(port));
    stopControl.join();
    server->shutdown(true);
    server->waitForShutdown();
    const auto start = std::chrono::steady_clock::now();
    KorvessaServer::destroyInstance();
    EXPECT_LT(millisecondsSince(start), kBoundMs);
    EXPECT_TRUE(portIsFree(port)) << "the listener of the destroyed server still holds its port";
}

// A stop asked by a client runs on a serving thread: it returns once the
// running jobs have ended, and only then is its answer sent. However long the
// jobs took to end, that thread still has the whole grace to leave.
TEST(ServerStopTest, TheThreadThatAskedTheStopHasTheGraceAfterTheJobsEnded)
{
    const int port = freePort();
    KorvessaServer* server = KorvessaServer::instance(3);
    server->setRunningJobsStop(
        [](bool) { std::this_thread::sleep_for(std::chrono::milliseconds(ServingLimits::kStopGraceMs + 500)); });
    // The operation asks the stop, then takes half a second to answer, as on
    // a loaded machine.
    qv::setDispatcher(+[](struct soap*) -> int {
        KorvessaServer::getInstance()->shutdown(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return SOAP_OK;
    });
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->startListener(port));
    Client client(port);
    server->waitForShutdown();
    const bool left = server->servingThreadsLeft();
    KorvessaServer::destroyInstance();
    qv::setDispatcher(soap_serve);
    EXPECT_FALSE(left) << "the thread that asked the stop was left behind";
}

// A client that stops reading its answer leaves the serving thread waiting to
// send; the stop ends that wait instead of letting the grace pass.
TEST(ServerStopTest, AnAnswerLeftUnreadDoesNotHoldItsThreadPastTheStop)
{
    const int port = freePort();
    KorvessaServer* server = KorvessaServer::instance(3);
    // An answer far larger than the socket buffers hold.
    qv::setDispatcher(+[](struct soap* soap) -> int {
        static const std::string block(1 << 20, 'x');
        if (soap_begin_send(soap) != SOAP_OK)
            return soap->error;
        for (int i = 0; i < 64 && soap_send_raw(soap, block.data(), block.size()) == SOAP_OK; ++i) { }
        return soap_end_send(soap);
    });
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->startListener(port));
    Client client(port);
    ASSERT_TRUE(client.connected());
    // Time for the serving thread to fill the buffers and wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::thread stopper([server] { server->shutdown(false); });
    server->waitForShutdown();
    stopper.join();
    const bool left = server->servingThreadsLeft();
    // A thread left waiting ends with the connection.
    client.close();
    KorvessaServer::destroyInstance();
    qv::setDispatcher(soap_serve);
    EXPECT_FALSE(left) << "the thread sending the unread answer was left behind";
}

// A run that waits for a repository connection while the pool has none free
// (all out, none coming back) must not hold up a stop that does not wait for
// the jobs: the stop ends the wait, the run goes on without a connection and
// ends, and the server with it. A hang here is caught by the test's timeout.
TEST(ServerStopTest, AStopEndsARunThatWaitsForARepositoryConnection)
{
    TempDir folder("korv-pool");
    const std::string file = folder.path() + "/repository.db";
    std::ofstream(file).close(); // an empty embedded database
    Persistence* pool = Persistence::instance(1, DBTypeSarvexQtl, "", "", "", file, "");
    ASSERT_NE(pool, nullptr);
    const size_t mark = korvtest::logMark();
    std::atomic<bool> runGotConnection{true};
    std::thread run;
    {
        DBConnection held(*pool); // the only connection, kept while the stop runs
        // The run's history save, on the run thread.
        run = std::thread([&runGotConnection] {
            DBConnection connection(*Persistence::getInstance());
            runGotConnection = connection.isValid();
        });
        while (!korvtest::logContains(mark, "Wait for a connection to free up."))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        KorvessaServer* server = KorvessaServer::instance(3);
        // As the run-job factory does: the stop joins the run threads.
        server->setRunningJobsStop([&run](bool) { run.join(); });
        ASSERT_TRUE(server->start());
        std::thread stopper([server] { server->shutdown(true); });
        server->waitForShutdown();
        stopper.join();
        KorvessaServer::destroyInstance();
    }
    EXPECT_FALSE(run.joinable());
    EXPECT_FALSE(runGotConnection);
    EXPECT_TRUE(
        korvtest::logContains(mark, "No repository connection is free and the server stops: the caller gets none."));
    Persistence::destroyInstance();
}
