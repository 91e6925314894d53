// Dynamic buffers: growth in whole increments, the guard byte, byte order,
// bounded reads and column reads.
#include "qvlib/qvstd/dynbuf.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "qvlib/qvlog/msgContext.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes content(const DYNBUF* b)
{
    // Copies the bytes from data up to length, ignoring the cursor.
    return Bytes(reinterpret_cast<unsigned char*>(b->data), reinterpret_cast<unsigned char*>(b->data) + b->length);
}

TEST(Dynbuf, GrowsInWholeIncrementsKeepingTheReserve)
{
    DYNBUF* b = DYNBUF_create(10, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, 10);
    // The byte at index capacity is a guard set to 1, and DYNBUF_isOverrun reports when it no
    // longer holds 1.
    EXPECT_EQ(b->data[10], 1); // guard
    // 9 bytes plus the reserve of 2 is 11, which exceeds 10, so capacity grows by one step to 20;
    // the return value is the new length.
    EXPECT_EQ(DYNBUF_append(b, "123456789", 9), 9);
    EXPECT_EQ(b->capacity, 20);
    EXPECT_EQ(b->data[20], 1);
    EXPECT_FALSE(DYNBUF_isOverrun(b));
    b->data[20] = 0;
    EXPECT_TRUE(DYNBUF_isOverrun(b));
    b->data[20] = 1;
    // 9 + 25 + reserve 2 = 36 needs two more increments.
    EXPECT_EQ(DYNBUF_appendFill(b, 'x', 25), 34);
    EXPECT_EQ(b->capacity, 40);
    EXPECT_EQ(std::string(b->data, 9), "123456789");
    // Passing 1 also frees a buffer made by DYNBUF_create, while 0 is used for one set up with
    // DYNBUF_init.
    DYNBUF_free(b, 1);
}

TEST(Dynbuf, ReserveBeyondTheLargestSizeFailsAndKeepsContent)
{
    DYNBUF b;
    DYNBUF_init(&b, 50000, 10);
    DYNBUF_append(&b, "abc", 3);
    EXPECT_EQ(DYNBUF_reserve(&b, 0x7FFFFFFF), 0);
    // A failed growth returns -1 and leaves length and capacity as they were.
    EXPECT_EQ(DYNBUF_append(&b, "x", 0x7FFFFFFF - 1), -1);
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.capacity, 50000);
    DYNBUF_free(&b, 0);
    DYNBUF zero;
    DYNBUF_init(&zero, 0, 0);
    EXPECT_EQ(DYNBUF_reserve(&zero, 1), 0); // no increment: cannot grow
}

TEST(Dynbuf, IntegersInNetworkAndHostOrder)
{
    DYNBUF b;
    DYNBUF_init(&b, 16, 0);
    DYNBUF_appendInt32(&b, 258, 1);
    DYNBUF_appendInt16(&b, 258, 1);
    int64_t v64 = 0x0102030405060708LL;
    DYNBUF_appendValue(&b, &v64, 8, 1);
    // Flag 1 writes big-endian: 258 is 0x0102, which becomes 0 0 1 2 in four bytes.
    EXPECT_EQ(content(&b), (Bytes{0, 0, 1, 2, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(DYNBUF_readInt32(&b, 1), 258);
    EXPECT_EQ(DYNBUF_readInt16(&b, 1), 258);
    EXPECT_EQ(DYNBUF_readInt64(&b, 1), v64);
    EXPECT_EQ(b.cursor, 14);
    // A read that finds too few bytes left returns 0 and does not advance the cursor.
    EXPECT_EQ(DYNBUF_readInt16(&b, 1), 0); // nothing left: cursor stays
    EXPECT_EQ(b.cursor, 14);

    b.length = 0;
    b.cursor = 0;
    DYNBUF_appendInt32(&b, 258, 0);
    int32_t host = 258;
    // Flag 0 writes in host order, which matches the raw bytes of an int32_t.
    EXPECT_EQ(memcmp(b.data, &host, 4), 0);
    EXPECT_EQ(DYNBUF_getInt32(b.data, 0), 258);
    unsigned char four[4];
    DYNBUF_putInt32(four, -2, 1);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    DYNBUF_free(&b, 0);
}

TEST(Dynbuf, BoundedReads)
{
    DYNBUF b;
    DYNBUF_init(&b, 32, 0);
    DYNBUF_append(&b, "abcdef", 6);
    char out[8] = {};
    EXPECT_EQ(DYNBUF_readBytes(&b, out, 4), 1);
    EXPECT_EQ(std::string(out, 4), "abcd");
    // Only 2 bytes remain after the cursor, so the 3-byte read is refused and the cursor stays at
    // 4.
    EXPECT_EQ(DYNBUF_readBytes(&b, out, 3), 0);
    EXPECT_EQ(b.cursor, 4);
    EXPECT_EQ(DYNBUF_readPointer(&b, 3), nullptr);
    EXPECT_EQ(DYNBUF_readPointer(&b, 2), b.data + 4);
    // 6 + 27 = 33 exceeds the capacity of 32, so the append is refused; 26 bytes fill the buffer
    // exactly.
    EXPECT_EQ(DYNBUF_appendNoGrow(&b, "0123456789012345678901234567", 27), 0);
    EXPECT_EQ(DYNBUF_appendNoGrow(&b, "0123456789012345678901234", 26), 1);
    EXPECT_EQ(b.length, 32);
    DYNBUF_free(&b, 0);
}

TEST(Dynbuf, NestedBuffersRoundTripAndShortOnesAreRefused)
{
    DYNBUF inner, outer, back;
    DYNBUF_init(&inner, 8, 0);
    DYNBUF_init(&outer, 8, 0);
    DYNBUF_init(&back, 8, 0);
    DYNBUF_append(&inner, "payload", 7);
    DYNBUF_appendBuffer(&outer, &inner, 1);
    // With flag 1, a 4-byte length prefix goes before the 7 bytes, giving 11.
    EXPECT_EQ(outer.length, 11);
    EXPECT_EQ(DYNBUF_readBuffer(&outer, &back, 1), 1);
    EXPECT_EQ(std::string(back.data, size_t(back.length)), "payload");
    EXPECT_EQ(outer.cursor, 11);
    outer.cursor = 0;
    outer.length = 10; // one byte short
    EXPECT_EQ(DYNBUF_readBuffer(&outer, &back, 1), 0);
    EXPECT_EQ(outer.cursor, 0);
    DYNBUF_putInt32(outer.data, -1, 1);
    // A negative length in the prefix is refused.
    EXPECT_EQ(DYNBUF_readBuffer(&outer, &back, 1), 0);
    DYNBUF_free(&inner, 0);
    DYNBUF_free(&outer, 0);
    DYNBUF_free(&back, 0);
}

TEST(Dynbuf, ColumnsWithExtras)
{
    // id 7, length 10 (two extras and a 6-byte value), extras 0x1111 and 0x2222.
    Bytes column = {0, 7, 0, 10, 0x11, 0x11, 0x22, 0x22, 'v', 'a', 'l', 'u', 'e', '!'};
    DYNBUF b;
    DYNBUF_init(&b, 0, 0);
    DYNBUF_point(&b, column.data(), int32_t(column.size()));
    int16_t id = 0, e1 = 0, e2 = 0;
    uint16_t len = 0;
    char* value = nullptr;
    // The column length of 10 covers both 2-byte extras, so the value length reported is 10 − 4 =
    // 6.
    ASSERT_EQ(DYNBUF_readColumn(&b, 1, &id, &len, &e1, &e2, &value), 1);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(e1, 0x1111);
    EXPECT_EQ(e2, 0x2222);
    EXPECT_EQ(std::string(value, 6), "value!");
    EXPECT_EQ(b.cursor, 14);

    // One extra only: the value takes 8 bytes.
    b.cursor = 0;
    char copy[16] = {};
    ASSERT_EQ(DYNBUF_readColumnCopy(&b, 1, &id, &len, &e1, nullptr, copy, sizeof copy), 1);
    EXPECT_EQ(len, 8);
    // Without a second extra, its two bytes are read as part of the value.
    EXPECT_EQ(std::string(copy, 8), "\x22\x22value!");

    // A value copied with the order flag is reversed.
    Bytes number = {0, 1, 0, 6, 0, 3, 0x01, 0x02, 0x03, 0x04};
    DYNBUF_point(&b, number.data(), int32_t(number.size()));
    int32_t n = 0;
    ASSERT_EQ(DYNBUF_readColumnValue(&b, 1, &id, &len, &e1, &n, sizeof n), 1);
    EXPECT_EQ(len, 4);
    // The length of 6 minus one extra leaves 4 bytes, and the order flag turns 01 02 03 04 into
    // 0x01020304.
    EXPECT_EQ(n, 0x01020304);

    // A column longer than the content is refused.
    Bytes shortColumn = {0, 1, 0, 20, 'x'};
    DYNBUF_point(&b, shortColumn.data(), int32_t(shortColumn.size()));
    EXPECT_EQ(DYNBUF_readColumn(&b, 1, &id, &len, nullptr, nullptr, &value), 0);
    EXPECT_EQ(b.cursor, 0);
    // Extras longer than the column length are refused.
    Bytes tiny = {0, 1, 0, 2, 0, 0, 0, 0};
    DYNBUF_point(&b, tiny.data(), int32_t(tiny.size()));
    // A length of 2 cannot hold two 2-byte extras.
    EXPECT_EQ(DYNBUF_readColumn(&b, 1, &id, &len, &e1, &e2, &value), 0);
}

TEST(Dynbuf, LongColumnsReadAsUnsignedAndCopiesKeepToTheirDestination)
{
    // Values of 32768 bytes and more: the 2-byte length is unsigned.
    for (uint16_t valueLength : {uint16_t(32767), uint16_t(32768), uint16_t(40000), uint16_t(65535)}) {
        // The length is written as two big-endian bytes; values of 32768 and above would be
        // negative if read as signed.
        Bytes column = {0, 9, uint8_t(valueLength >> 8), uint8_t(valueLength)};
        column.resize(column.size() + valueLength, 'q');
        DYNBUF b;
        DYNBUF_init(&b, 0, 0);
        DYNBUF_point(&b, column.data(), int32_t(column.size()));
        int16_t id = 0;
        uint16_t len = 0;
        char* value = nullptr;
        ASSERT_EQ(DYNBUF_readColumn(&b, 1, &id, &len, nullptr, nullptr, &value), 1) << valueLength;
        EXPECT_EQ(len, valueLength);
        EXPECT_EQ(b.cursor, 4 + valueLength);

        // A destination one byte short is refused and nothing moves.
        std::vector<char> dest(valueLength - 1, '\0');
        b.cursor = 0;
        EXPECT_EQ(DYNBUF_readColumnCopy(&b, 1, &id, &len, nullptr, nullptr, dest.data(), dest.size()), 0);
        EXPECT_EQ(b.cursor, 0);
        // A refused copy leaves the cursor where it was, so the same column can be read again.
        EXPECT_EQ(DYNBUF_readColumnValue(&b, 1, &id, &len, nullptr, dest.data(), dest.size()), 0);
        EXPECT_EQ(b.cursor, 0);
        dest.push_back('\0');
        EXPECT_EQ(DYNBUF_readColumnCopy(&b, 1, &id, &len, nullptr, nullptr, dest.data(), dest.size()), 1);
        EXPECT_EQ(dest.back(), 'q');
    }
}

TEST(Dynbuf, PointingAnOwningBufferRaises1112AndStillPoints)
{
    CErrorContext* ec = CErrorContext::GetErrorContext();
    char other[4] = "abc";

    DYNBUF fresh;
    memset(&fresh, 0, sizeof fresh);
    // A known value is planted in the error code, so it is visible whether anything overwrote it.
    if (CContextItem* item = ec->FindItem(ErrOSErrorCode))
        item->SetUInt32(12345);
    DYNBUF_point(&fresh, other, 3);
    EXPECT_EQ(ec->FindItem(ErrOSErrorCode)->GetUInt32(), 12345u); // nothing raised
    EXPECT_EQ(fresh.data, other);

    DYNBUF* owning = DYNBUF_create(10, 0);
    char* owned = owning->data;
    errno = 0;
    // Output is captured only to hide the text the raise prints.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    DYNBUF_point(owning, other, 3);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ec->FindItem(ErrOSErrorCode)->GetUInt32(), 0u); // a raise saved the code
    EXPECT_EQ(owning->data, other);
    EXPECT_EQ(owning->length, 3);
    // The owned pointer is restored so that DYNBUF_free releases the memory from DYNBUF_create
    // rather than the local array.
    owning->data = owned; // the owned memory was not freed
    DYNBUF_free(owning, 1);
}

} // namespace
