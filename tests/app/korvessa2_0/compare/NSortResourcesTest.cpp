// A work item's request for sort memory: statuses, messages, and the waiting
// count and retry fields it keeps from one attempt to the next.
#include <gtest/gtest.h>

#include <string>

#include "NSortFixture.h"
#include "app/korvessa2_0/compare/NSortResources.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"

namespace {

// Like the reserve tests' item, with run id (12, 1, 1) added.
WorkItem itemWith(const SortSettings& settings)
{
    WorkItem item{QVComparePair()};
    item.setSessionParams(sortParams(settings));
    item.setRunId(RunID(12, 1, 1));
    return item;
}

class NSortResourcesTest : public NSortFixture {
protected:
    void SetUp() override
    {
        NSortFixture::SetUp();
        // The factory singleton holds the count of sort waiters; TearDown deletes it before the
        // fixture's singletons.
        factory_ = RunJobFactory::instance(HouseKeeper(240), 10, 480, 3600);
    }
    void TearDown() override
    {
        delete RunJobFactory::getInstance();
        NSortFixture::TearDown();
    }
    // One attempt of the run: a new request, acquired, then dropped.
    int attempt(const WorkItem& item, std::string* message = nullptr)
    {
        NSortResources request(item);
        request.acquire();
        if (message)
            *message = request.getMessage();
        // The request dies on return and gives back any grant, so no memory carries over from one
        // attempt to the next, while the item keeps its retry state.
        return request.getStatus();
    }

    RunJobFactory* factory_ = nullptr;
};

// Two sides of 100 MB need 200 MB with only 150 available, so every attempt is short. Status 1
// means wait: the first wait adds one sort waiter and each retry counts up. After retryLimit 2,
// the fourth attempt fails with 3, drops the waiter and stops retrying.
TEST_F(NSortResourcesTest, MemoryThatStaysShortIsTriedLimitPlusTwoTimes)
{
    SortSettings settings;
    settings.memory = 100;
    settings.retryLimit = 2;
    WorkItem item = itemWith(settings);
    library_->setAvailableMemory(150 * MB);
    struct Step {
        int status;
        int waiters;
        bool retrying;
        int retryCount;
    } steps[] = {{1, 1, true, 0}, {1, 1, true, 1}, {1, 1, true, 2}, {3, 0, false, 2}};
    std::string message;
    for (const Step& s : steps) {
        EXPECT_EQ(s.status, attempt(item, &message));
        EXPECT_EQ(s.waiters, factory_->getSortWaiters());
        EXPECT_EQ(s.retrying, item.isRetrying());
        EXPECT_EQ(s.retryCount, item.getRetryCount());
    }
    EXPECT_NE(0, item.getRetryStart());
    EXPECT_EQ("NSort virtual memory reservation failed  after retries.Attempting to reserve 200 Mbytes.", message);
    // No attempt took any memory.
    EXPECT_EQ(150u, library_->getAvailableMemory());
}

TEST_F(NSortResourcesTest, AGrantAfterTwoWaitsEndsTheWaitOnce)
{
    SortSettings settings;
    settings.memory = 100;
    settings.retryLimit = 5;
    WorkItem item = itemWith(settings);
    library_->setAvailableMemory(150 * MB);
    EXPECT_EQ(1, attempt(item));
    EXPECT_EQ(1, attempt(item));
    // Now 200 MB covers both sides, so the third attempt is granted.
    library_->setAvailableMemory(200 * MB);
    {
        NSortResources request(item);
        request.acquire();
        EXPECT_EQ(0, request.getStatus());
        EXPECT_NE(nullptr, request.getReservation().getDefinition(1));
        EXPECT_FALSE(item.isRetrying());
        // The grant ends the wait: retrying is cleared and the one waiter counted is removed.
        EXPECT_EQ(0, factory_->getSortWaiters());
        EXPECT_EQ(0u, library_->getAvailableMemory());
    } // the request gives its reservation back
    EXPECT_EQ(200u, library_->getAvailableMemory());
}

TEST_F(NSortResourcesTest, RefusalsCarryTheirMessages)
{
    struct Case {
        const char* name;
        std::string comparisonLimit;
        uint64_t available;
        const char* message;
    } cases[] = {
        {"above the per-run limit", std::to_string(150 * MB - 1), 1000 * MB,
         "NSort virtual memory reservation failed.Attempting to reserve 150 Mbytes.\n\tAdditional information:\n\t"
         "Combined NSORT memory cannot be greater than server.max_comparison_nsort_memory"},
        {"short of memory without retries", "0", 100 * MB,
         "NSort virtual memory reservation failed.Attempting to reserve 150 Mbytes.\n\tAdditional information:\n\t"
         "Combined NSORT memory cannot be greater than available memory"},
    };
    // Without retries a refusal fails at once with 3 and adds no waiter. The message names 150 MB
    // and adds the reservation's error text after a tab.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(config_->setValue("server.max_comparison_nsort_memory " + c.comparisonLimit));
        library_->setAvailableMemory(c.available);
        std::string message;
        WorkItem item = itemWith({});
        EXPECT_EQ(3, attempt(item, &message));
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(0, factory_->getSortWaiters());
    }
}

TEST_F(NSortResourcesTest, ARunThatDoesNotSortOnTheServerNeedsNothing)
{
    SortSettings settings;
    settings.sortUsing = "database";
    // Status 4: no server sort is needed, so no memory or slot is taken.
    EXPECT_EQ(4, attempt(itemWith(settings)));
    EXPECT_EQ(1000u, library_->getAvailableMemory());
    EXPECT_EQ(3u, library_->freeSlotCount());
}

class NSortResourcesOneSlotTest : public NSortResourcesTest {
protected:
    void SetUp() override
    {
        // The fixture's SetUp is not called, so the pool is built with one slot.
        setUpWith(BIGSORT_LIBRARY_PATH, 1);
        factory_ = RunJobFactory::instance(HouseKeeper(240), 10, 480, 3600);
    }
};

TEST_F(NSortResourcesOneSlotTest, TooFewSlotsWithoutRetriesFailWithoutAdditionalInformation)
{
    std::string message;
    EXPECT_EQ(3, attempt(itemWith({}), &message));
    // A run needs two slots. The reservation sets no error text, so the message has no additional
    // information.
    EXPECT_EQ("NSort virtual memory reservation failed.Attempting to reserve 150 Mbytes.", message);
}

class NSortResourcesNotLoadedTest : public NSortResourcesTest {
protected:
    void SetUp() override
    {
        setUpWith("/nonexistent/libbigsort.so", 3);
        factory_ = RunJobFactory::instance(HouseKeeper(240), 10, 480, 3600);
    }
};

TEST_F(NSortResourcesNotLoadedTest, ARequestWithoutTheLibraryIsRefused)
{
    EXPECT_FALSE(library_->isLoaded());
    EXPECT_EQ(0u, library_->getErrorText().find("Could not load bigsort ("));
    std::string message;
    EXPECT_EQ(3, attempt(itemWith({}), &message));
    // With no library, the message says the libraries were not loaded instead of giving a
    // reservation error.
    EXPECT_EQ("NSort virtual memory reservation failed. The NSORT libraries were not loaded.", message);
}

TEST_F(NSortResourcesNotLoadedTest, AWaitingRequestThatIsRefusedStopsWaiting)
{
    // The pair waited for memory before: it counts among the sort waiters.
    WorkItem item = itemWith({});
    item.setRetrying(true);
    factory_->addSortWaiter();
    // The refusal clears retrying and removes the waiter added by the earlier wait.
    EXPECT_EQ(3, attempt(item));
    EXPECT_FALSE(item.isRetrying());
    EXPECT_EQ(0, factory_->getSortWaiters()) << "a refused pair must not hold back new runs";
}

} // namespace
