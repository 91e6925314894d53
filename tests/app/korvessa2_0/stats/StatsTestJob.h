/*
 * Builds a job of groupCount groups with pairsPerGroup compare pairs each, registers it with
 * StatsMgr, and replays a run's steps on it. The constructor fills entry with one group entry per
 * group and puts the pairs in each group entry. It also keeps the group and pair handles in groups
 * and pairs, which group() and pair() index from 1. publish() hands entry and guard to addJob;
 * tests end the run by replacing guard with an empty StatsMgrUnkeepGuard or by destroying the job.
 * runAll() starts and ends every pair in group and pair order.
 */
#pragma once
// A job of G groups with P compare pairs each, with running statistics set up
// and registered the way run execution publishes a run, and the steps a run
// takes on them.

#include <string>
#include <vector>

#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningGroupStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningJobStatsHandle.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"

struct StatsTestJob {
    StatsTestJob(uint32_t runId, int groupCount, int pairsPerGroup)
        : job(runId, "job " + std::to_string(runId)), entry(job)
    {
        job.setState(1);
        // Job totals count every pair of every group, so 2 groups of 3 pairs give total and
        // pending of 6.
        job.stats()->total = groupCount * pairsPerGroup;
        job.stats()->pending = groupCount * pairsPerGroup;
        for (int g = 1; g <= groupCount; ++g) {
            RunningGroupStatsHandle group(runId, g, "group " + std::to_string(g));
            group.setState(1);
            group.stats()->total = pairsPerGroup;
            group.stats()->pending = pairsPerGroup;
            // The group entry is built after the group's totals are set, and it receives each of
            // the group's pairs before it is added to entry.
            StatsMgrGroupStats groupEntry(group);
            // This opens the pair row for group g, so pairs[g - 1] lines up with groups[g - 1].
            pairs.emplace_back();
            for (int p = 1; p <= pairsPerGroup; ++p) {
                RunningComparePairStatsHandle pair(runId, g, p, "pair " + std::to_string(p));
                pair.setState(1);
                groupEntry.addPair(pair);
                pairs.back().push_back(pair);
            }
            groups.push_back(group);
            entry.addGroup(groupEntry);
        }
    }

    void publish() { StatsMgr::getInstance()->addJob(entry, guard); }

    // Groups and pairs count from 1, as run ids do.
    RunningGroupStatsHandle& group(int g) { return groups[g - 1]; }
    RunningComparePairStatsHandle& pair(int g, int p) { return pairs[g - 1][p - 1]; }

    // The job and the group are each told a pair started before the pair itself starts its phase.
    void startPair(int g, int p)
    {
        job.comparePairStarted();
        group(g).comparePairStarted();
        pair(g, p).startPhase(2);
    }
    void endPair(int g, int p)
    {
        RunningComparePairStatsHandle& item = pair(g, p);
        // Only when done() returns true are the pair's errors, rowsOOS and cancelled counters
        // passed up to the job and its group.
        if (item.done(0, false, 2)) {
            const ComparePairStatsCounters& s = *item.stats();
            job.comparePairDone(s.errors, s.rowsOOS, s.cancelled);
            group(g).comparePairDone(s.errors, s.rowsOOS, s.cancelled);
        }
    }
    void runAll()
    {
        for (size_t g = 1; g <= groups.size(); ++g) {
            for (size_t p = 1; p <= pairs[g - 1].size(); ++p) {
                startPair(g, p);
                endPair(g, p);
            }
        }
    }

    RunningJobStatsHandle job;
    std::vector<RunningGroupStatsHandle> groups;
    std::vector<std::vector<RunningComparePairStatsHandle>> pairs;
    // entry is constructed from job in the initializer list, so it must stay declared after job.
    StatsMgrJobStats entry;
    StatsMgrUnkeepGuard guard;
};
