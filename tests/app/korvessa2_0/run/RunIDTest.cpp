// Run identifiers: construction, the parenthesised text form, order and text.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "app/korvessa2_0/run/RunID.h"

namespace {

// Each part is checked on its own, so one call reports every part that differs, not only the
// first.
void expectIds(const RunID& id, uint32_t r, uint32_t g, uint32_t p)
{
    EXPECT_EQ(r, id.getRunId());
    EXPECT_EQ(g, id.getGroupNum());
    EXPECT_EQ(p, id.getComparePairNum());
}

// The text goes through the constructor that takes a pointer and a length, so parsing is bounded
// by the size given and not by the terminator.
RunID parse(const std::string& text)
{
    return RunID(text.data(), text.size());
}

TEST(RunID, LowerNumbersAreCutTo16Bits)
{
    // Group and pair keep only their low 16 bits: 65537 is 0x10001 and keeps 1, and 65536 keeps 0.
    // The run number keeps all 32 bits.
    expectIds(RunID(5, 65537, 3), 5, 1, 3);
    expectIds(RunID(5, 2, 65536), 5, 2, 0);
    expectIds(RunID(4294967295u, 65535, 65535), 4294967295u, 65535, 65535);
}

// Any text that does not give three comma-separated numbers inside parentheses gives (0, 0, 0).
// Hex and octal prefixes are read. 70000 - 65536 = 4464. "-1" wraps to 4294967295, while
// 4294967296 is refused as a whole.
TEST(RunID, TextForm)
{
    struct {
        const char* text;
        uint32_t r, g, p;
    } cases[] = {
        {"(17, 2, 5)", 17, 2, 5},
        {"( 17 ,2,  5 )", 17, 2, 5},
        {"\t( 17 ,2,  5 )", 17, 2, 5},
        {"(17, 2, 5) and other words", 17, 2, 5},
        {"(0x11, 010, 5)", 17, 8, 5},
        {"(17, 70000, 5)", 17, 4464, 5},
        {"(-1, 0, 0)", 4294967295u, 0, 0},
        {"(+3, 0, 0)", 3, 0, 0},
        {"(4294967295, 0, 0)", 4294967295u, 0, 0},
        {"(17, 2)", 0, 0, 0},
        {"17, 2, 5", 0, 0, 0},
        {"(17; 2; 5)", 0, 0, 0},
        {"(17, , 5)", 0, 0, 0},
        {"", 0, 0, 0},
        {"(4294967296, 0, 0)", 0, 0, 0},
        {"(99999999999999999999999, 0, 0)", 0, 0, 0},
        {"(17, 2, 5", 0, 0, 0},
        {"(", 0, 0, 0},
        {" \t ", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectIds(parse(c.text), c.r, c.g, c.p);
    }
}

TEST(RunID, TextEndsAtTheGivenLength)
{
    const char text[] = "(17, 2, 5)";
    expectIds(RunID(text, 9), 0, 0, 0); // the ')' is outside
    expectIds(RunID(text, sizeof text - 1), 17, 2, 5);
    const char digits[] = "(1, 2, 345)";
    expectIds(RunID(digits, 9), 0, 0, 0); // "(1, 2, 3" stops inside the number
    // A null text with zero length gives the all-zero id and does not fail.
    expectIds(RunID(nullptr, 0), 0, 0, 0);
}

TEST(RunID, LeftoverErrorIndicatorDoesNotFailAValidText)
{
    // A stale ERANGE left in errno before the call must not make a valid text count as out of
    // range.
    errno = ERANGE;
    expectIds(parse("(1, 2, 3)"), 1, 2, 3);
}

TEST(RunID, OrderAndEquality)
{
    // The ids are in ascending order. The run number is compared first, then the group, then the
    // pair, so (1, 0, 1) sorts before (1, 1, 0).
    const RunID ordered[] = {RunID(1, 0, 0), RunID(1, 0, 1), RunID(1, 1, 0), RunID(2, 0, 0), RunID(4294967295u, 0, 0)};
    const size_t n = sizeof ordered / sizeof ordered[0];
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // Every ordered pair is checked, so both directions and the case i == j (neither less)
            // are covered.
            EXPECT_EQ(i < j, ordered[i] < ordered[j]) << i << " " << j;
            EXPECT_EQ(i == j, ordered[i] == ordered[j]) << i << " " << j;
        }
    EXPECT_TRUE(RunID(3, 4, 5) == parse("(3, 4, 5)"));
    EXPECT_FALSE(RunID(3, 4, 5) != parse("(3,4,5)"));

    // RunID works as a map key: writing (7, 1, 1) again replaces its value, and (7, 0, 0) is the
    // smallest key.
    std::map<RunID, int> byRun;
    byRun[RunID(7, 1, 1)] = 1;
    byRun[RunID(7, 0, 0)] = 2;
    byRun[RunID(7, 1, 1)] = 3;
    ASSERT_EQ(2u, byRun.size());
    EXPECT_EQ(2, byRun.begin()->second);
    EXPECT_EQ(3, byRun[RunID(7, 1, 1)]);
}

TEST(RunID, CopiesShareTheValue)
{
    RunID a(9, 8, 7);
    RunID b = a;
    RunID c(1, 1, 1);
    c = a;
    expectIds(b, 9, 8, 7);
    expectIds(c, 9, 8, 7);
}

TEST(RunID, AsString)
{
    // The three numbers are printed in decimal after "runid=", separated by a comma and a blank.
    EXPECT_EQ("runid=(17, 2, 5)", RunID(17, 2, 5).asString());
    EXPECT_EQ("runid=(4294967295, 65535, 0)", RunID(4294967295u, 65535, 0).asString());
}

} // namespace
