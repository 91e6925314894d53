/*
 * Checks the memory helpers: zero sizes and null pointers, zero-filling, resizing that keeps
 * contents, copy helpers, unaligned loads and stores, the hex dump layout and its size bound, and
 * the message raised when memory runs out. The dump cases pair qvMemDumpSize, which gives the
 * buffer size a caller must supply, with qvMemDump, which fills it and returns the number of
 * characters written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvlib/qvstd/memutl.h"

TEST(Memutl, ZeroSizesAllocateNothing)
{
    EXPECT_EQ(qvMalloc(0), nullptr);
    EXPECT_EQ(qvCalloc(0), nullptr);
    EXPECT_EQ(qvFree(nullptr), nullptr);
    void* p = qvMalloc(16);
    ASSERT_NE(p, nullptr);
    // Resizing to zero frees the block and returns null.
    EXPECT_EQ(qvRealloc(p, 0), nullptr); // frees the block
}

TEST(Memutl, CallocZeroFillsAndReallocKeepsContents)
{
    char* p = static_cast<char*>(qvCalloc(8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
    std::memcpy(p, "abcdefg", 8);
    // The 8 copied bytes include the terminator, so STREQ after growing to 4096 shows the contents
    // moved with the block.
    p = static_cast<char*>(qvRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefg");
    qvFree(p);

    int* q = static_cast<int*>(qvCallocStandard(4, sizeof(int)));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[3], 0);
    qvFree(q);
}

TEST(Memutl, AllocMemcpyStoresTheCopyThroughTheOutPointer)
{
    // out starts as a non-null value so the check proves the call overwrote it.
    void* out = reinterpret_cast<void*>(1);
    void* p = qvAllocMemcpy(&out, "xyz", 3);
    EXPECT_EQ(p, out);
    EXPECT_EQ(std::memcmp(p, "xyz", 3), 0);
    qvFree(p);
}

TEST(Memutl, MemcpyWritesATerminator)
{
    char buf[8];
    std::memset(buf, 'Z', sizeof(buf));
    // Exactly one terminator lands after the 5 bytes: buf[5] is zeroed while buf[6] keeps its 'Z'.
    qvMemcpy(buf, "hello", 5);
    EXPECT_EQ(buf[5], '\0');
    EXPECT_EQ(buf[6], 'Z');
}

TEST(Memutl, UnalignedLoadsAndStores)
{
    unsigned char buf[8] = {0};
    // Offset 1 makes the access unaligned; -2 reads back as -2 signed and 0xFFFE unsigned.
    qvStoreInt16(buf + 1, static_cast<int16_t>(-2));
    EXPECT_EQ(qvLoadInt16(buf + 1), -2);
    EXPECT_EQ(qvLoadUInt16(buf + 1), 0xFFFEu);
    int32_t v = 0x12345678;
    std::memcpy(buf + 3, &v, 4);
    EXPECT_EQ(qvLoadInt32(buf + 3), 0x12345678);
}

TEST(Memutl, DumpLayout)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int perLine;
        const char* expected;
    };
    // Each line is an 8-digit hex offset, ": ", each byte as hex and a space, padding for a short
    // last line, then the text between bars with 0x00 and 0x7f shown as '.'; lines are separated
    // by "\n", and empty input gives "".
    const Case cases[] = {
        {{0x41, 0x00, 0x42}, 4, "00000000: 41 00 42    |A.B |"},
        {{0x41, 0x42, 0x43, 0x44, 0x45}, 4, "00000000: 41 42 43 44 |ABCD|\n00000004: 45          |E   |"},
        {{0x7f, 0x20}, 2, "00000000: 7f 20 |. |"},
        {{}, 4, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> out(qvMemDumpSize(static_cast<int32_t>(c.bytes.size()), c.perLine));
        int32_t n = qvMemDump(out.data(), c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.perLine, 1);
        EXPECT_STREQ(out.data(), c.expected);
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.expected)));
    }
    // A full 16-byte line is 10 + 48 + 18 = 76 characters plus its newline, 77, so 154 is twice
    // one line.
    EXPECT_EQ(qvMemDumpSize(16, 16), 154);
}

TEST(Memutl, DumpOfFullLinesStaysInsideItsComputedSize)
{
    std::vector<unsigned char> data(64, 'a');
    int32_t size = qvMemDumpSize(64, 16);
    // The '#' padding past the computed size shows whether the dump wrote beyond it.
    std::vector<char> out(size + 8, '#');
    int32_t n = qvMemDump(out.data(), data.data(), 64, 16, 0);
    EXPECT_LT(n, size);
    EXPECT_EQ(out[size], '#');
    // Four lines of 77 characters, without the newline after the last.
    EXPECT_EQ(n, 4 * 77 - 1);
}

#include <sys/resource.h>

#include "ChildRun.h"
#include "FileText.h"

// Exhausted memory is reported as message 1088 and the call returns null;
// checked in a child whose address space is limited.
TEST(Memutl, ExhaustedMemoryRaisesMessage1088)
{
    const char* log = std::getenv("QVSERRLOG");
    ASSERT_NE(log, nullptr);
    const ChildResult child = runInChild([] {
        // A 512 MiB address-space limit makes the 1,000,000,000-byte requests fail; doing it in a
        // child keeps the limit out of the test program.
        struct rlimit lim = {512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &lim);
        void* p = qvMalloc(1000000000);
        void* q = qvCalloc(1000000000);
        return p == nullptr && q == nullptr ? 0 : 1;
    });
    EXPECT_EQ(child.status, 0) << child.output << child.errors;
    // The child's messages land in the shared log named by QVSERRLOG, which the parent reads
    // afterwards.
    const std::string text = readFile(log);
    EXPECT_NE(text.find("malloc of 1000000000 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("calloc of 1000000000 bytes"), std::string::npos) << text;
}
