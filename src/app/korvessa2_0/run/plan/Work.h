#pragma once
// The plan of one job run: made with its run job and living as long as it.
// Filled step by step on the serving threads of the calls that drive the run
// job: prepare (the run id, the job with its groups and compare pairs, and
// each pair's latest previous run), optionally selectComparePairs (narrowing
// the candidates, resolving delta base runs and partitions), createRunFiles
// (numbered work items, job and group records, session parameters, output
// directories and the job and group reports), then the run's statistics and
// history. Copies share one body.
//
// The plan has no lock: the calls that change it come one after another, and
// once the run thread starts it is only read. Work items and compare-pair
// records share the handles of the job and group records, so nothing they
// refer to moves while groups are added.
//
//   Work work(runJobOptions);            // the run job's own options field
//   work.prepare("daily run");
//   work.selectComparePairs(pairs, Work::qvRunFlagRunPairs, overrides, QVProfile(), false);
//   if (work.createRunFiles() == 0)
//       ... dispatch work.getWorkItems() ...
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/GroupInfo.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/plan/PartitionInfo.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/plan/RunPair.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/settings/SessionParams.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "app/korvessa2_0/stats/manager/StatsMgrUnkeepGuard.h"
#include "platform/kit/RWHandleBase.h"

class WorkImp;

class Work : public RWHandleBase {
public:
    // One candidate of the run: an included compare pair of the job and the
    // record of its latest previous run.
    using Candidate = std::pair<QVComparePair, QVComparePairRuns>;
    using Candidates = std::list<Candidate>;
    using RunPairs = std::set<RunPair>;
    using PartitionOverrides = std::map<RunPair, PartitionInfo>;

    // Run flags of selectComparePairs (the service's RunFlags), ORed together.
    enum RunFlags : int32_t {
        qvRunFlagFailed = 1,
        qvRunFlagCancelled = 2,
        qvRunFlagNoOOS = 4,
        qvRunFlagWithOOS = 8,
        qvRunFlagAll = 15,
        qvRunFlagRunPairs = 16,
    };

    // An empty plan over the run job's options, which must outlive it.
    explicit Work(RunOptions& runOptions);
    ~Work() override;

    // Draws the run id and reads the named job; see WorkImp::prepare.
    void prepare(const std::string& jobName);
    // 0 done, 1 a partition override names no partition of its side, 2 the
    // base run of a delta comparison is unusable (getPlanError says why).
    int selectComparePairs(const RunPairs& runPairs, int32_t runFlags, const PartitionOverrides& overrides,
                           const QVProfile& overrideProfile, bool deltaProcessingEnabled);
    // 0 done, 1 a group directory cannot be made, 2 a report cannot be opened
    // (getFileError names the directory or report), 3 nothing to run.
    int createRunFiles();
    // The run's statistics published to the statistics manager; the run's
    // history written to the repository (true when committed).
    bool publishStats();
    bool saveRunHistory();
    // The run's trace in the repository while it is under way (see
    // stats/history/RunsUnderWay.h): written when the run starts, deleted
    // when it ends. Each logs and answers false when the repository refused,
    // and answers false without a line of its own when it lacks the table.
    bool markUnderWay();
    bool clearUnderWay();

    RunID getRunId() const;
    QVJob& getJob() const;
    std::vector<WorkItem>& getWorkItems() const;
    Candidates& getCandidates() const;
    JobInfo& getJobInfo() const;
    std::vector<GroupInfo>& getGroupInfos() const;
    SessionParams& getSessionParams() const;
    RunOptions& getRunOptions() const;
    QVProfile& getProfile() const;
    QVProfile& getOverrideProfile() const;
    QVConnection& getSrcConnection() const;
    QVConnection& getTargConnection() const;
    StatsMgrUnkeepGuard& getStatsGuard() const;
    bool isDeltaProcessingEnabled() const;
    // The file or directory of the last run-file failure; empty otherwise.
    std::string getFileError() const;
    // The message of the last selection failure; empty otherwise.
    std::string getPlanError() const;

    WorkImp& imp() const;
};
