// Compression contexts and the zlib stream wrapper.
#include "app/korvessa/computl.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

struct Context {
    COMPUTL_CTX ctx{};
    Context() { EXPECT_EQ(COMPUTL_init(&ctx, 1, 1), 1) << ctx.errorText; }
    ~Context()
    {
        ZSTREAM_compressEnd(ctx.compress);
        ZSTREAM_free(ctx.compress);
        ZSTREAM_decompressEnd(ctx.decompress);
        ZSTREAM_free(ctx.decompress);
    }
    std::vector<unsigned char> pack(const std::string& in, int32_t room)
    {
        std::vector<unsigned char> out(size_t(room) + 16, 0xAA);
        int32_t produced = -1;
        if (!COMPUTL_pack(&ctx, in.data(), int32_t(in.size()), out.data(), &produced, room))
            return {};
        EXPECT_EQ(out[size_t(room)], 0xAA) << "wrote beyond the room";
        out.resize(size_t(produced));
        return out;
    }
};

std::string pseudoRandom(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245 + 12345;
        c = char(x >> 16);
    }
    return s;
}

TEST(Computl, MessagesRoundTripOnOneStreamPair)
{
    Context sender, receiver;
    for (std::string msg : {std::string("short"), std::string(100000, 'r'), pseudoRandom(30000), std::string()}) {
        auto packed = sender.pack(msg, int32_t(msg.size()) + 2000);
        // Each message ends with the full-flush marker; an empty one right after
        // a flush has nothing to add.
        if (!msg.empty()) {
            ASSERT_GE(packed.size(), 4u);
            EXPECT_EQ(std::vector<unsigned char>(packed.end() - 4, packed.end()),
                      (std::vector<unsigned char>{0, 0, 0xFF, 0xFF}));
        }
        std::string out(msg.size() + 100, '\0');
        int32_t produced = -1;
        ASSERT_EQ(COMPUTL_unpack(&receiver.ctx, packed.data(), int32_t(packed.size()), &out[0], &produced,
                                 int32_t(out.size())),
                  1)
            << receiver.ctx.errorText;
        EXPECT_EQ(out.substr(0, size_t(produced)), msg);
    }
}

// The bytes on the wire are those of level 2, memory level 8, the default
// strategy and a full flush after each message fed whole, whatever the
// message's size: the same stream a peer's reference deflate gives.
TEST(Computl, PackedBytesAreTheReferenceStreamOfFullFlushes)
{
    std::vector<std::string> messages = {std::string(),         "x",
                                         std::string(261, 'a'), std::string(262, 'b'),
                                         std::string(263, 'c'), pseudoRandom(170),
                                         pseudoRandom(5000),    std::string(70000, 'z') + pseudoRandom(70000)};
    for (int i = 0; i < 300; ++i)
        messages.push_back("<IPC type=\"rqst-check-row-oos\"/>" + pseudoRandom(size_t(100 + i)));
    z_stream reference{};
    ASSERT_EQ(deflateInit2(&reference, 2, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Context sender;
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string& msg = messages[i];
        std::vector<unsigned char> expected(msg.size() + 2000);
        reference.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(msg.data()));
        reference.avail_in = uInt(msg.size());
        reference.next_out = expected.data();
        reference.avail_out = uInt(expected.size());
        deflate(&reference, Z_NO_FLUSH);
        deflate(&reference, Z_FULL_FLUSH);
        expected.resize(expected.size() - reference.avail_out);
        ASSERT_EQ(sender.pack(msg, int32_t(msg.size()) + 2000), expected) << "message " << i;
    }
    deflateEnd(&reference);
}

// A sender that switches to stored blocks between two messages keeps one
// stream its reader inflates throughout: deflated messages before, stored
// ones after, each ending with the full-flush marker.
TEST(Computl, SwitchingToStoredBlocksKeepsTheReaderInStep)
{
    Context sender, receiver;
    const std::vector<std::string> messages = {std::string(5000, 'a'), pseudoRandom(300), std::string(5000, 'a'),
                                               pseudoRandom(70000),    "short",           std::string(5000, 'b')};
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 2)
            ASSERT_EQ(ZSTREAM_compressStored(sender.ctx.compress), 0);
        const std::string& msg = messages[i];
        auto packed = sender.pack(msg, int32_t(msg.size()) + 2000);
        ASSERT_GE(packed.size(), 4u);
        EXPECT_EQ(std::vector<unsigned char>(packed.end() - 4, packed.end()),
                  (std::vector<unsigned char>{0, 0, 0xFF, 0xFF}));
        // Stored: the message's own bytes and a few block heads, never less.
        if (i >= 2)
            EXPECT_GE(packed.size(), msg.size());
        std::string out(msg.size() + 100, '\0');
        int32_t produced = -1;
        ASSERT_EQ(COMPUTL_unpack(&receiver.ctx, packed.data(), int32_t(packed.size()), &out[0], &produced,
                                 int32_t(out.size())),
                  1)
            << receiver.ctx.errorText;
        EXPECT_EQ(out.substr(0, size_t(produced)), msg);
    }
}

TEST(Computl, PackFailsWhenTheRoomIsTooSmallAndTheStreamStaysUsable)
{
    Context sender, receiver;
    std::string noise = pseudoRandom(5000);
    EXPECT_TRUE(sender.pack(noise, 100).empty());
    EXPECT_NE(std::string(sender.ctx.errorText).find("compression failed, comp buf length"), std::string::npos)
        << sender.ctx.errorText;
    // The next message still decodes on a receiver that never saw the failed one.
    auto packed = sender.pack("after the failure", 1000);
    ASSERT_FALSE(packed.empty());
    char out[100];
    int32_t produced = 0;
    ASSERT_EQ(COMPUTL_unpack(&receiver.ctx, packed.data(), int32_t(packed.size()), out, &produced, sizeof out), 1);
    EXPECT_EQ(std::string(out, size_t(produced)), "after the failure");
}

TEST(Computl, UnpackRefusesGarbageAndOutputBeyondTheRoom)
{
    {
        Context receiver;
        unsigned char garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        char out[100];
        int32_t produced = 0;
        EXPECT_EQ(COMPUTL_unpack(&receiver.ctx, garbage, sizeof garbage, out, &produced, sizeof out), 0);
        EXPECT_STREQ(receiver.ctx.errorText, "Decompression function returned -3\n");
    }
    {
        Context sender, receiver;
        auto packed = sender.pack(std::string(5000, 'a'), 7000);
        std::vector<char> out(4000 + 16, 'Z');
        int32_t produced = 0;
        EXPECT_EQ(COMPUTL_unpack(&receiver.ctx, packed.data(), int32_t(packed.size()), out.data(), &produced, 4000), 0);
        EXPECT_NE(std::string(receiver.ctx.errorText).find("decompressed buf length"), std::string::npos)
            << receiver.ctx.errorText;
        EXPECT_EQ(out[4000], 'Z');
    }
}

TEST(Zstream, ErrorTextsAndObjectChecks)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {{0, " 0: No error"},        {1, " 1: Stream end"},
                 {2, " 2: Need dictionary"}, {-1, "-1: file error  "},
                 {-2, "-2: Stream error"},   {-3, "-3: Data error"},
                 {-4, "-4: Memory error"},   {-5, "-5: Buffer error"},
                 {-6, "-6: Version error"},  {7, "*** Unknown error number ***"}};
    for (const Case& c : cases) {
        char dest[32];
        EXPECT_STREQ(ZSTREAM_errorText(c.code, dest), c.text);
        EXPECT_STREQ(dest, c.text);
    }
    EXPECT_EQ(ZSTREAM_compress(nullptr), -4);
    ZSTREAM* z = ZSTREAM_create();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->level, 2);
    EXPECT_EQ(z->owned, -1);
    EXPECT_EQ(z->errorTextRoom, 256);
    z->magic = 0;
    EXPECT_EQ(ZSTREAM_compress(z), -6);
    EXPECT_STREQ(z->errorText, "-6: Version error");
    z->magic = ZSTREAM_MAGIC;
    EXPECT_EQ(ZSTREAM_free(z), 0);

    // A second full flush has nothing to do: zlib's code and its text are kept.
    ZSTREAM* d = ZSTREAM_compressInit(nullptr);
    ASSERT_NE(d, nullptr);
    unsigned char out[64];
    d->output = out;
    d->outputRoom = sizeof out;
    EXPECT_EQ(ZSTREAM_compressFlush(d), Z_OK);
    EXPECT_EQ(ZSTREAM_compressFlush(d), Z_BUF_ERROR);
    EXPECT_EQ(d->lastResult, Z_BUF_ERROR);
    EXPECT_STREQ(d->errorText, "-5: Buffer error");
    ZSTREAM_compressEnd(d); // unfinished: zlib answers Z_DATA_ERROR
    EXPECT_EQ(ZSTREAM_free(d), 0);
}

// After a message that ended with a full flush, a stream's output for the
// next message depends on that message alone: the check sender packs one
// connection's messages on several streams at once and writes them in order.
TEST(Computl, AStreamAtAMessageBoundaryPacksAMessageAsAnyOtherDoes)
{
    const std::string random160 = pseudoRandom(160);
    const std::string repetitive(70 * 1024, 'x');
    std::string mixed = pseudoRandom(200 * 1024);
    for (size_t i = 0; i < mixed.size(); i += 7000)
        mixed.replace(i, 3000, 3000, char('a' + i % 26));
    struct Case {
        const char* name;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"tiny", {"a", "ab", "abc", "", "z"}},
        {"check-sized", {random160, random160, pseudoRandom(161), random160.substr(7)}},
        {"window-sized", {pseudoRandom(32 * 1024), std::string(32 * 1024, 'q'), pseudoRandom(32 * 1024)}},
        {"large", {repetitive, pseudoRandom(70 * 1024), mixed, random160, mixed, repetitive}},
        {"empty between", {"", random160, "", "", repetitive, "", mixed, ""}},
        {"only empty", {"", "", ""}},
    };
    const int kStreams = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto room = [](const std::string& m) { return int32_t(m.size()) + 2000; };
        // One stream, as the connection packs them after its earlier requests.
        Context one;
        one.pack("logon", 100);
        std::vector<std::vector<unsigned char>> reference;
        for (const std::string& m : c.messages)
            reference.push_back(one.pack(m, room(m)));
        // Each stream packed one message of its own first, as the sender's
        // streams are made; each takes an uneven share of the messages, in turn.
        std::vector<Context> streams(kStreams);
        for (Context& s : streams)
            s.pack("", 100);
        std::vector<unsigned char> joined;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            Context& s = streams[(i * i + i / 2) % kStreams];
            std::vector<unsigned char> packed = s.pack(c.messages[i], room(c.messages[i]));
            EXPECT_EQ(packed, reference[i]) << "message " << i;
            joined.insert(joined.end(), packed.begin(), packed.end());
        }
        // The peer's single inflate stream reads them back, message by message.
        Context peer;
        peer.pack("logon", 100);
        std::vector<unsigned char> logon = Context().pack("logon", 100);
        std::string out(300 * 1024, '\0');
        int32_t produced = -1;
        ASSERT_EQ(
            COMPUTL_unpack(&peer.ctx, logon.data(), int32_t(logon.size()), &out[0], &produced, int32_t(out.size())), 1);
        size_t at = 0;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            const size_t n = reference[i].size();
            ASSERT_EQ(
                COMPUTL_unpack(&peer.ctx, joined.data() + at, int32_t(n), &out[0], &produced, int32_t(out.size())), 1)
                << peer.ctx.errorText;
            EXPECT_EQ(std::string(out.data(), size_t(produced)), c.messages[i]) << "message " << i;
            at += n;
        }
        EXPECT_EQ(at, joined.size());
    }
}

// A stream that never packed a message writes an empty message as an empty
// stored block, where a stream after a message writes nothing: the sender's
// streams therefore pack one message before their first check.
TEST(Computl, AFreshStreamPacksAnEmptyMessageDifferently)
{
    Context fresh, used;
    used.pack("earlier", 100);
    EXPECT_FALSE(fresh.pack("", 100).empty());
    EXPECT_TRUE(used.pack("", 100).empty());
    const std::string m = pseudoRandom(500);
    EXPECT_EQ(Context().pack(m, 3000), used.pack(m, 3000));
}

} // namespace
