#pragma once
// Body of a Work: the plan's fields and its steps (see Work).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/run/plan/Work.h"
#include "platform/kit/RWBodyBase.h"

class WorkImp : public RWBodyBase {
public:
    explicit WorkImp(RunOptions& runOptions);
    ~WorkImp() override;

    // Takes a pooled repository connection; draws the run id in a transaction
    // of its own (throws RepositoryFailure when the repository refused it,
    // else KorvessaException when none can be drawn, creating nothing), then in a second
    // transaction loads the job by name with its profile, connections, groups
    // and included compare pairs, and records each pair's latest previous run
    // and delta base. Only after that transaction ended and the connection
    // went back to the pool are the pairs' formats fixed, which may ask the
    // managers for their datatype lists. An unknown job name gives a plan
    // without candidates. Repository exceptions pass to the caller with the
    // transactions rolled back.
    void prepare(const std::string& jobName);
    int selectComparePairs(const Work::RunPairs& runPairs, int32_t runFlags, const Work::PartitionOverrides& overrides,
                           const QVProfile& overrideProfile, bool deltaProcessingEnabled);
    // The base run of one candidate's delta comparison; false with the plan
    // error set when it is unusable.
    bool resolveDeltaRunId(Work::Candidate& candidate, const DBConnection& connection, bool deltaProcessingEnabled);
    // Reduces each side of the pair to at most one partition; false with the
    // plan error set when an override names no partition of its side (the
    // pair is then unchanged).
    bool resolvePartitions(QVComparePair& pair, const Work::PartitionOverrides& overrides);
    int createRunFiles();
    bool publishStats();
    bool saveRunHistory();
    bool markUnderWay();
    bool clearUnderWay();

    RunID runId_;
    std::vector<WorkItem> workItems_;
    Work::Candidates candidates_;
    QVJob job_;
    QVProfile profile_;
    QVProfile overrideProfile_;
    QVConnection srcConnection_;
    QVConnection targConnection_;
    RunOptions& runOptions_;
    JobInfo jobInfo_;
    std::vector<GroupInfo> groupInfos_;
    StatsMgrUnkeepGuard statsGuard_;
    std::map<int32_t, SessionParams> sessionParamsByProfile_;
    SessionParams sessionParams_;
    std::string fileError_;
    bool deltaProcessingEnabled_ = false;
    std::string planError_;
    // After a saveRunHistory that answered false: the repository was held by
    // another user (trying again may succeed), and the failure in one line.
    bool historyBusy_ = false;
    std::string historyFailure_;

private:
    // The session parameters of a profile id, made on first use from the
    // profile with the run options applied.
    SessionParams sessionParamsFor(const QVProfile& profile);
};
