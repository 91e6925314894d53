// The key order check: each row's keys against the previous row's by the
// comparator's order, integers of the number format included.
#include "agent/KeyOrderCheck.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

SqlValue integer(int64_t v)
{
    return SqlValue{SQLITE_INTEGER, v, 0, nullptr, 0};
}

SqlValue text(const char* s)
{
    return SqlValue{SQLITE_TEXT, 0, 0, s, int32_t(strlen(s))};
}

SqlValue null()
{
    return SqlValue{SQLITE_NULL, 0, 0, nullptr, 0};
}

struct Case {
    const char* name;
    std::vector<SqlValue> previous; // key values of the previous row
    std::vector<SqlValue> current;
    bool inOrder;
};

TEST(KeyOrderCheck, NumberKeysFollowTheComparatorsOrder)
{
    const Case cases[] = {
        {"ascending", {integer(9)}, {integer(10)}, true},
        {"descending by length", {integer(10)}, {integer(9)}, false},
        {"equal", {integer(42)}, {integer(42)}, true},
        {"negatives", {integer(-10)}, {integer(-9)}, true},
        {"negatives reversed", {integer(-9)}, {integer(-10)}, false},
        {"negative before zero", {integer(-1)}, {integer(0)}, true},
        {"zero after a positive", {integer(1)}, {integer(0)}, false},
        {"largest integers", {integer(INT64_MIN)}, {integer(INT64_MAX)}, true},
        {"decimal text after an integer", {integer(1)}, {text("1.5")}, true},
        {"decimal text before an integer", {text("2.5")}, {integer(2)}, false},
        {"integer text after a kept integer", {integer(9)}, {text("10")}, true},
        {"integer text before a kept integer", {integer(10)}, {text("9")}, false},
        {"kept integer key equal, then text", {integer(5), integer(7)}, {text("5"), text("6.5")}, false},
        {"second key decides", {integer(5), integer(7)}, {integer(5), integer(6)}, false},
        {"first key decides", {integer(4), integer(7)}, {integer(5), integer(6)}, true},
        {"null first by default", {null()}, {integer(-5)}, true},
        {"value before null", {integer(-5)}, {null()}, false},
    };
    for (const Case& c : cases) {
        RowLayout layout;
        for (size_t i = 0; i < c.current.size(); ++i)
            layout.add(&layout.image, int(i), QVFormat::Number);
        layout.keyCount = c.current.size();
        RowEncoder encoder(layout, false, {"a", "b"}, "t");
        KeyOrderCheck check(layout, false);
        ASSERT_TRUE(encoder.encode(c.previous.data(), false)) << c.name;
        EXPECT_TRUE(check.next(encoder)) << c.name << ": the first row is in order";
        ASSERT_TRUE(encoder.encode(c.current.data(), false)) << c.name;
        EXPECT_EQ(check.next(encoder), c.inOrder) << c.name;
    }
}

TEST(KeyOrderCheck, NullsHighPutsNullsLastAndResetForgetsThePreviousRow)
{
    RowLayout layout;
    layout.add(&layout.image, 0, QVFormat::Number);
    layout.keyCount = 1;
    RowEncoder encoder(layout, false, {"a"}, "t");
    KeyOrderCheck check(layout, true);
    const SqlValue rows[] = {integer(3), null(), integer(1)};
    std::vector<bool> got;
    for (const SqlValue& v : rows) {
        ASSERT_TRUE(encoder.encode(&v, false));
        got.push_back(check.next(encoder));
    }
    EXPECT_EQ(got, (std::vector<bool>{true, true, false}));
    check.reset();
    ASSERT_TRUE(encoder.encode(&rows[2], false));
    EXPECT_TRUE(check.next(encoder));
}

} // namespace
