#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "ChildRun.h"
#include "qvlib/qvlog/CDataItem.h"
#include "qvlib/qvstd/tdebug.h"

// A read or write that breaks a range rule gives 0 or changes nothing. A
// build with assertions (the test command's) also asserts the broken rule: the
// first assertion of a process reports and returns, and a second one ends the
// process, so every broken rule is tried in a child process of its own.
namespace {

const char kGE0[] = "value >= 0";
const char kLE7F[] = "value <= 0x7FFFFFFF";
const char kLEFF[] = "value <= 0xFFFFFFFF";
const char kInt32Range[] = "value >= (int32_t)0x80000000 && value <= 0x7FFFFFFF";
const char kIntegerKind[] = "m_Type is an integer or boolean type";

// Runs the call that breaks the rule in a child: it must give the release
// answer (the call returns whether it did), and where assertions are on, assert
// the rule by its text; where they are off, assert nothing.
void expectRuleBroken(const char* rule, const std::function<bool()>& givesReleaseAnswer)
{
    SCOPED_TRACE(rule);
    const ChildResult child = runInChild([&] { return givesReleaseAnswer() ? 0 : 2; });
    EXPECT_EQ(child.status, 0) << "not the release answer; " << child.errors;
#ifdef NDEBUG
    EXPECT_EQ(child.errors.find("Assertion <"), std::string::npos) << child.errors;
#else
    EXPECT_NE(child.errors.find(std::string("Assertion <") + rule + "> failed"), std::string::npos) << child.errors;
#endif
}

// No call made in this process broke a rule: in a build with assertions the
// first one would have marked an assertion in progress.
void expectNoAssertionHere()
{
    EXPECT_EQ(g_tdebugState.assertInProgress, 0);
}

} // namespace

TEST(CDataItem, IntegerReadsAcrossKinds)
{
    // Each read's answer, and the rule it breaks (none where it keeps to them).
    struct Case {
        CDataItem item;
        int32_t i32;
        const char* i32Rule;
        uint32_t u32;
        const char* u32Rule;
        int64_t i64;
        uint64_t u64;
        const char* u64Rule;
    };
    const uint64_t ones = ~0ull;
    const char* none = nullptr;
    const Case cases[] = {
        // negatives have no unsigned view
        {CDataItem(int32_t(-5)), -5, none, 0, kGE0, -5, 0, kGE0},
        {CDataItem(int32_t(7)), 7, none, 7, none, 7, 7, none},
        {CDataItem(uint32_t(0x80000000u)), 0, kLE7F, 0x80000000u, none, 2147483648ll, 0x80000000u, none},
        {CDataItem(int64_t(-1)), -1, none, 0, kLEFF, -1, 0, kGE0},
        {CDataItem(int64_t(4294967296ll)), 0, kInt32Range, 0, kLEFF, 4294967296ll, 4294967296ull, none},
        {CDataItem(uint64_t(0xFFFFFFFFull)), 0, kLE7F, 0xFFFFFFFFu, none, 0xFFFFFFFFll, 0xFFFFFFFFull, none},
        {CDataItem(true), -1, none, 0xFFFFFFFFu, none, -1, ones, none},
        {CDataItem(false), 0, none, 0, none, 0, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.item.GetType() << ", 64 bits " << c.item.GetInt64());
        EXPECT_EQ(c.item.GetInt64(), c.i64); // every integer kind has a signed 64-bit view
        if (c.i32Rule)
            expectRuleBroken(c.i32Rule, [&] { return c.item.GetInt32() == c.i32; });
        else
            EXPECT_EQ(c.item.GetInt32(), c.i32);
        if (c.u32Rule)
            expectRuleBroken(c.u32Rule, [&] { return c.item.GetUInt32() == c.u32; });
        else
            EXPECT_EQ(c.item.GetUInt32(), c.u32);
        if (c.u64Rule)
            expectRuleBroken(c.u64Rule, [&] { return c.item.GetUInt64() == c.u64; });
        else
            EXPECT_EQ(c.item.GetUInt64(), c.u64);
    }
    expectNoAssertionHere();
}

TEST(CDataItem, NonIntegerKindsReadAsZero)
{
    const CDataItem s("abc");
    expectRuleBroken(kIntegerKind, [&] { return s.GetInt32() == 0; });
    expectRuleBroken(kIntegerKind, [&] { return s.GetUInt64() == 0u; });
}

TEST(CDataItem, WritesKeepTheKindAndFollowTheRangeRules)
{
    CDataItem u64(uint64_t(0));
    u64.SetBoolean(true);
    EXPECT_EQ(u64.GetType(), UInt64Type);
    EXPECT_EQ(u64.GetUInt64(), ~0ull);

    CDataItem u32(uint32_t(3));
    expectRuleBroken(kGE0, [&] {
        u32.SetInt32(-1); // refused: must be >= 0
        return u32.GetType() == UInt32Type && u32.GetUInt32() == 3u;
    });
    u32.SetBoolean(true);
    EXPECT_EQ(u32.GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(u32.UInt64Value(), 0xFFFFFFFFull); // upper bytes stay zero

    CDataItem i64(int64_t(0));
    i64.SetInt32(-2);
    EXPECT_EQ(i64.GetInt64(), -2);
    i64.SetUInt32(0xFFFFFFFFu);
    EXPECT_EQ(i64.GetInt64(), 0xFFFFFFFFll);

    CDataItem i32(int32_t(1));
    expectRuleBroken(kInt32Range, [&] {
        i32.SetInt64(int64_t(1) << 40); // out of range: unchanged
        return i32.GetType() == Int32Type && i32.GetInt32() == 1;
    });
    i32.SetUInt64(0x7FFFFFFFull);
    EXPECT_EQ(i32.GetInt32(), 0x7FFFFFFF);

    CDataItem b(false);
    b.SetInt64(int64_t(1) << 40);
    EXPECT_TRUE(b.GetBoolean());
    EXPECT_EQ(b.GetType(), BoolType);
    expectNoAssertionHere();
}

TEST(CDataItem, BooleanViewOfEveryKind)
{
    EXPECT_TRUE(CDataItem(int64_t(0x100000000ll)).GetBoolean());
    EXPECT_FALSE(CDataItem(int32_t(0)).GetBoolean());
    EXPECT_TRUE(CDataItem("x").GetBoolean());
    EXPECT_FALSE(CDataItem(static_cast<const void*>(nullptr)).GetBoolean());
}

TEST(CDataItem, DateTimeForms)
{
    qvTimeval tv = {12, 345};
    CDataItem d(tv);
    DateTimeValue v = d.GetDateTime();
    EXPECT_EQ(v.tv_sec, 12);
    EXPECT_EQ(v.tv_nsec, 345000);
    EXPECT_TRUE(d.EqualsDateTime(tv));
    EXPECT_TRUE(d.EqualsDateTime(DateTimeValue{12, 345000}));
    EXPECT_FALSE(d.EqualsDateTime(DateTimeValue{12, 345}));
    qvTimeval back = {0, 0};
    d.GetDateTime(back);
    EXPECT_EQ(back.tv_usec, 345);
}

TEST(CDataItem, OwnedTextIsCopiedAndReferredTextShared)
{
    char buf[] = "hello";
    CDataItem referred(buf);
    CDataItem owned(buf, true);
    EXPECT_FALSE(referred.IsOwned());
    EXPECT_TRUE(owned.IsOwned());
    EXPECT_EQ(referred.GetString(), buf);
    EXPECT_NE(owned.GetString(), buf);

    CDataItem second(owned);
    EXPECT_TRUE(second.IsOwned());
    EXPECT_NE(second.GetString(), owned.GetString());
    EXPECT_STREQ(second.GetString(), "hello");

    CDataItem shared(referred);
    EXPECT_EQ(shared.GetString(), buf);

    buf[0] = 'j';
    EXPECT_STREQ(referred.GetString(), "jello");
    EXPECT_STREQ(owned.GetString(), "hello");

    second = second; // self-assignment keeps the text
    EXPECT_STREQ(second.GetString(), "hello");
    second = CDataItem(int32_t(4));
    EXPECT_FALSE(second.IsOwned());
    EXPECT_EQ(second.GetInt32(), 4);

    owned.SetString("other", true);
    EXPECT_STREQ(owned.GetString(), "other");
    owned.SetString(buf);
    EXPECT_FALSE(owned.IsOwned());
}

TEST(CDataItem, PointersAndArrays)
{
    int x = 0;
    CDataItem p(static_cast<const void*>(&x));
    EXPECT_EQ(p.GetPointer(), &x);
    CDataItemArray arr(3);
    CDataItem a(&arr);
    EXPECT_EQ(a.GetArray(), &arr);
    CDataItem a2(a);
    EXPECT_EQ(a2.GetArray(), &arr); // never owned, so both refer to one list
    EXPECT_EQ(a.GetPointer(), &arr);
    expectRuleBroken("m_Type == ArrayType", [&] { return p.GetArray() == nullptr; });
    expectNoAssertionHere();
}

TEST(CDataItem, ReadsWithinTheRangeRules)
{
    EXPECT_EQ(CDataItem(int64_t(-1)).GetInt32(), -1);
    EXPECT_EQ(CDataItem(uint32_t(0x80000000u)).GetInt64(), 2147483648ll);
    EXPECT_EQ(CDataItem(true).GetInt32(), -1);
    EXPECT_EQ(CDataItem(true).GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(CDataItem(int32_t(-7)).GetInt64(), -7);
}
