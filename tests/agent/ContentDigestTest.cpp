// The content digest: the same rows in any order and split among any number
// of partial digests give one change id; any other rows give another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/ContentDigest.h"

namespace {

std::string changeIdOf(const std::vector<std::vector<std::string>>& parts)
{
    ContentDigest total;
    for (const auto& part : parts) {
        ContentDigest d;
        for (const std::string& row : part)
            d.add(row.data(), row.size());
        total.merge(d);
    }
    return total.changeId();
}

TEST(ContentDigestTest, SameRowsSameIdOtherRowsOtherId)
{
    const std::string base = changeIdOf({{"r1", "r2", "r3"}});
    EXPECT_EQ(base.compare(0, 5, "v1-3-"), 0) << base;
    EXPECT_EQ(base.size(), 5u + 32u);
    EXPECT_EQ(ContentDigest().changeId(), "v1-0-00000000000000000000000000000000");
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> parts;
        bool same;
    } cases[] = {
        {"other order", {{"r3", "r1", "r2"}}, true},
        {"split among workers", {{"r2"}, {}, {"r3", "r1"}}, true},
        {"a changed byte", {{"r1", "r2", "r4"}}, false},
        {"a row missing", {{"r1", "r2"}}, false},
        {"a row twice", {{"r1", "r2", "r3", "r3"}}, false},
        {"rows that swap bytes", {{"r1", "2r", "r3"}}, false},
        {"an empty row more", {{"r1", "r2", "r3", ""}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changeIdOf(c.parts) == base, c.same) << c.what;
}

TEST(ContentDigestTest, TheSumCarriesIntoTheHighHalf)
{
    ContentDigest d;
    d.low = ~uint64_t(0);
    ContentDigest one;
    one.low = 1;
    d.merge(one);
    EXPECT_EQ(d.low, 0u);
    EXPECT_EQ(d.high, 1u);
}

} // namespace
