// The definition lists against the built server on a new root (SQLite, and
// MariaDB when the test command provides one): batches in name order, the
// handle checks, lists of another kind, the bound of a metadata session's list table
// and lists dying with their metadata session.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "DefinitionServiceFixture.h"

namespace {

using namespace deftest;
using DefinitionListsTest = DefinitionServiceTest;

TEST_P(DefinitionListsTest, BatchesInNameOrderThenEmpty)
{
    const uint64_t meta = metaSessionStart();
    ASSERT_NE(meta, 0u);
    // The two built-in profiles are the only stored definitions of a new root.
    const Family& profiles = family("Profile");
    const uint64_t handle = open(profiles, meta);
    EXPECT_EQ(next(profiles, meta, handle, 0), Names{});
    EXPECT_EQ(next(profiles, meta, handle, -3), Names{}) << "consumes nothing";
    EXPECT_EQ(next(profiles, meta, handle, 1), Names{"$default"});
    EXPECT_EQ(next(profiles, meta, handle, 10), Names{"$system-default"});
    EXPECT_EQ(next(profiles, meta, handle, 10), Names{});
    EXPECT_EQ(next(profiles, meta, handle, 10), Names{}) << "an exhausted list stays registered";

    for (const Family& f : families()) {
        if (std::string(f.name) == "Profile")
            continue;
        SCOPED_TRACE(f.name);
        const uint64_t empty = open(f, meta);
        EXPECT_NE(empty, ~0ull);
        EXPECT_EQ(next(f, meta, empty, 10), Names{});
        Call closing = call(meta);
        EXPECT_EQ(f.close(closing, empty), SOAP_OK);
    }
    Call closing = call(meta);
    EXPECT_EQ(profiles.close(closing, handle), SOAP_OK);
}

TEST_P(DefinitionListsTest, UnknownHandlesAndListsOfAnotherKind)
{
    const uint64_t meta = metaSessionStart();
    const uint64_t profileList = open(family("Profile"), meta);
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        const uint64_t handle = open(f, meta);
        Call close = call(meta);
        ASSERT_EQ(f.close(close, handle), SOAP_OK);
        // A closed handle: code 4 with the family's text, in ListNext and ListClose.
        Call again = call(meta);
        EXPECT_NE(f.close(again, handle), SOAP_OK);
        EXPECT_EQ(again.faultCodes(), std::vector<int>{4});
        EXPECT_EQ(again.firstParams(), Names{f.listText});
        Call next = call(meta);
        std::vector<std::string> names;
        EXPECT_NE(f.next(next, handle, 10, names), SOAP_OK);
        EXPECT_EQ(next.faultCodes(), std::vector<int>{4});
        EXPECT_EQ(next.firstParams(), Names{f.listText});
        if (std::string(f.name) == "Profile")
            continue;
        // A profile list read as this family's list.
        Call wrong = call(meta);
        EXPECT_NE(f.next(wrong, profileList, 10, names), SOAP_OK);
        EXPECT_EQ(wrong.faultCodes(), std::vector<int>{25});
    }
    // Any family's close closes a list of any kind.
    Call close = call(meta);
    EXPECT_EQ(family("Connection").close(close, profileList), SOAP_OK);
    Call gone = call(meta);
    std::vector<std::string> names;
    EXPECT_NE(family("Profile").next(gone, profileList, 10, names), SOAP_OK);
    EXPECT_EQ(gone.faultCodes(), std::vector<int>{4});
}

TEST_P(DefinitionListsTest, AMetadataSessionHoldsAHundredListsAndOthersStillList)
{
    const uint64_t first = metaSessionStart();
    const uint64_t second = metaSessionStart();
    // Open lists hold no repository connection: far more of them than the
    // pool has connections stay open at once.
    std::vector<uint64_t> firstLists;
    for (int i = 0; i < 100; ++i)
        firstLists.push_back(open(families()[i % families().size()], first));
    ASSERT_EQ(std::count(firstLists.begin(), firstLists.end(), 0u), 0);

    // The session's list table is full; the other session still lists.
    Call refused = call(first);
    uint64_t handle = 0;
    EXPECT_NE(family("Connection").open(refused, handle), SOAP_OK);
    ASSERT_EQ(refused.faultCodes(), std::vector<int>{23});
    const Names params = refused.firstParams();
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[2], "HandleMgrNoMoreHandles");
    EXPECT_EQ(params[3], "No free meta session list handles: ");
    const uint64_t other = open(family("Profile"), second);
    ASSERT_NE(other, 0u);
    EXPECT_EQ(next(family("Profile"), second, other, 10), (Names{"$default", "$system-default"}));

    // One close frees one entry.
    Call close = call(first);
    ASSERT_EQ(family("Connection").close(close, firstLists[0]), SOAP_OK);
    firstLists[0] = open(family("Job"), first);
    EXPECT_EQ(next(family("Job"), first, firstLists[0], 10), Names{});

    // The end of a metadata session ends its lists, and a new session does
    // not know the old handles.
    metaSessionStop(first);
    const uint64_t third = metaSessionStart();
    for (size_t i = 0; i < 6; ++i) {
        Call stale = call(third);
        std::vector<std::string> names;
        EXPECT_NE(family("Profile").next(stale, firstLists[i], 10, names), SOAP_OK);
        EXPECT_EQ(stale.faultCodes(), std::vector<int>{4});
    }
}

INSTANTIATE_TEST_SUITE_P(Repository, DefinitionListsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace
