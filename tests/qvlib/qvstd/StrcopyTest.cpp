/*
 * Exercises the copy, duplicate, trimmed-copy and case-shift helpers and the growable int stack,
 * each test using its own buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/strutl.h"

TEST(Strcopy, StrnCopyAlwaysTerminatesAtN)
{
    char buf[8];
    std::memset(buf, 'Z', sizeof(buf));
    // Three of six characters are copied and a terminator goes at index 3; index 4 keeping 'Z'
    // shows nothing is written beyond n+1 bytes.
    qvStrnCopy(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'Z');
    std::memset(buf, 'Z', sizeof(buf));
    // A shorter source is padded with zeros up to index n.
    qvStrnCopy(buf, "a", 3);
    EXPECT_EQ(std::memcmp(buf, "a\0\0\0", 4), 0);
    EXPECT_EQ(buf[4], 'Z');
}

TEST(Strcopy, Duplicates)
{
    char *a = nullptr, *b = nullptr;
    EXPECT_STREQ(qvStrDup(&a, "text"), "text");
    EXPECT_STREQ(qvStrnDup(&b, "longer text", 6), "longer");
    EXPECT_STREQ(a, "text");
    qvFree(a);
    qvFree(b);
}

TEST(Strcopy, TrimmedCopy)
{
    EXPECT_STREQ(qvTrimmedCopy("    ", 4), "");
    EXPECT_STREQ(qvTrimmedCopy("ab  cd", 4), "ab");
    std::string big(3000, 'x');
    // The first blank in 3000 characters is at index 2047, so the trimmed copy is expected to end
    // there.
    big[2047] = ' ';
    EXPECT_EQ(std::strlen(qvTrimmedCopy(big.c_str(), big.size())), 2047u);
}

TEST(Strcopy, Shifts)
{
    char t[] = "MiXeD 1";
    EXPECT_STREQ(qvUpshift(t), "MIXED 1");
    EXPECT_STREQ(qvDownshift(t), "mixed 1");
}

TEST(Strcopy, IntStack)
{
    qvIntStack s;
    qvIntStackInit(&s, 4);
    EXPECT_EQ(qvIntStackPop(&s), 0);
    EXPECT_EQ(qvIntStackTop(&s), 0);
    // Pushing 1, 2, 0, 4, 5 into capacity 4 grows it once to 8; the 0 pushed third shows that a
    // pop of 0 can also be a real item.
    for (int i = 1; i <= 5; ++i)
        qvIntStackPush(&s, i == 3 ? 0 : i);
    EXPECT_EQ(s.capacity, 8);
    EXPECT_EQ(qvIntStackTop(&s), 5);
    EXPECT_EQ(qvIntStackPop(&s), 5);
    EXPECT_EQ(qvIntStackPop(&s), 4);
    EXPECT_EQ(qvIntStackPop(&s), 0);
    qvIntStackFree(&s);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.capacity, 0);
    EXPECT_EQ(s.items, nullptr);
    EXPECT_EQ(qvIntStackPop(&s), 0);
}
