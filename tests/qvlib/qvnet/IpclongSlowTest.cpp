// Long-message channel: the open gives up after six connect attempts.
#include "qvlib/qvnet/ipclong.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

#include "loopback_peer.h"

namespace {

// Six connect attempts are expected against a port nobody listens on, with the library's waits
// between them making the open take at least 9.5 seconds; the 60-second ceiling catches an open
// that never gives up.
TEST(IpclongOpenSlow, ClosedPortFailsAfterSixAttempts)
{
    IPCLONG_CONN c;
    memset(&c, 0, sizeof c);
    c.host = const_cast<char*>("127.0.0.1");
    c.agentPort = closedPort();
    IPCLONG_init(&c);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IPCLONG_open(&c), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 9.5);
    EXPECT_LT(seconds, 60.0);
    // openRetries counts only the retries after the first attempt, so six attempts leave it at 5.
    EXPECT_EQ(c.openRetries, 5);
    EXPECT_EQ(c.connection.errorKind, IPC_ERR_SOCKET);
    EXPECT_EQ(c.connection.socketErrorCode, 10061);
    EXPECT_STREQ(c.connection.errorText, "TCP/IP error: Connection refused");
    // The test frees the two buffers that IPCLONG_init set up directly, instead of calling
    // IPCLONG_release.
    DYNBUF_free(&c.connection.receiveBuffer, 0);
    DYNBUF_free(&c.sendBuffer, 0);
}

} // namespace
