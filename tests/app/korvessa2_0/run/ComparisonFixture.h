#pragma once
// Whole comparisons of one compare pair against two korvagent managers on
// loopback, each serving its own generated SQLite database. Table T holds
// 10 000 rows (ID 1..10000 with text, integer, real and nullable columns);
// the target differs by 10 changed rows (ID 1000, 2000, ... 10000), 7 missing
// ones (1001..1007) and 5 extra ones (10001..10005). Further tables carry the
// same differences under other keys, or none.
//
// Work items are the plan's (WorkItem with its job and group records, run
// 42, group G1) with their statistics scheduled, and run on a kit thread as a
// runner runs them; a cancellation that leaves the operation is caught there.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "RunPlanFixture.h"
#include "app/korvessa2_0/engine/OOSRec.h"

// What one execution left behind.
struct Execution {
    bool cancellationLeft = false; // RWCancellation left the operation
    int state = -1; // the item's final run state (-1: never registered)
    int32_t errors = 0;
    uint64_t outOfSync = 0;
    uint64_t rowsCompared = 0;
};

class ComparisonFixture : public ::testing::Test, public RunPlanFixture {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Compare pair p1 over `table` on both sides: key columns `keys`
    // (Number format unless `textKeys`), NAME compared, QTY, PRICE and NOTE
    // hashed.
    static QVComparePair tablePair(const std::string& table, const std::vector<std::string>& keys = {"ID"},
                                   bool textKeys = false);
    // Work item (42, 1, 1) of the pair against the source and target managers
    // (or the managers at the ports given).
    WorkItem comparison(const QVComparePair& pair, const SessionParams& settings, uint16_t targetPort = 0,
                        uint16_t sourcePort = 0);

    // Runs operation ("doCompare", "doReviewOOS", "doGenerateOOSXML") of the
    // item on a kit thread; `during` runs on this thread meanwhile.
    static Execution execute(const WorkItem& item, const std::string& operation = "doCompare",
                             const std::function<void(RWRunnable&)>& during = {});

    // The records of an out-of-sync file by optype (index 1..3); all 0 for an
    // empty file, -1 in [0] when the file cannot be read.
    static std::vector<int> optypeCounts(const std::string& oosFile);
    // Waits until every agent the managers started has ended and the
    // process has no more threads than when the test began.
    void expectNothingLeft();

    static uint16_t sourcePort() { return source_->port(); }
    static uint16_t targetPort() { return target_->port(); }
    static uint16_t endingTargetPort() { return endingTarget_->port(); }
    static const std::string& databaseDir() { return dbDir_->path(); }
    static std::string targetDatabase() { return dbDir_->file("target.db"); }

    LogCapture log_;

private:
    static TempDir* dbDir_;
    static ManagerProcess* source_;
    static ManagerProcess* target_;
    static ManagerProcess* endingTarget_;
    size_t threadsAtStart_ = 0;
};

// Session parameters with a zero confirm delay and the given settings.
SessionParams comparisonSettings(std::initializer_list<std::pair<QVProfile::QVProfileAttribute, const char*>> values);
