#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "qvlib/qvlog/CDataItem.h"

// A read or write that breaks a range rule is asserted in debug builds (where
// a second assertion ends the process) and gives 0 or changes nothing in
// release builds; the release behaviour is checked only there.
#ifdef NDEBUG
#define RELEASE_ONLY(name) name
#else
#define RELEASE_ONLY(name) DISABLED_##name
#endif

TEST(CDataItem, RELEASE_ONLY(IntegerReadsAcrossKinds))
{
    struct Case {
        CDataItem item;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
    };
    const uint64_t ones = ~0ull;
    Case cases[] = {
        {CDataItem(int32_t(-5)), -5, 0, -5, 0}, // negatives have no unsigned view
        {CDataItem(int32_t(7)), 7, 7, 7, 7},
        {CDataItem(uint32_t(0x80000000u)), 0, 0x80000000u, 2147483648ll, 0x80000000u},
        {CDataItem(int64_t(-1)), -1, 0, -1, 0},
        {CDataItem(int64_t(4294967296ll)), 0, 0, 4294967296ll, 4294967296ull},
        {CDataItem(uint64_t(0xFFFFFFFFull)), 0, 0xFFFFFFFFu, 0xFFFFFFFFll, 0xFFFFFFFFull},
        {CDataItem(true), -1, 0xFFFFFFFFu, -1, ones},
        {CDataItem(false), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.GetType());
        EXPECT_EQ(c.item.GetInt32(), c.i32);
        EXPECT_EQ(c.item.GetUInt32(), c.u32);
        EXPECT_EQ(c.item.GetInt64(), c.i64);
        EXPECT_EQ(c.item.GetUInt64(), c.u64);
    }
}

TEST(CDataItem, RELEASE_ONLY(NonIntegerKindsReadAsZero))
{
    CDataItem s("abc");
    EXPECT_EQ(s.GetInt32(), 0);
    EXPECT_EQ(s.GetUInt64(), 0u);
}

TEST(CDataItem, RELEASE_ONLY(WritesKeepTheKindAndFollowTheRangeRules))
{
    CDataItem u64(uint64_t(0));
    u64.SetBoolean(true);
    EXPECT_EQ(u64.GetType(), UInt64Type);
    EXPECT_EQ(u64.GetUInt64(), ~0ull);

    CDataItem u32(uint32_t(3));
    u32.SetInt32(-1); // refused: must be >= 0
    EXPECT_EQ(u32.GetUInt32(), 3u);
    u32.SetBoolean(true);
    EXPECT_EQ(u32.GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(u32.UInt64Value(), 0xFFFFFFFFull); // upper bytes stay zero

    CDataItem i64(int64_t(0));
    i64.SetInt32(-2);
    EXPECT_EQ(i64.GetInt64(), -2);
    i64.SetUInt32(0xFFFFFFFFu);
    EXPECT_EQ(i64.GetInt64(), 0xFFFFFFFFll);

    CDataItem i32(int32_t(1));
    i32.SetInt64(int64_t(1) << 40); // out of range: unchanged
    EXPECT_EQ(i32.GetInt32(), 1);
    i32.SetUInt64(0x7FFFFFFFull);
    EXPECT_EQ(i32.GetInt32(), 0x7FFFFFFF);

    CDataItem b(false);
    b.SetInt64(int64_t(1) << 40);
    EXPECT_TRUE(b.GetBoolean());
    EXPECT_EQ(b.GetType(), BoolType);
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

TEST(CDataItem, RELEASE_ONLY(PointersAndArrays))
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
    EXPECT_EQ(p.GetArray(), nullptr);
}

TEST(CDataItem, ReadsWithinTheRangeRules)
{
    EXPECT_EQ(CDataItem(int64_t(-1)).GetInt32(), -1);
    EXPECT_EQ(CDataItem(uint32_t(0x80000000u)).GetInt64(), 2147483648ll);
    EXPECT_EQ(CDataItem(true).GetInt32(), -1);
    EXPECT_EQ(CDataItem(true).GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(CDataItem(int32_t(-7)).GetInt64(), -7);
}
