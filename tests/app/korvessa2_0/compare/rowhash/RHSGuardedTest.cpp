// The guarded state changes every row-hash stream shares, through a test
// variant whose operations answer what the test says and count their calls.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "LogCapture.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

// This variant counts its connect and start calls, returns connectResult from connect, and runs
// duringStart inside start so a test can change state mid-start. getAgent and getTableInfo throw,
// so any use of them fails the test.
class TestStreamImp : public RHSImp {
public:
    explicit TestStreamImp(const WorkItem& item) : RHSImp("RHS_Test", "worker", 0, item) { }
    // The destructor goes through guardedStop, so the variant's stop runs only when the state
    // allows it.
    ~TestStreamImp() override { guardedStop(); }

    RowBuffer nextRow() override { return RowBuffer(); }
    int connect() override
    {
        ++connects;
        return connectResult;
    }
    int start() override
    {
        ++starts;
        if (duringStart)
            duringStart(*this);
        return 0;
    }
    int stop() override
    {
        ++*stops;
        return 0;
    }
    int cancel() override
    {
        setState(stateCancelled);
        return 0;
    }
    RHSAgent& getAgent() override { throw std::logic_error("no agent"); }
    TableInfo& getTableInfo() override { throw std::logic_error("no table"); }

    int connectResult = 0;
    int connects = 0;
    int starts = 0;
    // This is a pointer so a test can point it at a counter of its own before the Stream goes out
    // of scope and still read the count after destruction.
    int* stops = nullptr;
    std::function<void(RHSImp&)> duringStart;
};

// Builds a stream on side 0 with run id (7, 1, 2) and wraps the variant in an RHS. The destructor
// deletes only rhs; imp stays available for inspection through the test.
struct Stream {
    explicit Stream(int connectResult = 0)
    {
        QVComparePair pair;
        pair.setName("pair");
        WorkItem item(pair);
        item.setRunId(RunID(7, 1, 2));
        imp = new TestStreamImp(item);
        imp->connectResult = connectResult;
        imp->stops = &stops;
        rhs = new RHS(imp);
    }
    ~Stream() { delete rhs; }

    TestStreamImp* imp;
    RHS* rhs;
    int stops = 0;
};

TEST(RHSGuarded, NameCarriesKindSideRunIdAndRole)
{
    LogCapture log;
    Stream s;
    EXPECT_EQ("RHS_Test(source, runid=(7, 1, 2))::worker", s.imp->getName());
    EXPECT_EQ("RHS_Test(source, runid=(7, 1, 2))::worker", s.imp->getRunState().getName());
}

// A second connect returns 3 while connected; once started, both connect and start return 4, and
// connect returns 4 while reading too. The variant's connect and start still ran only once, so the
// refusal happens before the variant is called.
TEST(RHSGuarded, SecondConnectIsRefusedByState)
{
    LogCapture log;
    Stream s;
    EXPECT_EQ(0, s.rhs->connect());
    EXPECT_EQ(RHSImp::stateConnected, s.imp->getState());
    EXPECT_EQ(3, s.rhs->connect());
    EXPECT_EQ(0, s.rhs->start());
    EXPECT_EQ(RHSImp::stateStarted, s.imp->getState());
    EXPECT_EQ(4, s.rhs->connect());
    EXPECT_EQ(4, s.rhs->start());
    s.imp->setState(RHSImp::stateReading);
    EXPECT_EQ(4, s.rhs->connect());
    EXPECT_EQ(1, s.imp->connects);
    EXPECT_EQ(1, s.imp->starts);
}

// After connect fails with 3, the stream is stopped. start returns that same 3, stop and cancel
// return 0 without reaching the variant, and the stream is never marked cancelled.
TEST(RHSGuarded, FailedConnectLeavesAStoppedStreamThatNothingRestarts)
{
    LogCapture log;
    int stops = 0;
    {
        Stream s(3);
        EXPECT_EQ(3, s.rhs->connect());
        EXPECT_EQ(RHSImp::stateStopped, s.imp->getState());
        EXPECT_EQ(3, s.rhs->start());
        EXPECT_EQ(0, s.rhs->stop());
        EXPECT_EQ(0, s.rhs->cancel());
        EXPECT_FALSE(s.rhs->isCancelled());
        EXPECT_EQ(0, s.imp->starts);
        EXPECT_EQ(0, s.stops);
        s.imp->stops = &stops;
    }
    EXPECT_EQ(0, stops); // destruction does not call the variant's stop
}

// A change to stateReading made while start is running must survive start's return and must not be
// replaced by stateStarted.
TEST(RHSGuarded, ThreadThatSetReadingDuringStartKeepsIt)
{
    LogCapture log;
    Stream s;
    s.imp->duringStart = [](RHSImp& imp) {
        EXPECT_EQ(0, imp.change(RHSImp::stateStarting | RHSImp::stateStarted, ~0u, RHSImp::stateReading));
    };
    ASSERT_EQ(0, s.rhs->connect());
    EXPECT_EQ(0, s.rhs->start());
    EXPECT_EQ(RHSImp::stateReading, s.imp->getState());
}

// stop from connected calls the variant's stop once. cancel from connected reaches the variant,
// which sets stateCancelled.
TEST(RHSGuarded, StopAndCancelFromTheStatesThatAllowThem)
{
    LogCapture log;
    int stops = 0;
    {
        Stream s;
        ASSERT_EQ(0, s.rhs->connect());
        EXPECT_EQ(0, s.rhs->stop());
        EXPECT_EQ(RHSImp::stateStopped, s.imp->getState());
        EXPECT_EQ(1, s.stops);
        s.imp->stops = &stops;
    }
    EXPECT_EQ(0, stops); // already stopped: the destructor's stop does nothing

    Stream c;
    ASSERT_EQ(0, c.rhs->connect());
    EXPECT_EQ(0, c.rhs->cancel());
    EXPECT_TRUE(c.rhs->isCancelled());
    EXPECT_EQ(RHSImp::stateCancelled, c.imp->getState());
}

// A later setError replaces the text, and the error flag stays set.
TEST(RHSGuarded, ErrorStaysSetWithTheLastText)
{
    LogCapture log;
    Stream s;
    EXPECT_FALSE(s.rhs->hasError());
    s.imp->setError("first");
    s.imp->setError("second");
    EXPECT_TRUE(s.rhs->hasError());
    EXPECT_EQ("second", s.rhs->getErrorText());
}

} // namespace
