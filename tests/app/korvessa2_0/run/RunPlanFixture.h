#pragma once
// A small run plan for tests of the running work item and the summary
// writers: job "daily_run" of run 42 with three compare pairs, its group "G1"
// with two of them, and work items (42, 1, p) whose job, group and
// compare-pair reports lie in a temporary folder. Job and group statistics
// are scheduled with their totals set.
#include <cstdint>
#include <functional>
#include <string>

#include "FileText.h"
#include "TempDir.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/GroupInfo.h"
#include "app/korvessa2_0/run/running/RunningWorkItem.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/settings/SessionParams.h"
#include "platform/kit/RWThreadFunction.h"

class RunPlanFixture {
public:
    static constexpr uint32_t kRunId = 42;

    RunPlanFixture() : job_(kRunId, "daily_run"), group_(kRunId, 1, "G1", job_)
    {
        job_.getReport().setFileName(dir_.file("daily_run.rpt"));
        job_.getReport().open();
        group_.getReport().setFileName(dir_.file("G1.rpt"));
        group_.getReport().open();
        group_.setGroupId(7);
        setCounts(job_.getStatsHandle(), 3, 3);
        setCounts(group_.getStatsHandle(), 2, 7);
    }
    ~RunPlanFixture()
    {
        job_.getReport().close();
        group_.getReport().close();
    }

    // A profile of the given (attribute, text) settings as session parameters.
    static SessionParams params(std::initializer_list<std::pair<QVProfile::QVProfileAttribute, const char*>> values)
    {
        QVProfile profile;
        for (const auto& value : values)
            profile.setValue(value.first, QVProfileValue(value.second, false));
        SessionParams result;
        result.setFromProfile(profile);
        return result;
    }

    // Work item (42, 1, number) of pair `pair` with its report and
    // out-of-sync file named in the temporary folder.
    WorkItem item(const QVComparePair& pair, uint16_t number, const SessionParams& params = SessionParams(),
                  const QVConnection& source = QVConnection(), const QVConnection& target = QVConnection())
    {
        WorkItem result(pair, source, target, params, options_, RunID(kRunId, 1, number), group_, job_);
        ComparePairInfo& info = result.getComparePairInfo();
        info.getReport().setFileName(dir_.file(pair.getName() + ".rpt"));
        info.setOosFileName(dir_.file(pair.getName() + ".oos"));
        info.getStatsHandle().setState(1);
        return result;
    }

    static QVComparePair pair(const std::string& name, int32_t id)
    {
        QVComparePair result;
        result.setName(name);
        result.setId(id);
        return result;
    }

    // Runs the body with a running item of `work` ("doCompare") on a kit
    // thread, as a runner runs a work item.
    static void run(const WorkItem& work, const std::function<void(RunningWorkItemImp&)>& body)
    {
        RWThreadFunction thread = RWThreadFunction::make([&] {
            RunningWorkItem running(work, "doCompare");
            body(running.imp());
        });
        thread.start();
        thread.join();
    }

    std::string jobText() const { return readFile(dir_.file("daily_run.rpt")); }
    std::string groupText() const { return readFile(dir_.file("G1.rpt")); }
    std::string pairText(const std::string& name) const { return readFile(dir_.file(name + ".rpt")); }

    TempDir dir_{"korv-run-plan"};
    RunOptions options_;
    JobInfo job_;
    GroupInfo group_;

private:
    template <class Handle> static void setCounts(Handle& stats, int32_t total, int32_t id)
    {
        stats.setState(1);
        stats.stats()->total = total;
        stats.stats()->pending = total;
        stats.stats()->id = id;
    }
};
