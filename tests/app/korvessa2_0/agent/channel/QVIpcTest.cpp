// Agent channel against a scripted manager and a scripted agent on loopback.
#include "app/korvessa2_0/agent/channel/QVIpc.h"

#include <gtest/gtest.h>
#include <memory>
#include <zlib.h>

#include "ScriptedManager.h"
#include "app/korvessa2_0/agent/channel/DynBuf.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Raw inflate, with window bits -15 and no zlib header, into at most 64 KiB. Z_SYNC_FLUSH lets a
// message that ends in a full flush, with no final block, come out whole.
std::string rawInflate(const unsigned char* p, size_t n)
{
    z_stream zs{};
    inflateInit2(&zs, -15);
    std::string out(1 << 16, '\0');
    zs.next_in = const_cast<Bytef*>(p);
    zs.avail_in = uInt(n);
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    inflate(&zs, Z_SYNC_FLUSH);
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// One compressed frame as an agent writes it: length, "C", message length,
// the raw-deflated message.
Bytes compressedFrame(const std::string& message)
{
    z_stream zs{};
    // A new stream is made for each call, so every frame built here starts a deflate stream of its
    // own.
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes packed(message.size() + 1000);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
    zs.avail_in = uInt(message.size());
    zs.next_out = packed.data();
    zs.avail_out = uInt(packed.size());
    deflate(&zs, Z_FULL_FLUSH);
    packed.resize(packed.size() - zs.avail_out);
    deflateEnd(&zs);
    // The leading length counts the flag byte, the four-byte message length and the packed bytes,
    // but not itself.
    Bytes frame = be32(uint32_t(packed.size() + 5));
    frame.push_back(0x43);
    Bytes length = be32(uint32_t(message.size()));
    frame.insert(frame.end(), length.begin(), length.end());
    frame.insert(frame.end(), packed.begin(), packed.end());
    return frame;
}

// A channel set up as an agent start does it.
QVIpc startingChannel(uint16_t managerPort)
{
    QVIpc channel;
    channel.setHost("127.0.0.1");
    channel.setManagerPort(managerPort);
    channel.setCompression(true);
    channel.setClientMode(true);
    channel.setRequesterName("KORVESSA");
    channel.setProgramName("KORVAGT");
    channel.setStartParams("korvessafile s1");
    return channel;
}

// The configured name is the kind the manager must report. A different kind fails connect with 3,
// as a test below shows.
QVMgr managerAt(const ScriptedManager& script, const std::string& configured = "sarvex")
{
    return QVMgr("127.0.0.1", script.port(), configured);
}

// An agent that waits until the channel goes.
void idleAgent(int fd)
{
    // Holding the socket open lets connect complete, and keeps the channel's later calls from
    // seeing a closed peer.
    waitForClose(fd);
}

TEST(QVIpcConnect, StartRequestCarriesOptionsBeforeParams)
{
    // Options are placed between the program name and PARAMS. Null options add nothing there.
    struct Case {
        const char* options;
        const char* request;
    } cases[] = {
        {nullptr, "KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1\t"},
        {"CPU\t2\t", "KORVESSA\tSTART\tKORVAGT\tCPU\t2\tPARAMS\tkorvessafile s1\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        LoopbackPeer agent(idleAgent);
        ScriptedManager script(ScriptedManager::okReply(), agent.port());
        QVMgr mgr = managerAt(script);
        QVIpc channel = startingChannel(script.port());
        channel.setStartOptions(c.options);
        ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
        EXPECT_EQ(channel.getAgentPort(), agent.port());
        EXPECT_GT(channel.getSocket(), 0);
        std::vector<std::string> requests = script.requests();
        // The manager sees VERSION first and then START. Every field, the last one included, is
        // followed by a tab.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0], "KORVESSA\tVERSION\t");
        EXPECT_EQ(requests[1], c.request);
    }
}

TEST(QVIpcExchange, RequestGoesOutCompressedAndReplyComesBack)
{
    const std::string replyText = "<IPC code=\"0\"/>";
    Bytes firstFrame;
    // The agent is held by pointer so it can be destroyed after the channel is closed, before
    // firstFrame is examined.
    auto agent = std::make_unique<LoopbackPeer>([&](int fd) {
        if (!readFrame4(fd, &firstFrame))
            return;
        // The reply includes its terminating NUL, and the channel hands it back with that NUL.
        writeAll(fd, compressedFrame(replyText + '\0'));
        waitForClose(fd);
    });
    ScriptedManager script(ScriptedManager::okReply(), agent->port());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();

    IpcXmlImp request;
    request << IpcXml::Document("IPC") << IpcXml::Attribute("type", "rqst-hangup") << IpcXml::EndDocument();
    DynBuf buffer;
    ASSERT_TRUE(request.serialize(buffer, 0));
    std::string sent(buffer.data, size_t(buffer.length));
    // The serialized request ends with a NUL, and that NUL is sent as part of the message.
    EXPECT_EQ(sent.back(), '\0');
    ASSERT_TRUE(channel.send(buffer.data, buffer.length)) << channel.getErrorText();
    ASSERT_TRUE(channel.receive(3000)) << channel.getErrorText();
    EXPECT_TRUE(channel.hasReply());
    EXPECT_EQ(std::string(channel.reply().data, size_t(channel.reply().length)), replyText + '\0');

    channel = QVIpc(); // closes the connection, so that the agent ends
    agent.reset();
    // Frame payload: "C", the message length, the raw-deflated message.
    ASSERT_GT(firstFrame.size(), 5u);
    EXPECT_EQ(firstFrame[0], 0x43); // byte 4 of the frame
    // The message length field equals the serialized request's size, NUL included.
    EXPECT_EQ(readBe32(&firstFrame[1]), uint32_t(sent.size()));
    EXPECT_EQ(rawInflate(&firstFrame[5], firstFrame.size() - 5), sent);
}

TEST(QVIpcConnect, PresetAgentPortSkipsTheStartRequest)
{
    LoopbackPeer agent(idleAgent);
    ScriptedManager script(ScriptedManager::okReply());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    // With the agent port already set, connect sends only VERSION, as the request list below
    // shows.
    channel.setAgentPort(agent.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
    EXPECT_EQ(script.requests(), std::vector<std::string>{"KORVESSA\tVERSION\t"});
    EXPECT_EQ(channel.getAgentPort(), agent.port());
}

TEST(QVIpcConnect, OpenChannelDoesNotContactTheManagerAgain)
{
    LoopbackPeer agent(idleAgent);
    ScriptedManager script(ScriptedManager::okReply(), agent.port());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
    // A second connect on the open channel returns 0 without opening another connection to the
    // manager.
    int seen = script.connections();
    EXPECT_EQ(channel.connect(mgr), 0);
    EXPECT_EQ(script.connections(), seen);
}

TEST(QVIpcConnect, KindMismatchAnswers3WithTheMessageCut)
{
    // The 100-character kind makes the mismatch message longer than the 99 characters the channel
    // keeps.
    std::string reported(100, 'k');
    ScriptedManager script(ScriptedManager::okReply(reported));
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    EXPECT_EQ(channel.connect(mgr), 3);
    std::string message = "Agent DBMS type changed: was sarvex but is now " + reported;
    EXPECT_EQ(std::string(channel.getErrorText()), message.substr(0, 99));
    EXPECT_EQ(script.requests().size(), 1u); // no START
}

TEST(QVIpcConnect, FailedHandshakeAnswers1WithTheManagersExchange)
{
    {
        // "ERR\tx" is not a reply the manager client accepts. connect answers 1 with error kind 0,
        // and the manager's text is copied to the channel.
        ScriptedManager script("ERR\tx");
        QVMgr mgr = managerAt(script);
        QVIpc channel = startingChannel(script.port());
        EXPECT_EQ(channel.connect(mgr), 1);
        EXPECT_EQ(channel.getErrorKind(), 0);
        // The reason reaches the channel: "Agent error (Cannot start agent )"
        // with nothing behind it told the user nothing.
        EXPECT_STREQ(channel.getErrorText(), "Malformed MGR response");
        EXPECT_EQ(mgr.getErrorText(), "Malformed MGR response");
    }
    {
        // Nothing listens on closedPort(), so the socket error kind is set and the system's reason
        // follows the TCP/IP prefix.
        QVMgr mgr("127.0.0.1", closedPort(), "sarvex");
        QVIpc channel = startingChannel(mgr.getPort());
        EXPECT_EQ(channel.connect(mgr), 1);
        EXPECT_EQ(channel.getErrorKind(), IPC_ERR_SOCKET);
        EXPECT_STREQ(channel.getErrorText(), "TCP/IP error: Connection refused");
    }
}

TEST(QVIpcConnect, RefusedStartAnswers1AndCanBeRepeated)
{
    LoopbackPeer agent(idleAgent);
    // The second connect on the same channel and manager succeeds once the parameters are valid.
    ScriptedManager script(ScriptedManager::okReply(), agent.port(), 6);
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    channel.setStartParams("bad\tparams"); // refused before anything is sent
    EXPECT_EQ(channel.connect(mgr), 1);
    EXPECT_STRNE(channel.getErrorText(), "");
    channel.setStartParams("korvessafile s1");
    EXPECT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
}

TEST(QVIpcReceive, EmptyMessageIsNoReply)
{
    LoopbackPeer agent([](int fd) {
        Bytes request;
        if (!readFrame4(fd, &request))
            return;
        // This frame has length 5, flag byte 0 and message length 0: an empty message sent
        // unpacked. receive succeeds, but no reply is held.
        writeAll(fd, Bytes{0, 0, 0, 5, 0, 0, 0, 0, 0});
        waitForClose(fd);
    });
    ScriptedManager script(ScriptedManager::okReply(), agent.port());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
    ASSERT_TRUE(channel.send("x", 2));
    ASSERT_TRUE(channel.receive(3000)) << channel.getErrorText();
    EXPECT_FALSE(channel.hasReply());
    EXPECT_EQ(channel.reply().length, 0);
    // The empty reply still reads as a terminated empty string.
    EXPECT_STREQ(channel.reply().data, "");
}

// A frame whose first byte is not "C" carries its message as it is: agents
// send row-hash blocks that way, between the deflated replies of one stream.
Bytes storedFrame(unsigned char flag, const std::string& message)
{
    // The layout matches a compressed frame, except that the message bytes follow the length
    // unchanged.
    Bytes frame = be32(uint32_t(message.size() + 5));
    frame.push_back(flag);
    Bytes length = be32(uint32_t(message.size()));
    frame.insert(frame.end(), length.begin(), length.end());
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

// Deflates each message into the one stream of a connection, with a full
// flush, as the agent's own replies are sent.
class StreamDeflater {
public:
    // One stream lasts as long as the object, so each later frame may refer back to bytes of
    // earlier ones.
    StreamDeflater() { deflateInit2(&zs_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~StreamDeflater() { deflateEnd(&zs_); }
    Bytes frame(const std::string& message)
    {
        Bytes packed(message.size() + 1000);
        zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
        zs_.avail_in = uInt(message.size());
        zs_.next_out = packed.data();
        zs_.avail_out = uInt(packed.size());
        // A full flush ends each message on a byte boundary while the stream's history carries on
        // for the next one.
        deflate(&zs_, Z_FULL_FLUSH);
        packed.resize(packed.size() - zs_.avail_out);
        Bytes frame = be32(uint32_t(packed.size() + 5));
        frame.push_back(0x43);
        Bytes length = be32(uint32_t(message.size()));
        frame.insert(frame.end(), length.begin(), length.end());
        frame.insert(frame.end(), packed.begin(), packed.end());
        return frame;
    }

private:
    z_stream zs_{};
};

std::string replyText(const QVIpc& channel)
{
    return std::string(channel.reply().data, size_t(channel.reply().length));
}

TEST(QVIpcReceive, StoredFramesBetweenDeflatedOnesOfOneStream)
{
    std::string block(3000, '\0');
    // The block is filled with varied bytes, so the third message packs small only by referring
    // back to the first.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 2654435761u >> 13);
    const std::string first = std::string("<IPC code=\"0\"/>") + '\0' + block;
    const std::string stored = std::string("<IPC code=\"0\"/>") + '\0' + block.substr(0, 1000);
    // The third message repeats the first: deflate refers back to it, so the
    // reader's inflate stream must not have taken the stored bytes in between.
    const std::string third = first;
    LoopbackPeer agent([&](int fd) {
        Bytes request;
        if (!readFrame4(fd, &request))
            return;
        StreamDeflater d;
        writeAll(fd, d.frame(first));
        // Flag 'U', flag 0 and lower-case 'c' all mark frames whose message is carried as it is.
        writeAll(fd, storedFrame('U', stored));
        writeAll(fd, d.frame(third));
        writeAll(fd, storedFrame(0x00, "any other flag"));
        writeAll(fd, storedFrame('c', "lower case is not the compressed flag"));
        waitForClose(fd);
    });
    ScriptedManager script(ScriptedManager::okReply(), agent.port());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
    ASSERT_TRUE(channel.send("x", 2));
    for (const std::string& expected :
         {first, stored, third, std::string("any other flag"), std::string("lower case is not the compressed flag")}) {
        ASSERT_TRUE(channel.receive(3000)) << channel.getErrorText();
        EXPECT_EQ(replyText(channel), expected);
    }
}

// A stored frame is only as good as its length: one that claims more bytes
// than its frame holds ends the connection with a clear error.
TEST(QVIpcReceive, StoredFrameClaimingMoreThanItHoldsIsRefused)
{
    LoopbackPeer agent([](int fd) {
        Bytes request;
        if (!readFrame4(fd, &request))
            return;
        Bytes frame = storedFrame('U', "abc");
        // Byte 8 is the low byte of the big-endian message length that follows the flag at byte 4.
        frame[8] = 4; // claims 4 bytes, holds 3
        writeAll(fd, frame);
        waitForClose(fd);
    });
    ScriptedManager script(ScriptedManager::okReply(), agent.port());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
    ASSERT_TRUE(channel.send("x", 2));
    EXPECT_FALSE(channel.receive(3000));
    // receive fails, and the text names the length the frame claimed.
    EXPECT_STREQ(channel.getErrorText(), "Message length 4 exceeds its frame");
    EXPECT_FALSE(channel.hasReply());
}

TEST(QVIpcReceive, SilentAgentTimesOut)
{
    LoopbackPeer agent(idleAgent);
    ScriptedManager script(ScriptedManager::okReply(), agent.port());
    QVMgr mgr = managerAt(script);
    QVIpc channel = startingChannel(script.port());
    ASSERT_EQ(channel.connect(mgr), 0) << channel.getErrorText();
    // The agent never writes, so the wait ends with the timeout kind and text, and no reply is
    // held.
    EXPECT_FALSE(channel.receive(100));
    EXPECT_EQ(channel.getErrorKind(), IPC_ERR_TIMEOUT);
    EXPECT_STREQ(channel.getErrorText(), "Timeout waiting for message");
    EXPECT_FALSE(channel.hasReply());
}

TEST(QVIpcSettings, TextsAreCopiedAndClearedByNull)
{
    QVIpc channel;
    EXPECT_EQ(channel.getHost(), nullptr);
    std::string host = "dbhost";
    channel.setHost(host.c_str());
    // setHost keeps its own copy, so changing the caller's string afterwards does not change the
    // host.
    host[0] = 'X';
    EXPECT_STREQ(channel.getHost(), "dbhost");
    channel.setHost(nullptr);
    EXPECT_EQ(channel.getHost(), nullptr);
    channel.setManagerPort(7809);
    EXPECT_EQ(channel.getManagerPort(), 7809);
    QVIpc copy = channel; // copies share one body
    // Setting the port through the copy shows through the original, since both share one body.
    copy.setAgentPort(7900);
    EXPECT_EQ(channel.getAgentPort(), 7900);
}

TEST(DynBufValue, DefaultCapacityAndResize)
{
    DynBuf buffer;
    // A new buffer holds 2000 bytes and is empty.
    EXPECT_EQ(buffer.capacity(), 2000);
    EXPECT_EQ(buffer.length, 0);
    ASSERT_GE(DYNBUF_append(&buffer, "abc", 3), 0);
    buffer.resize(2000); // same capacity: nothing happens
    EXPECT_EQ(buffer.length, 3);
    // Resizing to a different capacity empties the buffer: the length drops to 0.
    buffer.resize(50);
    EXPECT_EQ(buffer.capacity(), 50);
    EXPECT_EQ(buffer.length, 0);
    // After the resize, the buffer reports no overrun.
    EXPECT_FALSE(DYNBUF_isOverrun(&buffer));
}

} // namespace
