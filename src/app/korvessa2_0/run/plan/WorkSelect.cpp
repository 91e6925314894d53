// Narrowing the plan: selected candidates, delta base runs, partitions.
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/run/plan/WorkImp.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"

namespace {

// Whether the previous run ended in one of the requested ways.
bool previousRunMatches(const QVComparePairRuns& previous, int32_t flags)
{
    // Any one requested outcome is enough: with Failed and NoOOS asked for, a previous run without
    // errors and with 0 OOS rows still matches through NoOOS.
    return ((flags & Work::qvRunFlagFailed) && previous.getNumErrors() != 0) ||
           ((flags & Work::qvRunFlagCancelled) && previous.isCancelled()) ||
           ((flags & Work::qvRunFlagNoOOS) && previous.getNumRowsOOS() == 0) ||
           ((flags & Work::qvRunFlagWithOOS) && previous.getNumRowsOOS() != 0);
}

// What one side of a pair is reduced to.
struct SideChoice {
    // None leaves the side unpartitioned.
    enum Kind { None, Sql, KeyRange } kind = None;
    QVWhereClause sql;
    QVEnscribePartition range;
};

// One side's lists and partition settings, for the steps that treat both
// sides alike.
struct Side {
    // References into the pair's own lists, so applySide rewrites the pair's lists in place.
    std::vector<QVWhereClause>& sql;
    std::vector<QVEnscribePartition>& ranges;
    // One-based; 0 or less means no stored partition.
    int32_t partitionId;
    const char* label;
};

// Steps 1 and 2 of one side: the override, else the stored partition id.
bool chooseSide(const Side& side, const Partition* override, SideChoice& choice, std::string& error)
{
    // Choices are tried in order: override name, override where clause, override key range, and
    // then the stored partition id.
    if (override != nullptr) {
        const std::string name = override->getName();
        if (!name.empty()) {
            // A name is looked up only in the SQL list when that list has entries, otherwise only
            // in the key ranges; a name found only in the other list is still reported as not
            // found.
            if (side.sql.empty()) {
                for (const QVEnscribePartition& range : side.ranges)
                    if (range.getName() == name) {
                        choice.kind = SideChoice::KeyRange;
                        choice.range = range;
                        return true;
                    }
            } else {
                for (const QVWhereClause& clause : side.sql)
                    if (clause.getName() == name) {
                        choice.kind = SideChoice::Sql;
                        choice.sql = clause;
                        return true;
                    }
            }
            error = std::string(side.label) + " partition '" + name + "' was not found.";
            return false;
        }
        // A bare predicate becomes an unnamed where clause.
        const std::string predicate = override->getWhereClause();
        if (!predicate.empty()) {
            choice.kind = SideChoice::Sql;
            choice.sql = QVWhereClause();
            choice.sql.setWhereClause(predicate);
            return true;
        }
        if (!override->getEnscribePartition().isEmpty()) {
            choice.kind = SideChoice::KeyRange;
            choice.range = override->getEnscribePartition();
            return true;
        }
    }
    // The stored id is one-based, so id 2 selects index 1; the SQL list is used when it has that
    // index, else the key-range list, and an id beyond both leaves None without an error.
    if (side.partitionId > 0) {
        const size_t index = static_cast<size_t>(side.partitionId - 1);
        if (!side.sql.empty() && index < side.sql.size()) {
            choice.kind = SideChoice::Sql;
            choice.sql = side.sql[index];
        } else if (!side.ranges.empty() && index < side.ranges.size()) {
            choice.kind = SideChoice::KeyRange;
            choice.range = side.ranges[index];
        }
    }
    // An override that sets nothing also ends up here, using the stored id.
    return true;
}

// Step 3 of one side: partitioned by the one chosen partition, or not at all.
// Answers the new partitioned flag; sets the side's partition id.
bool applySide(Side& side, const SideChoice& choice, int32_t& partitionId)
{
    // An empty clause or range counts as no choice; otherwise the side's list shrinks to the
    // chosen entry, which then becomes partition 1.
    if (choice.kind == SideChoice::Sql && !choice.sql.getWhereClause().empty()) {
        side.sql.assign(1, choice.sql);
        partitionId = 1;
        return true;
    }
    if (choice.kind == SideChoice::KeyRange && !choice.range.isEmpty()) {
        side.ranges.assign(1, choice.range);
        partitionId = 1;
        return true;
    }
    // Unpartitioned: the lists are left as they are and the id becomes 0.
    partitionId = 0;
    return false;
}

} // namespace

// Returns 0, 2 when a delta base cannot be resolved, or 1 when a partition cannot be resolved,
// with planError_ set; it stops at the first failing candidate.
int WorkImp::selectComparePairs(const Work::RunPairs& runPairs, int32_t runFlags,
                                const Work::PartitionOverrides& overrides, const QVProfile& overrideProfile,
                                bool deltaProcessingEnabled)
{
    deltaProcessingEnabled_ = deltaProcessingEnabled;

    // When pairs are named, only those are kept, and each takes its delta run id from the entry
    // that names it.
    if (runFlags & Work::qvRunFlagRunPairs) {
        for (auto c = candidates_.begin(); c != candidates_.end();) {
            QVComparePair& pair = c->first;
            auto named = runPairs.find(RunPair(pair.getGroupId(), pair.getId()));
            if (named == runPairs.end()) {
                c = candidates_.erase(c);
                continue;
            }
            pair.setDeltaRunId(named->getDeltaRunId());
            ++c;
        }
    }

    // An outcome mask of 0 keeps every candidate; the second member of a candidate is its previous
    // run record.
    const int32_t outcomeFlags = runFlags & Work::qvRunFlagAll;
    // One repository connection serves the delta lookups of all candidates.
    DBConnection repository(*Persistence::instance());
    for (auto c = candidates_.begin(); c != candidates_.end();) {
        if (outcomeFlags != 0 && !previousRunMatches(c->second, outcomeFlags)) {
            c = candidates_.erase(c);
            continue;
        }
        if (!resolveDeltaRunId(*c, repository, deltaProcessingEnabled))
            return 2;
        if (!resolvePartitions(c->first, overrides))
            return 1;
        ++c;
    }

    // Kept only with a nonzero id; createRunFiles then uses it only if it also has a name.
    if (overrideProfile.getId() != 0)
        overrideProfile_ = overrideProfile;
    return 0;
}

bool WorkImp::resolveDeltaRunId(Work::Candidate& candidate, const DBConnection& connection, bool deltaProcessingEnabled)
{
    QVComparePair& pair = candidate.first;
    // With delta processing off, every delta setting of the pair is cleared and the pair runs
    // without a base.
    if (!deltaProcessingEnabled) {
        pair.setDeltaRunId(0);
        pair.setDeltaStartTime(RWDateTime(RWDateTime::setNull));
        pair.getDeltaPartitions().clear();
        pair.setDeltaBaseProblem(std::string());
        return true;
    }
    const int32_t deltaRunId = pair.getDeltaRunId();
    if (deltaRunId == 0)
        return true;

    std::vector<QVComparePairDeltas>& deltas = pair.getDeltaPartitions();
    // This loads all delta partitions of the base run for this pair into the pair's own list; an
    // empty result means the base was not found.
    QVComparePairDeltas::loadAll(connection, static_cast<uint32_t>(deltaRunId), static_cast<uint32_t>(pair.getId()),
                                 deltas);
    // The start time is reset before the lookups, so a failure leaves it null.
    pair.setDeltaStartTime(RWDateTime(RWDateTime::setNull));
    if (deltas.empty()) {
        planError_ = "Delta Run ID (" + std::to_string(deltaRunId) + ") was not found.";
        return false;
    }

    // The first delta record gives the group and pair numbers of the base run: records with group
    // 2 and pair 5 look up run (id, 2, 5) together with this job's, group's and pair's ids.
    const uint32_t groupNum = deltas.front().getGroupNum();
    const uint32_t comparePairNum = deltas.front().getComparePairNum();
    QVComparePairRuns base(connection);
    base.setRunId(static_cast<uint32_t>(deltaRunId));
    base.setGroupNum(groupNum);
    base.setComparePairNum(comparePairNum);
    base.setJobId(static_cast<uint32_t>(job_.getId()));
    base.setGroupId(static_cast<uint32_t>(pair.getGroupId()));
    base.setComparePairId(static_cast<uint32_t>(pair.getId()));
    if (base.load(QVComparePairRuns::ExactRun) != 0) {
        planError_ = "Run ID " + RunID(static_cast<uint32_t>(deltaRunId), groupNum, comparePairNum).asString() +
                     " was missing information.";
        return false;
    }
    pair.setDeltaStartTime(base.getStartDate());
    // A named base stays the run's base even when it was not in sync; its
    // change ids then let nothing stay out.
    pair.setDeltaBaseProblem(base.deltaBaseProblem());
    return true;
}

bool WorkImp::resolvePartitions(QVComparePair& pair, const Work::PartitionOverrides& overrides)
{
    const Partition* srcOverride = nullptr;
    const Partition* targOverride = nullptr;
    if (!overrides.empty()) {
        auto entry = overrides.find(RunPair(pair.getGroupId(), pair.getId()));
        if (entry != overrides.end()) {
            srcOverride = &entry->second.getSrcPartition();
            targOverride = &entry->second.getTargPartition();
        }
    }
    Side source{pair.getSrcWhereClauses(), pair.getSrcEnscribePartitions(), pair.getSrcPartitionId(), "Source"};
    Side target{pair.getTargWhereClauses(), pair.getTargEnscribePartitions(), pair.getTargPartitionId(), "Target"};
    SideChoice srcChoice, targChoice;
    // Both sides are chosen before either is applied, so a failure on the target side leaves the
    // source lists unchanged.
    if (!chooseSide(source, srcOverride, srcChoice, planError_) ||
        !chooseSide(target, targOverride, targChoice, planError_))
        return false;

    // Reused for both sides, since applySide sets it on every call.
    int32_t partitionId = 0;
    pair.setHasSrcPartitions(applySide(source, srcChoice, partitionId));
    pair.setSrcPartitionId(partitionId);
    pair.setHasTargPartitions(applySide(target, targChoice, partitionId));
    pair.setTargPartitionId(partitionId);
    return true;
}
