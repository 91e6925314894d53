// Sort memory and compare-function slots of runs: what is granted, what is
// refused, and that a refusal takes nothing.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "NSortFixture.h"
#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/compare/NSortSideSettings.h"

namespace {

// A work item of an empty pair carrying only the given sort settings.
WorkItem itemWith(const SortSettings& settings)
{
    WorkItem item{QVComparePair()};
    item.setSessionParams(sortParams(settings));
    return item;
}

// The library state a refusal must leave unchanged: available megabytes, reservations held and
// free compare-function slots.
struct Snapshot {
    uint32_t available;
    size_t reservations;
    size_t freeSlots;
    bool operator==(const Snapshot& o) const
    {
        return available == o.available && reservations == o.reservations && freeSlots == o.freeSlots;
    }
};

class NSortReserveTest : public NSortFixture {
protected:
    Snapshot snapshot() const
    {
        return {library_->getAvailableMemory(), library_->reservationCount(), library_->freeSlotCount()};
    }
};

// With a pool of three, the first run gets slots 2 and 1 for source and target, and 150 MB from
// 1000 leaves 850. The released slots return in an order that makes the next run take 1 for source
// and 2 for target.
TEST_F(NSortReserveTest, SlotsAreDeclaredAndTakenFromTheTopInSwappedRolesAfterARelease)
{
    ASSERT_TRUE(library_->isLoaded()) << library_->getErrorText();
    EXPECT_EQ(3u, library_->freeSlotCount());
    WorkItem item = itemWith({});
    {
        NSortMemory first(RunID(1, 1, 1));
        ASSERT_EQ(0, first.reserve(item)) << first.getErrorText();
        EXPECT_STREQ("KorvessaCompareFunction2", first.getSlot(0)->name);
        EXPECT_STREQ("KorvessaCompareFunction1", first.getSlot(1)->name);
        ASSERT_NE(nullptr, first.getDefinition(0));
        EXPECT_EQ(75, first.getDefinition(0)->memoryMegabytes);
        // The target definition points at the target slot, which ties each side's sort to its
        // compare function.
        EXPECT_EQ(first.getSlot(1), first.getDefinition(1)->compareSlot);
        EXPECT_EQ(150u, first.getReserved());
        EXPECT_EQ(850u, library_->getAvailableMemory());
    } // the last handle releases
    EXPECT_EQ(1000u, library_->getAvailableMemory());
    NSortMemory second(RunID(1, 1, 2));
    ASSERT_EQ(0, second.reserve(item));
    EXPECT_STREQ("KorvessaCompareFunction1", second.getSlot(0)->name);
    EXPECT_STREQ("KorvessaCompareFunction2", second.getSlot(1)->name);
    second.release();
    second.release(); // a second release finds nothing
    EXPECT_EQ(1000u, library_->getAvailableMemory());
    EXPECT_EQ(3u, library_->freeSlotCount());
}

TEST_F(NSortReserveTest, LimitsDecideAndEveryRefusalLeavesTheLibraryAsItWas)
{
    // Answer 0 grants, 1 means over the per-run limit and 2 means short of memory. Two sides of 75
    // MB need 150 MB: a limit one byte above that admits and one byte below refuses. 150 MB
    // available admits and 149 refuses. A library limit of 100 MB refuses with no error text.
    struct Case {
        const char* name;
        std::string comparisonLimit; // bytes, 0 for none
        uint64_t available;
        int32_t memoryPerSide;
        const char* memoryLimitMb; // library's own limit, or null
        int answer;
        const char* errorText;
    } cases[] = {
        {"per-run limit plus a byte admits", std::to_string(150 * MB + 1), 1000 * MB, 75, nullptr, 0, ""},
        {"per-run limit minus a byte refuses", std::to_string(150 * MB - 1), 1000 * MB, 75, nullptr, 1,
         "Combined NSORT memory cannot be greater than server.max_comparison_nsort_memory"},
        {"no per-run limit", "0", 1000 * MB, 400, nullptr, 0, ""},
        {"total equal to the available memory", "0", 150 * MB, 75, nullptr, 0, ""},
        {"one megabyte above the available memory", "0", 149 * MB, 75, nullptr, 2,
         "Combined NSORT memory cannot be greater than available memory"},
        {"the library runs short", "0", 1000 * MB, 75, "100", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(config_->setValue("server.max_comparison_nsort_memory " + c.comparisonLimit));
        library_->setAvailableMemory(c.available);
        // The library's own memory limit is read from the environment, so clearing it keeps one
        // case from affecting the next.
        if (c.memoryLimitMb)
            setenv("BIGSORT_MEMORY_LIMIT_MB", c.memoryLimitMb, 1);
        else
            unsetenv("BIGSORT_MEMORY_LIMIT_MB");
        SortSettings settings;
        settings.memory = c.memoryPerSide;
        Snapshot before = snapshot();
        NSortMemory memory(RunID(2, 1, 1));
        EXPECT_EQ(c.answer, memory.reserve(itemWith(settings)));
        EXPECT_EQ(c.errorText, memory.getErrorText());
        if (c.answer == 0) {
            // A grant takes both sides, for example 1000 - 2 × 75 = 850 MB left, with one
            // reservation held.
            EXPECT_EQ(before.available - 2 * c.memoryPerSide, library_->getAvailableMemory());
            EXPECT_EQ(1u, library_->reservationCount());
            memory.release();
        } else {
            // A refusal takes no memory, reservation or slot, and leaves the handle with no slot
            // or definition.
            EXPECT_TRUE(snapshot() == before);
            EXPECT_EQ(nullptr, memory.getSlot(0));
            EXPECT_EQ(nullptr, memory.getDefinition(0));
        }
        // After the granted case's release, the library is also back to its state from before the
        // case.
        EXPECT_TRUE(snapshot() == before);
    }
}

TEST_F(NSortReserveTest, ASingleFreeSlotIsNotEnoughAndNeedsNoErrorText)
{
    // The holder takes two of the three slots, leaving one.
    NSortMemory holder(RunID(3, 1, 1));
    ASSERT_EQ(0, holder.reserve(itemWith({})));
    ASSERT_EQ(1u, library_->freeSlotCount());
    Snapshot before = snapshot();
    NSortMemory memory(RunID(3, 1, 2));
    // Each run needs two slots, one per side, so a single free slot answers 2, the same as too
    // little memory, but sets no error text.
    EXPECT_EQ(2, memory.reserve(itemWith({})));
    EXPECT_EQ("", memory.getErrorText());
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(NSortReserveTest, LoweringTheAvailableMemoryKeepsWhatARunGivesBack)
{
    SortSettings settings;
    settings.memory = 100;
    NSortMemory memory(RunID(4, 1, 1));
    // Two sides of 100 MB take 200, leaving 800.
    ASSERT_EQ(0, memory.reserve(itemWith(settings)));
    library_->setAvailableMemory(50 * MB);
    EXPECT_EQ(50u, library_->getAvailableMemory());
    // The release adds the 200 MB it took back onto whatever is available now: 50 + 200 = 250.
    memory.release();
    EXPECT_EQ(250u, library_->getAvailableMemory());
}

TEST_F(NSortReserveTest, DefinitionsCarryTheSideDirectoriesAndTheNullOrdering)
{
    SortSettings settings;
    settings.sourceDirectories = "/s1;/s2";
    settings.targetDirectories = "/t1;";
    WorkItem item = itemWith(settings);
    // Nulls-high on the item shows up on the slot that the side's compare function uses.
    item.setNullsHigh(true);
    NSortMemory memory(RunID(5, 1, 1));
    ASSERT_EQ(0, memory.reserve(item));
    BigSortDefinition* source = memory.getDefinition(0);
    BigSortDefinition* target = memory.getDefinition(1);
    ASSERT_EQ(2, source->directoryCount);
    EXPECT_STREQ("/s2", source->directories[1]);
    ASSERT_EQ(1, target->directoryCount);
    EXPECT_STREQ("/t1", target->directories[0]);
    EXPECT_EQ(4, source->version);
    EXPECT_EQ(50000, source->records.capacity);
    EXPECT_EQ(1, memory.getSlot(0)->nullsHigh);
    // The side's sort frees its own definition: the release then finds none.
    library_->freeDefinition(0, memory, false);
    EXPECT_EQ(nullptr, memory.getDefinition(0));
}

// Each ';' separates: a trailing one adds no entry, but empty entries before or between separators
// stay. An empty setting gives none, and spaces are kept.
TEST(NSortSideSettingsTest, TempDirectoriesSplitAtEverySeparator)
{
    struct Case {
        std::string setting;
        std::vector<std::string> directories;
    } cases[] = {
        {"a;b", {"a", "b"}},      {"a;", {"a"}},     {"", {}},
        {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}}, {"/tmp/x y", {"/tmp/x y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.directories, splitTempDirectories(c.setting)) << c.setting;
}

class NSortManyDirectoriesTest : public NSortFixture { };

TEST_F(NSortManyDirectoriesTest, ADefinitionTakesTheFirstHundredDirectories)
{
    std::string setting;
    // Builds d0;d1;...;d100, which is 101 directories.
    for (int i = 0; i < 101; ++i)
        setting += (i ? ";" : "") + std::string("d") + std::to_string(i);
    SortSettings settings;
    settings.sourceDirectories = setting;
    NSortMemory memory(RunID(6, 1, 1));
    ASSERT_EQ(0, memory.reserve(itemWith(settings)));
    // Only the first 100 go into the definition, so d100 is dropped and d99 is last.
    ASSERT_EQ(100, memory.getDefinition(0)->directoryCount);
    EXPECT_STREQ("d99", memory.getDefinition(0)->directories[99]);
}

class NSortWithoutStatsTest : public NSortFixture {
protected:
    // SetUp loads nothing, so the test can start its log capture before calling setUpWith.
    void SetUp() override { }
};

TEST_F(NSortWithoutStatsTest, ALibraryMissingAnEntryPointIsNotLoadedAndDeclaresNothing)
{
    LogCapture log;
    setUpWith(BIGSORT_NOSTATS_LIBRARY_PATH, 3);
    EXPECT_FALSE(library_->isLoaded());
    EXPECT_EQ(0u, library_->freeSlotCount());
    EXPECT_EQ(0u, library_->getErrorText().find("Could not find BIGSORTSTATS function(")) << library_->getErrorText();
    EXPECT_TRUE(log.contains("Could not find BIGSORTSTATS function("));
    NSortMemory memory(RunID(7, 1, 1));
    // A reservation against the unloaded library answers 3.
    EXPECT_EQ(3, memory.reserve(itemWith({})));
}

} // namespace
