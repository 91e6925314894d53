// The long-message channel of a client that reads ahead: frames that arrive
// together, frames cut across receives, a frame larger than the read-ahead,
// and a peer that stops inside a frame or closes after its frames.
#include "qvlib/qvnet/ipclong.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "loopback_peer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A plain frame (the connection does not compress).
Bytes frameOf(const std::string& message)
{
    Bytes frame = be32(uint32_t(message.size()));
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

std::string messageNumber(int i, size_t length)
{
    std::string message = "answer " + std::to_string(i) + " ";
    message.resize(length, char('a' + i % 26));
    return message;
}

struct ReadAheadChannel {
    IPCLONG_CONN c;
    explicit ReadAheadChannel(uint16_t port)
    {
        std::memset(&c, 0, sizeof c);
        c.host = const_cast<char*>("127.0.0.1");
        c.agentPort = port;
        c.readAhead = 1;
        IPCLONG_init(&c);
    }
    ~ReadAheadChannel() { IPCLONG_release(&c); }
    std::string message() const { return std::string(c.message.data, size_t(c.message.length)); }
};

// The messages come back whole and in order however the peer's bytes are
// cut: all in one write, one byte per write, or a frame larger than the
// read-ahead between small ones in one write.
TEST(IpclongReadAhead, MessagesComeBackWholeHoweverTheBytesArrive)
{
    const std::string big = messageNumber(7, 700 * 1024);
    struct Case {
        const char* what;
        std::vector<std::string> messages;
        size_t piece; // bytes per write; 0: all in one write
    } cases[] = {
        {"200 frames in one write", {}, 0},
        {"frames cut into single bytes", {}, 1},
        {"frames cut across 7-byte pieces", {}, 7},
        {"a large frame between small ones", {"before", big, "after", "", "last"}, 0},
        {"a large frame cut into 5000-byte pieces", {"before", big, "after"}, 5000},
    };
    for (int i = 0; i < 200; ++i)
        cases[0].messages.push_back(messageNumber(i, 50 + size_t(i)));
    for (int i = 0; i < 20; ++i) {
        cases[1].messages.push_back(messageNumber(i, 30));
        cases[2].messages.push_back(messageNumber(i, size_t(i)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        for (const std::string& m : c.messages) {
            const Bytes f = frameOf(m);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        LoopbackPeer peer([&](int fd) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (c.piece == 0) {
                writeAll(fd, bytes);
            } else {
                for (size_t at = 0; at < bytes.size(); at += c.piece) {
                    writeAll(fd, bytes.data() + at, std::min(c.piece, bytes.size() - at));
                    if (c.piece < 100)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            waitForClose(fd);
        });
        ReadAheadChannel ch(peer.port());
        ASSERT_EQ(IPCLONG_open(&ch.c), 1);
        for (const std::string& expected : c.messages) {
            ASSERT_EQ(IPCLONG_read(&ch.c, 1000), 1) << ch.c.connection.errorText;
            ASSERT_EQ(ch.message(), expected);
        }
        EXPECT_EQ(ch.c.received.messages, int32_t(c.messages.size()));
        // Nothing more arrives: a time-out that leaves the connection open.
        EXPECT_EQ(IPCLONG_read(&ch.c, 5), 0);
        EXPECT_EQ(ch.c.connection.errorKind, IPC_ERR_TIMEOUT);
        EXPECT_EQ(ch.c.connection.connected, 1);
    }
}

// A peer that stops inside a frame holds the reader only until the time-out,
// which then closes the connection (what follows could not be matched); a
// peer that closes after its frames gives them all, then the close.
TEST(IpclongReadAhead, APeerThatStopsInsideAFrameOrClosesAfterItsFrames)
{
    const Bytes whole = frameOf("complete");
    Bytes header = be32(40);
    Bytes halfFrame = frameOf(std::string(40, 'h'));
    halfFrame.resize(4 + 20);
    struct Case {
        const char* what;
        Bytes tail;
        bool closes;
        const char* error;
        int32_t kind;
    } cases[] = {
        {"two bytes of a length, then silence", {0, 0}, false, "Timeout waiting for message", IPC_ERR_TIMEOUT},
        {"a length alone, then silence", header, false, "Timeout waiting for message", IPC_ERR_TIMEOUT},
        {"half a frame, then silence", halfFrame, false, "Timeout waiting for message", IPC_ERR_TIMEOUT},
        {"half a frame, then the close", halfFrame, true, "connection terminated (error 0)", IPC_ERR_NONE},
        {"whole frames, then the close", {}, true, "connection terminated (error 0)", IPC_ERR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackPeer peer([&](int fd) {
            Bytes bytes = whole;
            bytes.insert(bytes.end(), whole.begin(), whole.end());
            bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
            writeAll(fd, bytes);
            if (!c.closes)
                waitForClose(fd);
        });
        ReadAheadChannel ch(peer.port());
        ASSERT_EQ(IPCLONG_open(&ch.c), 1);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(IPCLONG_read(&ch.c, 1000), 1) << ch.c.connection.errorText;
            EXPECT_EQ(ch.message(), "complete");
        }
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(IPCLONG_read(&ch.c, 30), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
        EXPECT_STREQ(ch.c.connection.errorText, c.error);
        EXPECT_EQ(ch.c.connection.errorKind, c.kind);
        EXPECT_EQ(ch.c.connection.connected, 0);
        EXPECT_EQ(ch.c.connection.dataSocket, -1);
        EXPECT_EQ(ch.c.ahead.length, 0);
    }
}

} // namespace
