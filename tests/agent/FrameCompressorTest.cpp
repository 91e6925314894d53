// Frames compressed away from the connection: the peer's one inflate stream
// reads them between the connection's own compressed messages.
#include "agent/FrameCompressor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "qvlib/qvnet/ipclong.h"

namespace {

// One end of a compressing connection without a socket: frames are built and
// read back through the wire layer's own pack and unpack.
struct Conn {
    IPCLONG_CONN c;
    Conn()
    {
        memset(&c, 0, sizeof c);
        c.compress = 1;
        IPCLONG_init(&c);
    }
    ~Conn() { IPCLONG_release(&c); }
    // A frame of the connection's own stream, length prefix included.
    std::vector<unsigned char> ownFrame(const std::string& message)
    {
        EXPECT_EQ(pack_msg(&c, message.data(), int32_t(message.size())), 1);
        return std::vector<unsigned char>(c.message.data, c.message.data + c.message.length);
    }
    // The message a frame (length prefix included) carries; "" when refused.
    template <class Bytes> std::string read(const Bytes& frame)
    {
        EXPECT_EQ(uint32_t(frame[0]) << 24 | uint32_t(frame[1]) << 16 | uint32_t(frame[2]) << 8 | frame[3],
                  frame.size() - 4);
        DYNBUF_set(&c.connection.receiveBuffer, frame.data() + 4, int32_t(frame.size() - 4));
        if (!unpack_msg(&c))
            return std::string();
        return std::string(c.message.data, size_t(c.message.length));
    }
};

std::string repetitive(size_t n, char salt)
{
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + size_t(salt)) % 13);
    return s;
}

TEST(FrameCompressor, FramesReadBackBetweenTheConnectionsOwnMessages)
{
    Conn sender, receiver;
    FrameCompressor first, second;
    const std::string text = "<IPC code=\"0\"/>";
    // Payloads repeat the own messages' bytes, so a frame that referred back
    // into the stream would decode wrongly.
    const std::string a = repetitive(70000, 1), b = repetitive(50000, 1), c = repetitive(3000, 2);
    std::string error;
    FrameBytes built1, built2;
    ASSERT_TRUE(first.build(text, b.data(), b.size(), built1, &error)) << error;
    ASSERT_TRUE(second.build(text, c.data(), c.size(), built2, &error)) << error;
    const std::string withText1 = text + '\0' + b, withText2 = text + '\0' + c;

    EXPECT_EQ(receiver.read(sender.ownFrame(a)), a);
    EXPECT_EQ(receiver.read(built1), withText1);
    EXPECT_EQ(receiver.read(sender.ownFrame(a)), a);
    EXPECT_EQ(receiver.read(built2), withText2);
    EXPECT_EQ(receiver.read(built1), withText1) << "a frame read twice";
    EXPECT_EQ(receiver.read(sender.ownFrame(c)), c);
}

TEST(FrameCompressor, AppendsFramesAndKeepsTheBufferOnReuse)
{
    FrameCompressor compressor;
    Conn receiver;
    FrameBytes frames;
    std::string error;
    const std::string text = "<IPC code=\"0\"/>";
    const std::string empty, big = repetitive(3 << 20, 5);
    ASSERT_TRUE(compressor.build(text, empty.data(), 0, frames, &error));
    const size_t firstLength = frames.size();
    ASSERT_TRUE(compressor.build(text, big.data(), big.size(), frames, &error));
    std::vector<unsigned char> one(frames.begin(), frames.begin() + long(firstLength));
    std::vector<unsigned char> two(frames.begin() + long(firstLength), frames.end());
    EXPECT_EQ(receiver.read(one), text + '\0');
    EXPECT_EQ(receiver.read(two), text + '\0' + big);

    const size_t capacity = frames.capacity();
    frames.clear();
    ASSERT_TRUE(compressor.build(text, big.data(), big.size(), frames, &error));
    EXPECT_EQ(frames.capacity(), capacity);
    EXPECT_EQ(receiver.read(frames), text + '\0' + big);
}

} // namespace
