// "dump stacks": which run the text names, and what the log says when that
// run is not registered, registered but not running, or running.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/service/admin/ListThreadsOfJob.h"

namespace {

// The process-wide run-job factory for one test, gone again however it ends.
struct FactoryForTest {
    FactoryForTest() : factory(RunJobFactory::instance(HouseKeeper(240), 100, 480, 3600)) { }
    ~FactoryForTest() { RunJobFactory::destroyInstance(); }
    RunJobFactory* factory;
};

TEST(ListThreadsOfJob, LooksTheJobRunUpInTheRegistry)
{
    FactoryForTest registry;
    RunJobFactory* factory = registry.factory;
    RunJob registered("registered");
    ASSERT_TRUE(factory->addRunningJob(RunID(12, 0, 0), 3, registered));
    RunJob running("running");
    running.setRunning();
    ASSERT_TRUE(factory->addRunningJob(RunID(14, 0, 0), 4, running));

    struct Case {
        const char* text;
        const char* line; // nullptr: nothing is logged
    } cases[] = {
        {"(12, 0, 3)", nullptr},
        {"not a run id", nullptr},
        {"(13, 1, 3)", "Job (runid=(13, 1, 3)) is not running."},
        {"(12, 1, 3)", "Job (runid=(12, 1, 3)) is not running."},
        {" ( 14 , 2 , 5 )", "Job (runid=(14, 2, 5)) does not have any active threads."},
    };
    for (const Case& c : cases) {
        LogCapture log;
        listThreadsOfJob(c.text);
        if (c.line)
            EXPECT_TRUE(log.contains(c.line)) << c.text << ": " << log.text();
        else
            EXPECT_EQ(log.count("Job ("), 0u) << c.text << ": " << log.text();
    }
}

} // namespace
