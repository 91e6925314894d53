#include "app/korvessa2_0/core/handles/HandleMgr.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "LogCapture.h"
#include "TestObj.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"

namespace {

constexpr int64_t kT = 1700000000;

std::string hex16(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

class HandleMgrTest : public ::testing::Test {
protected:
    HandleMgrTest() { clock.now = kT; }

    // Inserts a new TestObj and returns its handle.
    uint64_t add(HandleMgr& table, int id) { return table.insert(new TestObj(id, &deletions, &dumps)); }

    ManualClock clock;
    std::atomic<int> deletions{0};
    std::vector<int> dumps;
};

TEST_F(HandleMgrTest, FillsFromTheTopSlotDownAndThrowsWhenFull)
{
    LogCapture log;
    HandleMgr table(100, "Test", clock.clock());
    const uint64_t first = add(table, 1);
    const uint64_t second = add(table, 2);
    EXPECT_EQ(handleSlot(first), 99u);
    EXPECT_EQ(table.lookup(first)->getKey(), static_cast<int32_t>(kT));
    EXPECT_EQ(handleSlot(second), 98u);
    for (int i = 3; i <= 100; ++i)
        add(table, i);

    std::unique_ptr<TestObj> extra(new TestObj(101, &deletions));
    try {
        table.insert(extra.get());
        FAIL() << "a full table took an object";
    } catch (const HandleMgrNoMoreHandles& e) {
        EXPECT_STREQ(e.getName(), "HandleMgrNoMoreHandles");
        EXPECT_STREQ(e.getMessage(), "No free Test handles: ");
    }
    EXPECT_EQ(deletions.load(), 0); // the caller still owns the object
    EXPECT_TRUE(log.contains("HandleMgrImp::insert(0x")) << log.text();
    EXPECT_TRUE(log.contains(") no free handles"));
    EXPECT_EQ(table.size(), 100);
    EXPECT_EQ(table.lookup(first)->getHandle(), first);
}

TEST_F(HandleMgrTest, AFreedSlotIsTheNextOneTaken)
{
    HandleMgr table(100, "Test", clock.clock());
    uint64_t handles[3];
    for (int i = 0; i < 3; ++i)
        handles[i] = add(table, i);
    ASSERT_EQ(handleSlot(handles[2]), 97u);
    table.remove(handles[2]);
    EXPECT_EQ(deletions.load(), 1);
    clock.now += 5;
    const uint64_t again = add(table, 9);
    EXPECT_EQ(handleSlot(again), 97u);
    EXPECT_EQ(table.lookup(again)->getKey(), static_cast<int32_t>(kT + 5));
    EXPECT_EQ(handleSlot(add(table, 10)), 96u);
}

TEST_F(HandleMgrTest, LookupResolvesOnlyLiveHandlesWithTheirKey)
{
    HandleMgr table(10, "Test", clock.clock());
    const uint64_t live = add(table, 1);
    const uint64_t removed = add(table, 2);
    table.remove(removed);
    HandleObj* obj = table.lookup(live);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<TestObj*>(obj)->id(), 1);
    EXPECT_EQ(obj->getHandle(), live);
    EXPECT_EQ(obj->getKey(), static_cast<int32_t>(kT));

    const struct {
        const char* what;
        uint64_t handle;
    } cases[] = {
        {"all ones", kNoHandle},
        {"slot N", makeHandle(10, handleRandom(live))},
        {"slot far outside", makeHandle(0xFFFF, handleRandom(live))},
        {"low random bits flipped", live ^ (uint64_t{0xFFFF} << 16)},
        {"highest random bit flipped", live ^ (uint64_t{1} << 63)},
        {"removed handle", removed},
        {"free slot", makeHandle(0, handleRandom(live))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.lookup(c.handle), nullptr) << c.what;
}

TEST_F(HandleMgrTest, RemovingTwiceDeletesOnceAndLogsWhy)
{
    HandleMgr table(10, "Test", clock.clock());
    const uint64_t handle = add(table, 1);
    table.remove(handle);
    LogCapture log;
    table.remove(handle);
    EXPECT_EQ(deletions.load(), 1);
    const std::string h = hex16(handle);
    EXPECT_TRUE(log.contains("HandleMgrImp::remove(" + h +
                             "). Not removed because handle object is NULL, handle object = 0x0000000000000000"))
        << log.text();
}

TEST_F(HandleMgrTest, RemovingWithWrongRandomBitsKeepsTheObjectAndLogsOneLine)
{
    HandleMgr table(10, "Test", clock.clock());
    const uint64_t handle = add(table, 1);
    const uint64_t wrong = makeHandle(handleSlot(handle), handleRandom(handle) ^ 1);
    LogCapture log;
    table.remove(wrong);
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_NE(table.lookup(handle), nullptr);
    const std::string h = hex16(wrong);
    EXPECT_TRUE(log.contains("HandleMgrImp::remove(" + h + "). Not removed because handles don't match")) << log.text();

    // A slot outside the table counts as empty.
    table.remove(makeHandle(50, handleRandom(handle)));
    EXPECT_TRUE(log.contains("Not removed because handle object is NULL"));
}

TEST_F(HandleMgrTest, ASlotRetakenInTheSameSecondGetsANewHandle)
{
    HandleMgr table(10, "Test", clock.clock());
    const uint64_t old = add(table, 1);
    table.remove(old);
    const uint64_t fresh = add(table, 2);
    EXPECT_EQ(handleSlot(fresh), handleSlot(old));
    EXPECT_NE(fresh, old);
    EXPECT_EQ(table.lookup(old), nullptr);
    ASSERT_NE(table.lookup(fresh), nullptr);
    EXPECT_EQ(static_cast<TestObj*>(table.lookup(fresh))->id(), 2);
    table.remove(old); // a stale handle cannot delete the new object
    EXPECT_NE(table.lookup(fresh), nullptr);
}

TEST_F(HandleMgrTest, KeysIncreaseStrictlyAndFollowTheClockWhenItIsAhead)
{
    HandleMgr table(10, "Test", clock.clock());
    auto keyOf = [](HandleMgr& t, uint64_t handle) { return t.lookup(handle)->getKey(); };
    EXPECT_EQ(keyOf(table, add(table, 1)), static_cast<int32_t>(kT));
    EXPECT_EQ(keyOf(table, add(table, 2)), static_cast<int32_t>(kT + 1));
    EXPECT_EQ(keyOf(table, add(table, 3)), static_cast<int32_t>(kT + 2));
    clock.now = kT - 100; // the clock goes back
    EXPECT_EQ(keyOf(table, add(table, 4)), static_cast<int32_t>(kT + 3));
    clock.now = kT + 50;
    EXPECT_EQ(keyOf(table, add(table, 5)), static_cast<int32_t>(kT + 50));
    // Keys are per table.
    HandleMgr other(10, "Other", clock.clock());
    EXPECT_EQ(keyOf(other, other.insert(new TestObj(6))), static_cast<int32_t>(kT + 50));
}

TEST_F(HandleMgrTest, InsertStampsTheObject)
{
    HandleMgr table(10, "Test", clock.clock());
    TestObj* obj = new TestObj(1);
    EXPECT_EQ(obj->getKey(), 0);
    EXPECT_EQ(obj->getHandle(), kNoHandle);
    clock.now = kT + 7;
    const uint64_t handle = table.insert(obj);
    EXPECT_EQ(obj->getHandle(), handle);
    EXPECT_EQ(obj->getKey(), static_cast<int32_t>(kT + 7));
    EXPECT_EQ(obj->getLastAccessTime(), kT + 7);
}

TEST_F(HandleMgrTest, NullObjectGetsNoHandleAndTakesNoSlot)
{
    LogCapture log;
    HandleMgr table(10, "Test", clock.clock());
    EXPECT_EQ(table.insert(nullptr), kNoHandle);
    EXPECT_TRUE(log.contains("HandleMgrImp::insert(0x0000000000000000) NULL object")) << log.text();
    EXPECT_EQ(handleSlot(add(table, 1)), 9u);
}

TEST_F(HandleMgrTest, SizeIsTheSlotCountAndAnEmptyTableRefusesEveryInsert)
{
    const struct {
        int32_t size;
        int32_t slots;
    } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        HandleMgr table(c.size, "Sized", clock.clock());
        EXPECT_EQ(table.size(), c.slots);
        for (int i = 0; i < c.slots; ++i)
            add(table, i);
        EXPECT_EQ(table.size(), c.slots);
        TestObj spare(0);
        EXPECT_THROW(table.insert(&spare), HandleMgrNoMoreHandles) << c.size;
    }
}

TEST_F(HandleMgrTest, TheLastCopyDeletesTheObjectsAndDumpAllGoesInSlotOrder)
{
    {
        HandleMgr table(5, "Test", clock.clock());
        for (int id = 1; id <= 3; ++id)
            add(table, id); // slots 4, 3, 2
        table.dumpAll();
        EXPECT_EQ(dumps, (std::vector<int>{3, 2, 1}));
        {
            HandleMgr copy(table);
            EXPECT_EQ(copy.size(), 5);
        }
        EXPECT_EQ(deletions.load(), 0);
    }
    EXPECT_EQ(deletions.load(), 3);
}

} // namespace

TEST_F(HandleMgrTest, HandlesCarryFortyEightRandomBitsAndNoClock)
{
    HandleMgr table(1001, "Test", clock.clock());
    std::set<uint64_t> randoms;
    uint64_t ored = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t handle = add(table, i);
        EXPECT_NE(handle, kNoHandle);
        randoms.insert(handleRandom(handle));
        ored |= handleRandom(handle);
    }
    // A thousand draws of 48 bits: a repeat or a bit never set would be a
    // broken source, not chance (odds below 2^-28 and 2^-990).
    EXPECT_EQ(randoms.size(), 1000u);
    EXPECT_EQ(ored, (uint64_t{1} << kHandleRandomBits) - 1);
    // Nothing in the value follows the clock any more.
    clock.now = kT + 1;
    const uint64_t later = add(table, 1001);
    EXPECT_NE(handleRandom(later) >> 16, static_cast<uint64_t>(kT + 1) & 0xFFFFFFFFu);
}

TEST_F(HandleMgrTest, TablesLargerThanSixteenBitsOfSlotsAreRefused)
{
    EXPECT_THROW(HandleMgr(kMaxHandleTableSize + 1, "Test", clock.clock()), KorvessaException);
    HandleMgr largest(kMaxHandleTableSize, "Test", clock.clock());
    EXPECT_EQ(largest.size(), kMaxHandleTableSize);
}
