#pragma once
// The whole system on loopback: the built server on a new root (SQLite, or
// MariaDB when the test command provides one) with a client session, two
// korvagent managers over the sample SQLite files (scripts/sample-tables.py:
// T differs by 10 changed, 7 missing and 5 extra rows, U is the same on both
// sides), and definitions made through the service by the zeep script
// (scripts/sample-definitions.py). Every wait is bounded.
#include <memory>
#include <string>
#include <vector>

#include "DefinitionServiceFixture.h"

namespace e2etest {

using deftest::Call;

// Wire values (the generated records have constructors, not aggregates).
inline qv__RunId wireRunId(int run, int group, int pair)
{
    qv__RunId id;
    id.run_id = run;
    id.group_num = group;
    id.compare_pair_num = pair;
    return id;
}
template <class Array, class Item> Array wireArray(Item* items, int size)
{
    Array array;
    array.__ptr = items;
    array.__size = size;
    return array;
}

// A run id as the service answers it.
struct RunNumbers {
    int run = 0, group = 0, pair = 0;
};

// What a call answered: the status, the fault's codes and its first error's
// parameters.
struct Answer {
    int status = SOAP_OK;
    std::vector<int> codes;
    std::vector<std::string> params;
    bool statusElement = false; // the response's boolean status, where it has one
};

// Finished statistics of one item, copied out of the reply.
struct Finished {
    int type = -1, status = -1, id = 0;
    RunNumbers runId;
    std::string name, reportFile, oosxmlDirectory, oosxmlFile;
    int pairsTotal = -1, pairsWithOOS = -1, pairsWithNoOOS = -1, pairsWithErrors = -1, pairsCancelled = -1;
    long long rowsCompared = -1, rowsOOS = -1, rowsCorrect = -1, inserts = -1, deletes = -1, updates = -1;
    int deltaRunId = -1;
};

class RunServiceTest : public deftest::DefinitionServiceTest {
public:
    void SetUp() override;
    void TearDown() override;

protected:
    // The job and its groups as the definitions script takes them.
    virtual std::vector<std::string> layout() const { return {"J", "G1=p1:T,p2:U"}; }
    // Extra options of the definitions script (a profile).
    virtual std::vector<std::string> definitionOptions() const { return {}; }
    // Writes the source and target files (sourceDb_, targetDb_) before the
    // managers start: the sample tables unless a test has its own.
    virtual void makeTables();
    // The manager port a side's connection definition names (a test may put
    // a proxy in front of the manager).
    virtual int definitionPort(bool /*source*/, int managerPort) { return managerPort; }

    Call call() { return Call(url_, session_, meta_); }
    static Answer answerOf(int status, const Call& call);

    uint64_t prepare(const std::string& job, Answer* answer = nullptr);
    Answer runJob(uint64_t handle, RunNumbers* runId = nullptr);
    // Prepares and starts the whole job; fails the test when it does not start.
    RunNumbers startJob(const std::string& job);
    bool isRunning(int run);
    // Polls RunJobRunning until it answers false; false when the bound passed.
    bool waitForEnd(int run, int timeoutMs = 180000);
    Answer cancel(const RunNumbers& runId);
    std::vector<Finished> finishedById(const RunNumbers& runId, int depth, Answer* answer = nullptr);
    // The server's log file.
    std::string logText() const;

    std::string data_; // the folder of the sample files
    std::string sourceDb_, targetDb_;
    std::unique_ptr<ChildRun> sourceManager_, targetManager_;
    int sourcePort_ = 0, targetPort_ = 0;
    uint64_t meta_ = 0;
};

// The program of a manager on a free port; its port once it listens (0 when
// it did not start in time).
int startManager(std::unique_ptr<ChildRun>& run, const std::string& database, const std::string& logDir);

} // namespace e2etest
