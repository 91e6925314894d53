// Transport: error texts, destinations, the three framings and time-outs,
// against peers on 127.0.0.1.
#include "qvlib/qvnet/ipc.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvnet/wsacodes.h"
#include "loopback_peer.h"

namespace {

// Wraps an IPC_HANDLE for one TCP client connection, zeroed and set to a read mode, with a receive
// buffer whose first room is 50000 bytes; the destructor closes the handle before freeing that
// buffer, so a test may stop at any ASSERT without leaving the socket open.
struct Handle {
    IPC_HANDLE h;
    explicit Handle(int mode = IPC_MODE_2BYTE)
    {
        memset(&h, 0, sizeof h);
        h.protocol = IPC_PROTOCOL_TCP;
        h.readMode = mode;
        DYNBUF_init(&h.receiveBuffer, 50000, 10);
    }
    ~Handle()
    {
        IPC_close_handle(&h);
        DYNBUF_free(&h.receiveBuffer, 0);
    }
};

// IPC_geterror reads errno, keeps the operation it is given and turns the error into a
// socket-style code and text in the handle, returning 1 for each of these errors.
TEST(IpcError, TextsFollowTheSocketErrorCode)
{
    struct Case {
        int err;
        int code;
        const char* text;
    } cases[] = {
        {ECONNREFUSED, 10061, "TCP/IP error: Connection refused"},
        {ECONNRESET, 10054, "TCP/IP error: Connection reset"},
        {EADDRINUSE, 10048, "TCP/IP error: Address already in use"},
        {EADDRNOTAVAIL, 10049, "TCP/IP error: Address already in use"},
        {ENETDOWN, 10050, "TCP/IP error: Network down"},
        {ECONNABORTED, 10053, "TCP/IP error: Connection aborted"},
        {ETIMEDOUT, 10060, "WSA TCP/IP error 10060 occurred"},
        {EPIPE, 10054, "TCP/IP error: Connection reset"},
    };
    for (const Case& c : cases) {
        IPC_HANDLE h{};
        errno = c.err;
        EXPECT_EQ(IPC_geterror(&h, IPC_OP_SEND), 1);
        EXPECT_EQ(h.errorKind, IPC_ERR_SOCKET);
        EXPECT_EQ(h.operation, IPC_OP_SEND);
        // EPIPE shares the connection-reset code 10054 and its text, and ETIMEDOUT gets the
        // general form that names the code.
        EXPECT_EQ(h.socketErrorCode, c.code) << c.text;
        EXPECT_STREQ(h.errorText, c.text);
    }
    // The reverse mapping takes code 10061 back to ECONNREFUSED.
    EXPECT_EQ(IPC_errnoFromWsa(10061), ECONNREFUSED);
}

// A destination is a host, a period and a port; a missing period, a port of 0, a negative one, one
// above 65535 such as 70000, one with trailing letters, or a host that does not resolve is a
// destination error with no socket left open.
TEST(IpcClientOpen, BadDestinationsAreKind2)
{
    struct Case {
        const char* dest;
        const char* text;
    } cases[] = {
        {"dbhost", "Dest parameter did not have period"},
        {"dbhost.0", "Invalid port parameter"},
        {"dbhost.-5", "Invalid port parameter"},
        {"dbhost.80x", "Invalid port parameter"},
        {"dbhost.70000", "Invalid port parameter"},
        {"no-such-host.invalid.7809", "Could not establish host TCP/IP address"},
    };
    for (const Case& c : cases) {
        Handle t;
        // The call returns the error kind itself, the same value it stores in errorKind.
        EXPECT_EQ(IPC_client_open(&t.h, c.dest), IPC_ERR_DEST) << c.dest;
        EXPECT_EQ(t.h.errorKind, IPC_ERR_DEST);
        EXPECT_STREQ(t.h.errorText, c.text) << c.dest;
        EXPECT_EQ(t.h.dataSocket, -1);
    }
}

// Nothing listens on closedPort, so the connect is refused; the failure names the connect
// operation and leaves the handle unconnected with no socket.
TEST(IpcClientOpen, ClosedPortIsConnectionRefused)
{
    Handle t;
    std::string dest = "127.0.0.1." + std::to_string(closedPort());
    EXPECT_EQ(IPC_client_open(&t.h, dest.c_str()), IPC_ERR_SOCKET);
    EXPECT_EQ(t.h.operation, IPC_OP_CONNECT);
    EXPECT_EQ(t.h.socketErrorCode, WSAECONNREFUSED);
    EXPECT_STREQ(t.h.errorText, "TCP/IP error: Connection refused");
    EXPECT_EQ(t.h.connected, 0);
    EXPECT_EQ(t.h.dataSocket, -1);
}

TEST(IpcClientOpen, NameAndDottedAddressBothConnect)
{
    // One peer accepts both connections, first by dotted address and then by the name localhost;
    // the handle keeps the port in network byte order, hence ntohs.
    LoopbackPeer peer([](int) {}, 2);
    for (std::string host : {"127.0.0.1", "localhost"}) {
        Handle t;
        std::string dest = host + "." + std::to_string(peer.port());
        ASSERT_EQ(IPC_client_open(&t.h, dest.c_str()), 0) << t.h.errorText;
        EXPECT_EQ(t.h.connected, 1);
        EXPECT_EQ(t.h.client, 1);
        EXPECT_EQ(ntohs(t.h.address.sin_port), peer.port());
    }
}

TEST(IpcClientOpen, OpeningAgainClosesTheOldConnection)
{
    int served = 0;
    bool firstClosed = false;
    // The first connection served waits up to 2 seconds for the client to close it; a readable
    // socket whose recv gives 0 bytes is an orderly close, so firstClosed shows the second open
    // closed the first.
    LoopbackPeer* peer = new LoopbackPeer(
        [&](int fd) {
            if (served++ == 0) {
                pollfd p{fd, POLLIN, 0};
                char c;
                firstClosed = poll(&p, 1, 2000) == 1 && recv(fd, &c, 1, 0) == 0;
            }
        },
        2);
    Handle t;
    ASSERT_EQ(IPC_client_open(&t.h, peer->destination().c_str()), 0);
    ASSERT_EQ(IPC_client_open(&t.h, peer->destination().c_str()), 0);
    delete peer; // joins the peer
    EXPECT_TRUE(firstClosed);
    EXPECT_EQ(served, 2);
}

TEST(IpcTwoByteMode, WriteAddsTheLengthAndReadStripsIt)
{
    std::string seen;
    // The peer reads one request in 2-byte framing and answers with one framed reply.
    LoopbackPeer peer([&](int fd) {
        seen = readFrame2(fd);
        writeFrame2(fd, "reply text");
    });
    Handle t;
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    char reply[100];
    // count starts at -7 so the check shows the read stored the reply length, 10 for "reply text".
    int32_t count = -7;
    // The timeout 500 is in hundredths of a second, 5 seconds.
    EXPECT_EQ(IPC_client_writeread(&t.h, "hello", 5, reply, sizeof reply, &count, 500), 0);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(std::string(reply, size_t(count)), "reply text");
    IPC_close_handle(&t.h);
    EXPECT_EQ(seen, "hello");
}

TEST(IpcTwoByteMode, NegativeLengthGivesProtocolErrorText)
{
    LoopbackPeer peer([](int fd) {
        // A header the test name calls a negative length, then one stray byte; the peer then waits
        // until the client closes.
        writeAll(fd, std::vector<unsigned char>{0xFF, 0xFF, 'x'});
        waitForClose(fd);
    });
    Handle t;
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    char reply[200];
    int32_t count = 0;
    EXPECT_EQ(IPC_read(&t.h, reply, 199, &count, 500), 0);
    // In place of a frame the read returns its own text, "ERROR", a tab and "Protocol Error", 5 +
    // 1 + 14 = 20 bytes, and reports success.
    EXPECT_EQ(count, 20);
    EXPECT_EQ(std::string(reply, size_t(count)), "ERROR\tProtocol Error");
}

// A 199-byte frame is read whole with capacity 199; with capacity 198 it does not fit, and the
// read ends with count 0, the connection dropped and no error kind set.
TEST(IpcTwoByteMode, FrameMustFitTheCapacity)
{
    std::string payload(199, 'p');
    for (int32_t capacity : {199, 198}) {
        LoopbackPeer peer([&](int fd) {
            writeFrame2(fd, payload);
            waitForClose(fd);
        });
        Handle t;
        ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
        // Two spare bytes past the capacity keep a write slightly over it inside the vector.
        std::vector<char> reply(size_t(capacity) + 2, '\0');
        int32_t count = -1;
        EXPECT_EQ(IPC_read(&t.h, reply.data(), capacity, &count, 500), 0);
        if (capacity == 199) {
            EXPECT_EQ(count, 199);
            EXPECT_EQ(std::string(reply.data(), 199), payload);
            EXPECT_EQ(t.h.connected, 1);
        } else {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(t.h.connected, 0);
            EXPECT_EQ(t.h.errorKind, IPC_ERR_NONE);
        }
    }
}

TEST(IpcTwoByteMode, OversizedWriteIsRefused)
{
    LoopbackPeer peer([](int fd) { waitForClose(fd); });
    Handle t;
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    std::string big(30000, 'b');
    // A 30000-byte message is more than a 2-byte-mode write accepts; it is refused with return 1
    // and the message-size socket code.
    EXPECT_EQ(IPC_write_TCP(&t.h, big.data(), int32_t(big.size())), 1);
    EXPECT_EQ(t.h.errorKind, IPC_ERR_SOCKET);
    EXPECT_EQ(t.h.socketErrorCode, WSAEMSGSIZE);
}

TEST(IpcWait, TimeoutZeroPollsOnceAndTimeoutIsReported)
{
    LoopbackPeer peer([](int fd) { waitForClose(fd); });
    Handle t;
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    // A timeout of 0 checks the socket once and 20 waits 200 ms; with nothing sent both end in
    // IPC_ERR_TIMEOUT with count reset from 5 to 0, and the connection stays open because no frame
    // was begun.
    for (int32_t timeout : {0, 20}) {
        char reply[10];
        int32_t count = 5;
        EXPECT_EQ(IPC_read(&t.h, reply, sizeof reply, &count, timeout), IPC_ERR_TIMEOUT);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(t.h.errorKind, IPC_ERR_TIMEOUT);
        EXPECT_STREQ(t.h.errorText, "Timeout waiting for message");
        EXPECT_EQ(t.h.connected, 1);
    }
}

TEST(IpcWait, NoSocketFailsAtOnce)
{
    IPC_HANDLE h{};
    // A negative socket fails before any wait, as a destination error with its own text.
    EXPECT_EQ(IPC_wait_sock_event(&h, -1, 100), -1);
    EXPECT_EQ(h.errorKind, IPC_ERR_DEST);
    EXPECT_STREQ(h.errorText, "socket cannot be negative");
}

TEST(IpcFourByteMode, LargeFrameArrivesWhole)
{
    std::vector<unsigned char> payload(120000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7);
    LoopbackPeer peer([&](int fd) {
        // The length header, then the payload in 7000-byte pieces with a 1 ms pause after each: 17
        // whole pieces and a last one of 1000 bytes make 120000.
        writeAll(fd, be32(uint32_t(payload.size())));
        // In pieces, so that the reader must assemble the frame.
        for (size_t off = 0; off < payload.size(); off += 7000) {
            writeAll(fd, payload.data() + off, std::min<size_t>(7000, payload.size() - off));
            usleep(1000);
        }
        waitForClose(fd);
    });
    Handle t(IPC_MODE_4BYTE);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    int32_t count = 0;
    // With no caller buffer and capacity 0, a 4-byte-mode frame is left in the handle's receive
    // buffer, which grows past its first 50000 bytes to hold all 120000.
    EXPECT_EQ(IPC_read(&t.h, nullptr, 0, &count, 500), 0);
    ASSERT_EQ(count, 120000);
    EXPECT_GE(t.h.receiveBuffer.capacity, 120000);
    EXPECT_EQ(t.h.receiveBuffer.length, 120000);
    EXPECT_EQ(memcmp(t.h.receiveBuffer.data, payload.data(), payload.size()), 0);
    EXPECT_FALSE(DYNBUF_isOverrun(&t.h.receiveBuffer));
}

TEST(IpcFourByteMode, FrameLargerThanTheFirstRoomGrowsAsItArrives)
{
    // 3 MiB plus 17 bytes, 3145745, is far beyond the buffer's first 50000 bytes and not a whole
    // number of power-of-two blocks.
    std::vector<unsigned char> payload(3 * 1024 * 1024 + 17);
    // Adding i >> 16 shifts the pattern every 65536 bytes, so a 64 KiB block put in the wrong
    // place no longer compares equal, as it would with i * 13 alone, which repeats every 256
    // bytes.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 13 + (i >> 16));
    LoopbackPeer peer([&](int fd) {
        writeAll(fd, be32(uint32_t(payload.size())));
        writeAll(fd, payload.data(), payload.size());
        waitForClose(fd);
    });
    Handle t(IPC_MODE_4BYTE);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    int32_t count = 0;
    EXPECT_EQ(IPC_read(&t.h, nullptr, 0, &count, 500), 0);
    ASSERT_EQ(count, int32_t(payload.size()));
    EXPECT_EQ(memcmp(t.h.receiveBuffer.data, payload.data(), payload.size()), 0);
}

TEST(IpcFourByteMode, AnnouncedFrameIsNotAllocatedBeforeItsBytesArrive)
{
    LoopbackPeer peer([](int fd) {
        // The peer announces a 200 MiB frame, sends 16 bytes and ends; the read reports the closed
        // connection with count 0, and a buffer of at most 2 MiB shows room is added as bytes
        // arrive, not from the announced length.
        writeAll(fd, be32(200 * 1024 * 1024));
        writeAll(fd, "only a few bytes", 16);
    });
    Handle t(IPC_MODE_4BYTE);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    int32_t count = -1;
    EXPECT_EQ(IPC_read(&t.h, nullptr, 0, &count, 500), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t.h.connected, 0);
    EXPECT_LE(t.h.receiveBuffer.capacity, 2 * 1024 * 1024);
}

TEST(IpcFourByteMode, ZeroLengthFrameIsAnEmptyMessage)
{
    LoopbackPeer peer([](int fd) {
        // A zero length is a complete, empty frame, so the connection stays open with no error.
        writeAll(fd, be32(0));
        waitForClose(fd);
    });
    Handle t(IPC_MODE_4BYTE);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    int32_t count = -1;
    EXPECT_EQ(IPC_read(&t.h, nullptr, 0, &count, 500), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t.h.connected, 1);
    EXPECT_EQ(t.h.errorKind, IPC_ERR_NONE);
}

TEST(IpcFourByteMode, OutOfRangeLengthsAreRefusedBeforeAllocating)
{
    // Each announced length is refused as a socket error without waiting for a payload, and
    // 0x80000000 is negative as a signed 32-bit value; a buffer still within its first 50000 bytes
    // shows nothing was allocated for them.
    for (uint32_t announced : {0x7FFFFFFFu, 0x80000000u, 0x10000001u}) {
        LoopbackPeer peer([&](int fd) {
            writeAll(fd, be32(announced));
            waitForClose(fd);
        });
        Handle t(IPC_MODE_4BYTE);
        ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
        int32_t count = -1;
        EXPECT_NE(IPC_read(&t.h, nullptr, 0, &count, 500), 0) << announced;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(t.h.errorKind, IPC_ERR_SOCKET);
        EXPECT_EQ(t.h.connected, 0);
        EXPECT_LE(t.h.receiveBuffer.capacity, 50000);
    }
}

// A peer that starts a frame and goes silent: the time-out covers the whole
// frame, and the connection, now out of step, is closed.
TEST(IpcRead, FrameStartedThenSilentTimesOutWithinTheDeadline)
{
    struct Case {
        const char* what;
        int mode;
        int32_t timeout; // hundredths of a second
        std::vector<unsigned char> sent;
    } cases[] = {
        {"4-byte mode, 2 of the 4 header bytes", IPC_MODE_4BYTE, 200, {0, 0}},
        {"4-byte mode, header and half the payload", IPC_MODE_4BYTE, 200, {0, 0, 0, 8, 'a', 'b', 'c', 'd'}},
        {"2-byte mode, 1 of the 2 header bytes", IPC_MODE_2BYTE, 50, {0}},
        {"2-byte mode, header and half the payload", IPC_MODE_2BYTE, 50, {0, 8, 'a', 'b', 'c', 'd'}},
        {"NUL mode, text without its NUL", IPC_MODE_NUL_END, 50, {'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        LoopbackPeer peer([&](int fd) {
            writeAll(fd, c.sent);
            // The peer holds the connection until the client closes it, so only the time-out can
            // end the read.
            waitForClose(fd, 10000);
        });
        Handle t(c.mode);
        ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
        char buffer[100];
        int32_t count = -1;
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(IPC_read(&t.h, buffer, sizeof buffer, &count, c.timeout), IPC_ERR_TIMEOUT) << c.what;
        const auto took = std::chrono::steady_clock::now() - before;
        // Timeouts are hundredths of a second: 200 gives 2000 ms and an allowed window of 1900 to
        // 3000 ms, and 50 gives 400 to 1500 ms, so the whole frame, not each receive, must fit the
        // deadline.
        EXPECT_LT(took, std::chrono::milliseconds(c.timeout * 10 + 1000)) << c.what;
        EXPECT_GE(took, std::chrono::milliseconds(c.timeout * 10 - 100)) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(t.h.errorKind, IPC_ERR_TIMEOUT) << c.what;
        EXPECT_STREQ(t.h.errorText, "Timeout waiting for message") << c.what;
        // A read timed out partway through a frame closes the connection, unlike the idle time-out
        // in IpcWait, where no frame was begun.
        EXPECT_EQ(t.h.connected, 0) << c.what;
        EXPECT_EQ(t.h.dataSocket, -1) << c.what;
    }
}

// A cancel of the reading thread ends a wait on a silent peer within a slice,
// whatever the time-out, closes the connection and leaves the request pending
// for the thread's next cancellation point.
TEST(IpcRead, ACancelOfTheReadingThreadEndsTheWait)
{
    struct Case {
        const char* what;
        int mode;
        int32_t timeout; // hundredths of a second; -1 none
        std::vector<unsigned char> sent;
    } cases[] = {
        {"4-byte mode, nothing sent, 100 minutes", IPC_MODE_4BYTE, 600000, {}},
        {"4-byte mode, nothing sent, no time-out", IPC_MODE_4BYTE, -1, {}},
        {"4-byte mode, half a frame", IPC_MODE_4BYTE, 600000, {0, 0, 0, 8, 'a', 'b'}},
        {"4-byte mode, 200 MB announced, little sent", IPC_MODE_4BYTE, 600000, {0x0C, 0x80, 0, 0, 'a', 'b'}},
        {"2-byte mode, nothing sent", IPC_MODE_2BYTE, 6000, {}},
    };
    for (const Case& c : cases) {
        LoopbackPeer peer([&](int fd) {
            writeAll(fd, c.sent);
            waitForClose(fd, 10000);
        });
        Handle t(c.mode);
        ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
        int result = -1;
        bool stillPending = false;
        // The read runs in a thread that can be cancelled; rwCancellationPending right after it
        // shows the read left the request pending instead of using it up.
        RWThreadFunction reader = RWThreadFunction::make([&] {
            char buffer[100];
            int32_t count = -1;
            result = IPC_read(&t.h, buffer, sizeof buffer, &count, c.timeout);
            stillPending = rwCancellationPending();
        });
        reader.start();
        // 300 ms lets the reader reach its wait before the cancel is requested.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto asked = std::chrono::steady_clock::now();
        reader.requestCancellation();
        ASSERT_EQ(reader.join(5000), RW_THR_COMPLETED) << c.what;
        // The read must end within 1 second of the request even for a time-out of 600000
        // hundredths, 100 minutes, or -1, none.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000)) << c.what;
        EXPECT_EQ(result, IPC_ERR_CANCELLED) << c.what;
        EXPECT_TRUE(stillPending) << c.what;
        EXPECT_EQ(t.h.dataSocket, -1) << c.what;
    }
}

TEST(IpcFourByteMode, PeerClosingEndsTheReadWithoutError)
{
    // The peer sends 2 of the 4 header bytes and returns; unlike a silent peer, this ends the read
    // at once with count 0, no error and the connection closed.
    LoopbackPeer peer([](int fd) { writeAll(fd, std::vector<unsigned char>{0, 0}); });
    Handle t(IPC_MODE_4BYTE);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    int32_t count = -1;
    EXPECT_EQ(IPC_read(&t.h, nullptr, 0, &count, 500), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t.h.connected, 0);
    EXPECT_EQ(t.h.dataSocket, -1);
}

TEST(IpcFourByteMode, FailedReceiveIsAFailureWithCountZero)
{
    LoopbackPeer peer([](int fd) {
        writeAll(fd, be32(100));
        writeAll(fd, "abc", 3);
        usleep(50000);
        // SO_LINGER on with a zero time makes the close that follows send a reset instead of an
        // orderly end; the 50 ms pause first lets the header and 3 bytes reach the client.
        linger l{1, 0}; // close with a reset
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    });
    Handle t(IPC_MODE_4BYTE);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    int32_t count = -1;
    // The receive fails with a reset partway through a 100-byte frame: a socket error on the
    // receive operation, count 0 and the connection closed.
    int r = IPC_read(&t.h, nullptr, 0, &count, 500);
    EXPECT_EQ(r, IPC_ERR_SOCKET);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t.h.operation, IPC_OP_RECV);
    EXPECT_STREQ(t.h.errorText, "TCP/IP error: Connection reset");
    EXPECT_EQ(t.h.connected, 0);
}

TEST(IpcNulMode, ReadsUpToTheNul)
{
    LoopbackPeer peer([](int fd) {
        // The text arrives in two writes 10 ms apart, so the reader must keep reading until the
        // NUL.
        writeAll(fd, "par", 3);
        usleep(10000);
        writeAll(fd, "tial\0", 5);
        waitForClose(fd);
    });
    Handle t(IPC_MODE_NUL_END);
    ASSERT_EQ(IPC_client_open(&t.h, peer.destination().c_str()), 0);
    char buf[50];
    int32_t count = 0;
    EXPECT_EQ(IPC_read(&t.h, buf, sizeof buf, &count, 500), 0);
    // The count of 8 includes the NUL: 3 bytes plus 5.
    EXPECT_EQ(count, 8);
    EXPECT_STREQ(buf, "partial");
}

TEST(IpcServer, AcceptsAndRepliesOnAChosenPort)
{
    IPC_HANDLE server{};
    server.protocol = IPC_PROTOCOL_TCP;
    server.readMode = IPC_MODE_2BYTE;
    // With an empty port list, IPC_server_open picks a port itself, from 7840 up, and records it
    // as the list's one entry.
    IPC_DYNAMIC_PORT_LIST list{};
    ASSERT_EQ(IPC_server_open(&server, &list), 0) << server.errorText;
    EXPECT_EQ(server.operation, IPC_OP_DYNAMIC_PORT);
    EXPECT_GE(server.port, 7840);
    EXPECT_EQ(list.count, 1);

    // The client connects and sends "ping" in 2-byte framing; it gives up quietly if the open
    // fails, so the server read then ends by time-out rather than hanging.
    std::thread client([port = server.port] {
        Handle c;
        std::string dest = "127.0.0.1." + std::to_string(port);
        if (IPC_client_open(&c.h, dest.c_str()) != 0)
            return;
        char reply[50];
        int32_t count = 0;
        IPC_client_writeread(&c.h, "ping", 4, reply, sizeof reply, &count, 500);
    });
    char buf[50];
    int32_t count = 0;
    EXPECT_EQ(IPC_server_read(&server, buf, sizeof buf, &count, 500), 0);
    EXPECT_EQ(std::string(buf, size_t(count)), "ping");
    // The server keeps the peer's address as text.
    EXPECT_STREQ(server.peerAddressText, "127.0.0.1");
    EXPECT_EQ(IPC_server_reply(&server, "pong", 4), 0);
    client.join();
    IPC_close_handle(&server);
}

TEST(IpcServer, DatagramsAreAnsweredToTheirSender)
{
    IPC_HANDLE server{};
    server.protocol = 17; // anything but TCP is UDP
    IPC_DYNAMIC_PORT_LIST list{};
    ASSERT_EQ(IPC_server_open(&server, &list), 0) << server.errorText;
    // The UDP client sends one datagram and reads the answer, so the server's reply must reach the
    // address the datagram came from.
    std::thread client([port = server.port] {
        IPC_HANDLE c{};
        c.protocol = 17;
        std::string dest = "127.0.0.1." + std::to_string(port);
        if (IPC_client_open(&c, dest.c_str()) != 0)
            return;
        char reply[50];
        int32_t count = 0;
        EXPECT_EQ(IPC_client_writeread(&c, "ping", 4, reply, sizeof reply, &count, 500), 0) << c.errorText;
        EXPECT_EQ(std::string(reply, size_t(count)), "pong");
        IPC_close_handle(&c);
    });
    char buf[50];
    int32_t count = 0;
    EXPECT_EQ(IPC_server_read(&server, buf, sizeof buf, &count, 500), 0) << server.errorText;
    EXPECT_EQ(std::string(buf, size_t(count)), "ping");
    EXPECT_EQ(IPC_server_reply(&server, "pong", 4), 0);
    client.join();
    IPC_close_handle(&server);
}

TEST(IpcServer, DynamicPortListHandsOutAFreeReleasedPort)
{
    // Nothing listens on freePort, so it can be handed out; each entry above it is kept from use
    // for the reason its comment gives.
    uint16_t freePort = closedPort();
    IPC_DYNAMIC_PORT_LIST list{};
    list.minimumAge = 1000000; // one second
    list.count = 4;
    list.entries[0] = {0, -1, uint16_t(freePort + 1), IPC_PROTOCOL_TCP, 0}; // handed out
    // A release time of INT64_MAX / 2 lies so far ahead that the entry's age stays below the
    // one-second minimum.
    list.entries[1] = {INT64_MAX / 2, 0, uint16_t(freePort + 2), IPC_PROTOCOL_TCP, 0}; // released just now
    list.entries[2] = {0, 0, uint16_t(freePort + 3), 17, 0}; // other kind
    list.entries[3] = {0, 0, freePort, IPC_PROTOCOL_TCP, 0};
    uint16_t port = 0;
    int32_t index = -1;
    char text[100] = "";
    // The call returns 1 with the one usable entry, index 3, marks it handed out with state -1 and
    // sets next to 0, the slot after 3 in a list of four.
    ASSERT_EQ(IPC_get_dynamic_port_list(&list, IPC_PROTOCOL_TCP, &port, &index, text), 1) << text;
    EXPECT_EQ(port, freePort);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.entries[3].state, -1);
    EXPECT_EQ(list.next, 0);
    // With every entry now handed out, too recent or of the other protocol, a second call returns
    // 0 with the text and port 0.
    EXPECT_EQ(IPC_get_dynamic_port_list(&list, IPC_PROTOCOL_TCP, &port, &index, text), 0);
    EXPECT_STREQ(text, "No Dynamic Ports Available");
    EXPECT_EQ(port, 0);
}

// ---- starting an agent through a fake manager ----

struct KeptMessages {
    // The calling thread's error context, cleared when the struct is made and again when it goes,
    // so each case sees only the messages it raised.
    CErrorContext* ec = CErrorContext::GetErrorContext();
    KeptMessages() { ec->ClearMessages(); }
    ~KeptMessages() { ec->ClearMessages(); }
    std::string last()
    {
        const char* t = ec->GetMessageText(-1);
        return t ? t : "";
    }
    uint32_t osCode()
    {
        CContextItem* item = ec->FindItem(ErrOSErrorCode);
        // 0xFFFFFFFF marks that no OS error code was saved.
        return item ? item->GetUInt32() : 0xFFFFFFFF;
    }
};

TEST(IpcDynamicPort, RequestGoesOutByteForByteAndThePortComesBack)
{
    std::string request;
    LoopbackPeer manager([&](int fd) {
        request = readFrame2(fd);
        writeFrame2(fd, "OK\tport 7809\t");
    });
    KeptMessages kept;
    uint16_t port = 0;
    // The manager receives one request in 2-byte framing of tab-ended fields: program, START,
    // agent, the extra fields as given, then PARAMS and the parameters; a reply naming port 7809
    // makes the call return 1 and keep no message.
    EXPECT_EQ(IPC_retrieve_dynamic_port("127.0.0.1", manager.port(), "korvsrv", "agent01", "-db x.db",
                                        "DBTYPE\tsarvex\t", &port, 500),
              1);
    EXPECT_EQ(port, 7809);
    EXPECT_EQ(request, "korvsrv\tSTART\tagent01\tDBTYPE\tsarvex\tPARAMS\t-db x.db\t");
    EXPECT_EQ(kept.ec->GetMessageCount(), 0u);
}

TEST(IpcDynamicPort, OptionalFieldsOfTheRequest)
{
    // Null parameters leave out the PARAMS field, empty parameters still send it with an empty
    // value, and empty extra fields add nothing.
    struct Case {
        const char* params;
        const char* extra;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "prog\tSTART\tagent\t"},
        {"", "", "prog\tSTART\tagent\tPARAMS\t\t"},
        {nullptr, "K\tv\t", "prog\tSTART\tagent\tK\tv\t"},
    };
    for (const Case& c : cases) {
        std::string request;
        LoopbackPeer manager([&](int fd) {
            request = readFrame2(fd);
            writeFrame2(fd, "OK\tport 1234\t");
        });
        KeptMessages kept;
        uint16_t port = 0;
        EXPECT_EQ(
            IPC_retrieve_dynamic_port("127.0.0.1", manager.port(), "prog", "agent", c.params, c.extra, &port, 500), 1);
        EXPECT_EQ(request, c.expected);
    }
}

TEST(IpcDynamicPort, RepliesThatNameNoPortOrRefuse)
{
    struct Case {
        const char* reply;
        int result;
        uint16_t port;
        const char* text; // kept message, empty for none
    } cases[] = {
        {"OK\tport 7809\t", 1, 7809, ""},
        {"OK\tport 7809", 1, 7809, ""},
        {"OK\tport -3\t", 1, 0, ""},
        {"OK\tPORT 7809\t", 0, 0, "The agent manager did not name a port for agent01"},
        {"OK", 0, 0, "The agent manager did not name a port for agent01"},
        {"OK\tport", 1, 0, ""},
        {"ERROR\tno such program\tmore", 0, 0,
         "The agent manager refused to start agent01: ERROR no such program\tmore"},
        {"", 0, 0, "The agent manager refused to start agent01:  "},
    };
    // A reply counts only if it starts with OK and has the field port in lower case: a missing
    // trailing tab is accepted, a negative or missing port gives 1 with port 0, and uppercase PORT
    // or a bare OK keep a message that no port was named; an ERROR reply is quoted with its first
    // tab turned into a space and the rest kept.
    for (const Case& c : cases) {
        LoopbackPeer manager([&](int fd) {
            readFrame2(fd);
            writeFrame2(fd, c.reply);
        });
        KeptMessages kept;
        // port starts at 4444 so a successful case shows the call wrote the port, even when that
        // is 0.
        uint16_t port = 4444;
        EXPECT_EQ(
            IPC_retrieve_dynamic_port("127.0.0.1", manager.port(), "korvsrv", "agent01", nullptr, nullptr, &port, 500),
            c.result)
            << c.reply;
        if (c.result) {
            EXPECT_EQ(port, c.port) << c.reply;
        }
        EXPECT_EQ(kept.last(), c.text) << c.reply;
    }
}

TEST(IpcDynamicPort, ClosedManagerPortKeepsMessage1107)
{
    KeptMessages kept;
    uint16_t port = 0;
    EXPECT_EQ(IPC_retrieve_dynamic_port("127.0.0.1", closedPort(), "korvsrv", "agent01", nullptr, nullptr, &port, 500),
              0);
    // The kept message carries socket code 10061 and its text; the context's OS code holds the
    // errno form, which IPC_wsaFromErrno maps back to the same socket code.
    EXPECT_EQ(kept.last(), "The connection to the agent manager failed: error 10061, TCP/IP error: Connection refused");
    EXPECT_EQ(IPC_wsaFromErrno(int(kept.osCode())), WSAECONNREFUSED);
}

TEST(IpcDynamicPort, SilentManagerKeepsMessage1106)
{
    LoopbackPeer manager([](int fd) { waitForClose(fd); });
    KeptMessages kept;
    uint16_t port = 0;
    // A timeout of 10 hundredths, 100 ms, against a manager that never answers; the kept message
    // names the agent and the time-out text.
    EXPECT_EQ(IPC_retrieve_dynamic_port("127.0.0.1", manager.port(), "korvsrv", "agent01", nullptr, nullptr, &port, 10),
              0);
    EXPECT_NE(kept.last().find("agent01"), std::string::npos) << kept.last();
    EXPECT_NE(kept.last().find("Timeout waiting for message"), std::string::npos) << kept.last();
}

TEST(IpcDynamicPort, FieldsWithTabsOrControlCharactersAreRefused)
{
    int connections = 0;
    // Fields are checked before any connection is made: a tab, newline or carriage return in the
    // program, agent, parameters or extra fields refuses the request, and the peer counts no
    // connections.
    LoopbackPeer manager([&](int) { ++connections; }, 4);
    struct Case {
        const char* program;
        const char* agent;
        const char* params;
        const char* extra;
    } cases[] = {
        {"prog\tSTART", "agent", nullptr, nullptr},
        {"prog", "age\nnt", nullptr, nullptr},
        {"prog", "agent", "-x\t1", nullptr},
        {"prog", "agent", nullptr, "K\tv\r\n"},
    };
    for (const Case& c : cases) {
        KeptMessages kept;
        uint16_t port = 0;
        EXPECT_EQ(
            IPC_retrieve_dynamic_port("127.0.0.1", manager.port(), c.program, c.agent, c.params, c.extra, &port, 100),
            0);
        EXPECT_NE(kept.last().find("TAB or control character"), std::string::npos) << kept.last();
    }
    EXPECT_EQ(connections, 0);
}

} // namespace
