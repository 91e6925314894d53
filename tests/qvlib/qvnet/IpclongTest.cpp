// Long-message channel: frame layout on the wire, one deflate stream per
// direction, replies compressed or plain, and frames a bad peer might send.
#include "qvlib/qvnet/ipclong.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

#include "loopback_peer.h"
#include "qvlib/qvlog/msgContext.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Raw inflate of one segment; the stream may be kept across calls.
struct RawInflater {
    z_stream zs{};
    // A window size of -15 selects a raw deflate stream with no zlib header or trailer, which is
    // what the channel puts on the wire.
    RawInflater() { inflateInit2(&zs, -15); }
    ~RawInflater() { inflateEnd(&zs); }
    // Inflates one segment into a 1 MiB scratch string and trims it by what remains unused, so a
    // segment must expand to less than 1 MiB. Z_BUF_ERROR is accepted because inflate returns it
    // when it can make no further progress, which is not a failure here.
    std::string feed(const unsigned char* p, size_t n)
    {
        std::string out(1 << 20, '\0');
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = uInt(n);
        zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
        zs.avail_out = uInt(out.size());
        int r = inflate(&zs, Z_SYNC_FLUSH);
        EXPECT_TRUE(r == Z_OK || r == Z_BUF_ERROR) << r;
        out.resize(out.size() - zs.avail_out);
        return out;
    }
};

// Raw deflate with a full flush per message, as a peer writes.
struct RawDeflater {
    z_stream zs{};
    // Uses level 6, a raw stream (-15) and memory level 8.
    RawDeflater() { deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~RawDeflater() { deflateEnd(&zs); }
    // The output room of message size plus 1000 is enough for one deflate call to finish even on
    // data that does not shrink. Z_FULL_FLUSH ends each segment on a byte boundary with the empty
    // stored block 00 00 FF FF and drops the history, so every segment also inflates on a fresh
    // stream.
    Bytes pack(const std::string& msg)
    {
        Bytes out(msg.size() + 1000);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(msg.data()));
        zs.avail_in = uInt(msg.size());
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FULL_FLUSH);
        out.resize(out.size() - zs.avail_out);
        return out;
    }
};

// Builds the compressed frame layout: a 4-byte length of the segment plus 5, the kind byte 0x43,
// the message's own 4-byte length, then the segment. For example, a 10-byte message packed into 12
// bytes gives a header of 17 and an inner length of 10.
Bytes compressedFrame(RawDeflater& d, const std::string& msg)
{
    Bytes packed = d.pack(msg);
    Bytes frame = be32(uint32_t(packed.size() + 5));
    frame.push_back(0x43);
    Bytes len = be32(uint32_t(msg.size()));
    frame.insert(frame.end(), len.begin(), len.end());
    frame.insert(frame.end(), packed.begin(), packed.end());
    return frame;
}

struct Channel {
    IPCLONG_CONN c;
    Channel(uint16_t port, bool compress)
    {
        // Zeroing comes first so that every field IPCLONG_init does not set starts at zero or
        // null.
        memset(&c, 0, sizeof c);
        c.host = const_cast<char*>("127.0.0.1");
        c.agentPort = port;
        c.compress = compress;
        IPCLONG_init(&c);
    }
    ~Channel() { IPCLONG_release(&c); }
    std::string message() const { return std::string(c.message.data, size_t(c.message.length)); }
};

// Port 4321 is never connected to; the test checks only what IPCLONG_init sets up.
TEST(IpclongInit, SetsUpBuffersAndTheConnection)
{
    Channel ch(4321, true);
    EXPECT_EQ(ch.c.connection.readMode, IPC_MODE_4BYTE);
    EXPECT_EQ(ch.c.connection.protocol, IPC_PROTOCOL_TCP);
    EXPECT_EQ(ch.c.connection.port, 4321);
    EXPECT_EQ(ch.c.connection.receiveBuffer.capacity, 50000);
    EXPECT_EQ(ch.c.connection.receiveBuffer.reserve, 10);
    EXPECT_EQ(ch.c.inflateBuffer.reserve, 2000);
    EXPECT_EQ(ch.c.deflateBuffer.increment, 50000);
    EXPECT_NE(ch.c.compression.compress, nullptr);
    EXPECT_NE(ch.c.compression.decompress, nullptr);
}

TEST(IpclongWrite, PlainMessageIsLengthThenBytes)
{
    Bytes frame;
    // The peer is on the heap so it can be deleted, which joins its thread, before frame is
    // compared; otherwise the peer could still be filling it.
    LoopbackPeer* peer = new LoopbackPeer([&](int fd) {
        // 14 bytes is the 4-byte length plus the 10 message bytes; an uncompressed channel sends
        // no kind byte.
        frame.resize(14);
        readExactly(fd, frame.data(), frame.size());
        waitForClose(fd);
    });
    Channel ch(peer->port(), false);
    ASSERT_EQ(IPCLONG_open(&ch.c), 1) << ch.c.connection.errorText;
    ASSERT_EQ(IPCLONG_write(&ch.c, "0123456789", 10), 1);
    IPCLONG_close(&ch.c);
    delete peer; // joins the peer
    Bytes expected = {0, 0, 0, 10, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(ch.c.sent.messages, 1);
    // wireBytes counts the 10 message bytes, not the 4-byte length in front of them.
    EXPECT_EQ(ch.c.sent.wireBytes, 10);
}

TEST(IpclongWrite, CompressedMessagesShareOneStreamWithFullFlushes)
{
    std::vector<Bytes> frames;
    LoopbackPeer* peer = new LoopbackPeer([&](int fd) {
        Bytes p;
        while (readFrame4(fd, &p))
            frames.push_back(p);
    });
    const std::string first = "0123456789";
    const std::string second = "0123456789 and again 0123456789 and again";
    {
        Channel ch(peer->port(), true);
        ASSERT_EQ(IPCLONG_open(&ch.c), 1);
        ASSERT_EQ(IPCLONG_write(&ch.c, first.data(), int32_t(first.size())), 1);
        ASSERT_EQ(IPCLONG_write(&ch.c, second.data(), int32_t(second.size())), 1);
        EXPECT_EQ(ch.c.sent.messages, 2);
        EXPECT_EQ(ch.c.sent.payloadBytes, int64_t(first.size() + second.size()));
    }
    delete peer; // joins the peer
    ASSERT_EQ(frames.size(), 2u);
    RawInflater kept;
    const std::string* msgs[] = {&first, &second};
    for (size_t i = 0; i < 2; ++i) {
        const Bytes& f = frames[i];
        ASSERT_GT(f.size(), 9u);
        EXPECT_EQ(f[0], 0x43);
        EXPECT_EQ(readBe32(&f[1]), msgs[i]->size());
        const unsigned char* seg = &f[5];
        size_t n = f.size() - 5;
        ASSERT_GE(n, 4u);
        // Each segment must end with the full-flush marker.
        EXPECT_EQ(Bytes(seg + n - 4, seg + n), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
        RawInflater fresh;
        // A fresh inflater proves each segment stands alone, while the kept one proves that the
        // two segments in order also form one continuous stream.
        EXPECT_EQ(fresh.feed(seg, n), *msgs[i]) << "segment " << i << " on a fresh stream";
        EXPECT_EQ(kept.feed(seg, n), *msgs[i]) << "segment " << i << " on one stream";
    }
}

TEST(IpclongRead, CompressedAndPlainRepliesAreReadBack)
{
    // The 120000-byte message is larger than the 50000-byte receive buffer that IPCLONG_init sets
    // up, so the read path must grow its buffers.
    std::string big(120000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i * 31 % 26));
    LoopbackPeer peer([&](int fd) {
        RawDeflater d;
        writeAll(fd, compressedFrame(d, "first reply"));
        writeAll(fd, compressedFrame(d, big));
        // An outer length of 8 covers the kind byte 'P', the inner length 3 and "abc". A kind byte
        // other than 0x43 is read as a plain message.
        Bytes plain = be32(8);
        plain.insert(plain.end(), {'P', 0, 0, 0, 3, 'a', 'b', 'c'});
        writeAll(fd, plain);
        waitForClose(fd);
    });
    Channel ch(peer.port(), true);
    ASSERT_EQ(IPCLONG_open(&ch.c), 1);
    ASSERT_EQ(IPCLONG_read(&ch.c, 500), 1) << ch.c.connection.errorText;
    EXPECT_EQ(ch.message(), "first reply");
    ASSERT_EQ(IPCLONG_read(&ch.c, 500), 1) << ch.c.connection.errorText;
    EXPECT_EQ(ch.message(), big);
    ASSERT_EQ(IPCLONG_read(&ch.c, 500), 1) << ch.c.connection.errorText;
    EXPECT_EQ(ch.message(), "abc");
    EXPECT_EQ(ch.c.received.messages, 3);
    // That is 11 + 120000 + 3 = 120014 message bytes, counted after inflation.
    EXPECT_EQ(ch.c.received.payloadBytes, int64_t(11 + big.size() + 3));
    // Checks that the large inflation stayed within the inflate buffer.
    EXPECT_FALSE(DYNBUF_isOverrun(&ch.c.inflateBuffer));
}

TEST(IpclongRead, PlainFramesIncludingAnEmptyOne)
{
    LoopbackPeer peer([&](int fd) {
        writeAll(fd, be32(0));
        Bytes f = be32(5);
        f.insert(f.end(), {'h', 'e', 'l', 'l', 'o'});
        writeAll(fd, f);
        waitForClose(fd);
    });
    Channel ch(peer.port(), false);
    ASSERT_EQ(IPCLONG_open(&ch.c), 1);
    ASSERT_EQ(IPCLONG_read(&ch.c, 500), 1) << ch.c.connection.errorText;
    // An empty frame is still a successful read, with a message of length 0.
    EXPECT_EQ(ch.c.message.length, 0);
    ASSERT_EQ(IPCLONG_read(&ch.c, 500), 1);
    EXPECT_EQ(ch.message(), "hello");
}

// Each case must fail the read and close the connection, and it must do so without growing any
// buffer toward the size the frame announces; the 300000-byte bound keeps the allocations small.
TEST(IpclongRead, BadFramesAreRefusedWithoutLargeAllocations)
{
    struct Case {
        const char* what;
        Bytes frame;
    } cases[] = {
        {"header announcing 0x7FFFFFFF bytes", be32(0x7FFFFFFF)},
        {"plain flag, inner length beyond the frame", {0, 0, 0, 8, 'P', 0, 0, 0, 9, 'a', 'b', 'c'}},
        {"plain flag, negative inner length", {0, 0, 0, 8, 'P', 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}},
        {"3-byte frame", {0, 0, 0, 3, 0x43, 0, 0}},
        {"compressed, announcing 256 MiB + 1", {0, 0, 0, 7, 0x43, 0x10, 0, 0, 1, 0x02, 0x00}},
        {"compressed, claiming more than deflate can give", {0, 0, 0, 7, 0x43, 0x01, 0, 0, 0, 0x02, 0x00}},
        {"compressed, garbage data", {0, 0, 0, 9, 0x43, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"compressed, more data than announced", {}},
    };
    {
        // Builds the last case: 200000 bytes of 'z' packed normally. Overwriting bytes 5 to 8, the
        // inner length, states 10, so the segment holds far more than announced.
        RawDeflater d;
        Bytes f = compressedFrame(d, std::string(200000, 'z'));
        f[5] = 0, f[6] = 0, f[7] = 0, f[8] = 10; // claims 10 bytes
        cases[7].frame = f;
    }
    for (const Case& c : cases) {
        LoopbackPeer peer([&](int fd) {
            writeAll(fd, c.frame);
            waitForClose(fd);
        });
        Channel ch(peer.port(), true);
        ASSERT_EQ(IPCLONG_open(&ch.c), 1);
        EXPECT_EQ(IPCLONG_read(&ch.c, 500), 0) << c.what;
        EXPECT_EQ(ch.c.ok, 0);
        EXPECT_NE(ch.c.connection.errorKind, IPC_ERR_NONE) << c.what;
        EXPECT_NE(ch.c.connection.errorText[0], '\0') << c.what;
        EXPECT_EQ(ch.c.connection.connected, 0) << c.what;
        EXPECT_LE(ch.c.connection.receiveBuffer.capacity, 300000) << c.what;
        EXPECT_LE(ch.c.inflateBuffer.capacity, 300000) << c.what;
    }
}

// A message must inflate to exactly the length its header states.
TEST(IpclongRead, CompressedMessageThatInflatesBeyondItsStatedLengthIsRefused)
{
    // 10 is far too short, 39999 is one byte short and 40001 is one byte too long for the 40000
    // bytes actually packed, so a mismatch in either direction must be refused.
    for (uint32_t stated : {10u, 39999u, 40001u}) {
        RawDeflater d;
        Bytes f = compressedFrame(d, std::string(40000, 'y'));
        Bytes len = be32(stated);
        // Replaces only the inner length at offset 5; the outer length stays right for the
        // segment.
        std::copy(len.begin(), len.end(), f.begin() + 5);
        LoopbackPeer peer([&](int fd) {
            writeAll(fd, f);
            waitForClose(fd);
        });
        Channel ch(peer.port(), true);
        ASSERT_EQ(IPCLONG_open(&ch.c), 1);
        EXPECT_EQ(IPCLONG_read(&ch.c, 500), 0) << stated;
        EXPECT_EQ(ch.c.ok, 0) << stated;
        EXPECT_EQ(ch.c.message.length, 0) << stated;
        EXPECT_EQ(ch.c.connection.connected, 0) << stated;
        EXPECT_EQ(ch.c.connection.dataSocket, -1) << stated;
        EXPECT_NE(ch.c.connection.errorText[0], '\0') << stated;
    }
}

// A peer that sends nothing but bad compressed frames posts message 1108
// once per connection, not once per frame.
TEST(IpclongRead, BadCompressedFramesPostMessage1108Once)
{
    // The channel is never opened. unpack_msg is driven directly with the receive buffer holding a
    // frame body without its 4-byte length, starting at the kind byte.
    Channel ch(1, true);
    const Bytes garbage = {0x43, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF};
    // Posted messages go to the console (standard output and error).
    fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        DYNBUF_set(&ch.c.connection.receiveBuffer, garbage.data(), int32_t(garbage.size()));
        EXPECT_EQ(unpack_msg(&ch.c), 0);
    }
    fflush(stdout);
    fflush(stderr);
    const std::string posted = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    size_t found = 0;
    // The search restarts at at + 1 so that each occurrence is counted once.
    for (size_t at = posted.find("cannot be decompressed"); at != std::string::npos;
         at = posted.find("cannot be decompressed", at + 1))
        ++found;
    EXPECT_EQ(found, 1u) << posted;
}

TEST(IpclongRead, SilentPeerTimesOut)
{
    // The peer keeps the connection open and sends nothing, so only the 30 ms time-out can end the
    // read.
    LoopbackPeer peer([](int fd) { waitForClose(fd); });
    Channel ch(peer.port(), true);
    ASSERT_EQ(IPCLONG_open(&ch.c), 1);
    EXPECT_EQ(IPCLONG_read(&ch.c, 30), 0);
    EXPECT_STREQ(ch.c.connection.errorText, "Timeout waiting for message");
    EXPECT_EQ(ch.c.connection.errorKind, IPC_ERR_TIMEOUT);
}

TEST(IpclongRead, PeerClosingIsConnectionTerminated)
{
    // The peer returns at once and closes its end, so the read sees an orderly close rather than a
    // socket error.
    LoopbackPeer peer([](int) {});
    Channel ch(peer.port(), false);
    ASSERT_EQ(IPCLONG_open(&ch.c), 1);
    EXPECT_EQ(IPCLONG_read(&ch.c, 500), 0);
    EXPECT_STREQ(ch.c.connection.errorText, "connection terminated (error 0)");
}

// An agent that echoes each frame back unchanged: the reply is then a
// continuation of the channel's own deflate stream.
TEST(IpclongOpen, StartsTheAgentThroughTheManagerAndExchanges)
{
    // The agent echoes back each frame's bytes unchanged under a fresh length. A compressed
    // request therefore returns as a compressed reply, whose segments reach the channel's inflater
    // in the order its deflater produced them.
    LoopbackPeer agent([](int fd) {
        Bytes p;
        while (readFrame4(fd, &p)) {
            Bytes f = be32(uint32_t(p.size()));
            f.insert(f.end(), p.begin(), p.end());
            writeAll(fd, f);
        }
    });
    std::string request;
    LoopbackPeer manager([&](int fd) {
        // The manager reads one request with a 2-byte length and answers OK with the agent's port.
        // The open must then connect to that port, because the channel was built with port 0.
        request = readFrame2(fd);
        writeFrame2(fd, "OK\tport " + std::to_string(agent.port()) + "\t");
    });
    IPCLONG_CONN* c;
    Channel ch(0, true);
    c = &ch.c;
    c->managerPort = manager.port();
    c->program = const_cast<char*>("korvsrv");
    c->agentName = const_cast<char*>("korvagent");
    c->extraText = const_cast<char*>("DBTYPE\tsarvex\t");
    c->parameters = const_cast<char*>("-db sample.db");
    ASSERT_EQ(IPCLONG_open(c), 1) << c->connection.errorText;
    EXPECT_EQ(c->agentPort, agent.port());
    // The request is program, START, agent name, the extra text as given, PARAMS and the
    // parameters, each ending in a tab.
    EXPECT_EQ(request, "korvsrv\tSTART\tkorvagent\tDBTYPE\tsarvex\tPARAMS\t-db sample.db\t");
    // A short message, one of 70000 bytes (larger than the receive buffer) and an empty one all
    // make the round trip.
    for (std::string msg : {std::string("<request kind='version'/>"), std::string(70000, 'q'), std::string()}) {
        ASSERT_EQ(IPCLONG_write(c, msg.data(), int32_t(msg.size())), 1) << c->connection.errorText;
        ASSERT_EQ(IPCLONG_read(c, 500), 1) << c->connection.errorText;
        EXPECT_EQ(ch.message(), msg);
    }
}

TEST(IpclongOpen, RefusalByTheManagerLandsInTheConnection)
{
    LoopbackPeer manager([](int fd) {
        readFrame2(fd);
        writeFrame2(fd, "ERROR\tunknown program\t");
    });
    Channel ch(0, false);
    ch.c.managerPort = manager.port();
    ch.c.program = const_cast<char*>("korvsrv");
    ch.c.agentName = const_cast<char*>("korvagent");
    EXPECT_EQ(IPCLONG_open(&ch.c), 0);
    // In the stored text the reply's first tab has become a space and the trailing tab is kept.
    EXPECT_STREQ(ch.c.connection.errorText, "The agent manager refused to start korvagent: ERROR unknown program\t");
    // A refusal is not a socket failure, so no socket error code is set, and nothing is posted to
    // the error context.
    EXPECT_EQ(ch.c.connection.socketErrorCode, 0);
    EXPECT_EQ(CErrorContext::GetErrorContext()->GetMessageCount(), 0u);
}

// The connection's error text is a field of 100 bytes; a refusal that names
// the agent's reason (a database path, say) is longer and is kept whole beside
// it, while the field holds what fits.
TEST(IpclongOpen, ALongRefusalIsKeptWholeBesideTheErrorTextField)
{
    // The reason alone is over 100 bytes, so the second expected text cannot fit in the field.
    const std::string reason = "cannot open the database file /srv/data/" + std::string(60, 'd') +
                               "/sample.db read-only: unable to open database file";
    struct Case {
        std::string reply;
        std::string expected;
    };
    const Case cases[] = {
        {"ERROR\tunknown program\t", "The agent manager refused to start korvagent: ERROR unknown program\t"},
        {"ERROR\t" + reason + "\t", "The agent manager refused to start korvagent: ERROR " + reason + "\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        LoopbackPeer manager([&](int fd) {
            readFrame2(fd);
            writeFrame2(fd, c.reply);
        });
        Channel ch(0, false);
        ch.c.managerPort = manager.port();
        ch.c.program = const_cast<char*>("korvsrv");
        ch.c.agentName = const_cast<char*>("korvagent");
        EXPECT_EQ(IPCLONG_open(&ch.c), 0);
        EXPECT_EQ(std::string(IPCLONG_errorText(&ch.c)), c.expected);
        // The field holds the first sizeof minus 1 characters of the text, followed by its
        // terminator.
        EXPECT_EQ(std::string(ch.c.connection.errorText), c.expected.substr(0, sizeof ch.c.connection.errorText - 1));

        // A later failure writes its own text into the field: the kept one is
        // no longer the connection's error.
        snprintf(ch.c.connection.errorText, sizeof ch.c.connection.errorText, "Timeout waiting for message");
        // Once the field holds other text, IPCLONG_errorText returns the field and not the kept
        // refusal.
        EXPECT_STREQ(IPCLONG_errorText(&ch.c), "Timeout waiting for message");
    }
}

TEST(IpclongOpen, UnreachableManagerGivesItsSocketError)
{
    Channel ch(0, false);
    // An unreachable manager fails at connect, so the socket's own error reaches the connection
    // instead of a refusal text.
    ch.c.managerPort = closedPort();
    ch.c.program = const_cast<char*>("korvsrv");
    ch.c.agentName = const_cast<char*>("korvagent");
    EXPECT_EQ(IPCLONG_open(&ch.c), 0);
    EXPECT_EQ(ch.c.connection.socketErrorCode, 10061);
    EXPECT_NE(std::string(ch.c.connection.errorText).find("Connection refused"), std::string::npos)
        << ch.c.connection.errorText;
}

} // namespace
