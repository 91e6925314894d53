#pragma once
// A fresh repository of either kind behind the process-wide pool, a data
// directory in a temporary folder, and the definitions of job "daily run":
// connections "src" and "targ", profiles "jp" (the job's) and "pp"; groups G1
// (pairs p1, p2 excluded, p3), G2 (only the excluded x1) and G3 (q1), in that
// order. RUN_KEY stands at 41, so the first prepared run is 42.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "platform/kit/RWDateTime.h"
#include "support/TestDatabases.h"

// Parameter: "sqlite" or "mariadb".
class PlanCases : public ::testing::TestWithParam<std::string> {
protected:
    // Skips (or fails under the test command) when MariaDB is missing; fails
    // when the repository cannot be made.
    void SetUp() override;
    void TearDown() override;

    // Whether a log line written since the mark holds the text.
    static bool logHas(size_t mark, const std::string& text);
    // Runs a fixed set-up statement.
    bool exec(const std::string& sql);
    DBConnection connection() const;
    std::string data() const { return dir_.path() + "/data"; }
    const TempDir& dir() const { return dir_; }

    // Creates a compare pair in a group through the persistence classes: one
    // key column with a chosen format, the given profile (empty: none).
    int32_t addPair(const std::string& group, const std::string& name, bool included, const std::string& profile = "",
                    bool deltaEnabled = false);
    // Creates a group on "src" and "targ", and a job of groups on them.
    void addGroup(const std::string& name);
    void addJob(const std::string& name, const std::vector<std::string>& groups, const std::string& profile = "jp");
    // A finished compare-pair run of a pair of "daily run" through the run
    // records; deltaRows adds that many delta-partition rows of it.
    void addPreviousRun(const std::string& pair, uint32_t runId, int hour, uint64_t rowsOOS, int deltaRows = 0,
                        uint64_t errors = 0, bool cancelled = false);

    int32_t jobId_ = 0;
    std::map<std::string, int32_t> groupIds_;
    std::map<std::string, int32_t> pairIds_;
    std::map<std::string, std::string> pairGroups_;

private:
    TempDir dir_;
    korvtest::MariaDbServer server_;
    std::string sqlitePath_, mariaDbName_;
    RWDBDatabase database_;
};
