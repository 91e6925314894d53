// Preparing the plan: the run id, the job and its candidates.
#include <string>
#include <vector>

#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/repository/RepositoryFailure.h"
#include "app/korvessa2_0/run/plan/WorkImp.h"
#include "app/korvessa2_0/stats/history/QVRunKey.h"

namespace {

// Loads a named connection with its details and detaches it.
void loadNamedConnection(QVConnection& connection, const DBConnection& repository)
{
    if (connection.getName().empty())
        return;
    connection.setDBConnection(repository);
    connection.load(true, true);
    connection.setDBConnection(DBConnection());
}

// The latest previous run of a pair, detached; initial values when it never ran.
QVComparePairRuns previousRun(const DBConnection& repository, int32_t jobId, const QVComparePair& pair, int* status)
{
    QVComparePairRuns run(repository);
    run.setJobId(static_cast<uint32_t>(jobId));
    run.setGroupId(static_cast<uint32_t>(pair.getGroupId()));
    run.setComparePairId(static_cast<uint32_t>(pair.getId()));
    *status = run.load(QVComparePairRuns::LatestRun);
    run.setConnection(DBConnection());
    return run;
}

// The base run of a delta comparison: the previous run when it has delta rows
// and can let rows stay out (deltaBaseProblem), else the latest run with delta
// rows that can.
void takeDeltaBase(QVComparePair& pair, const QVComparePairRuns& previous, int previousStatus,
                   const DBConnection& repository, int32_t jobId)
{
    if (previous.hasDeltas() && previous.deltaBaseProblem().empty()) {
        pair.setDeltaRunId(static_cast<int32_t>(previous.getRunId()));
        pair.setDeltaStartTime(previous.getStartDate());
        return;
    }
    if (previousStatus != 0)
        return;
    QVComparePairRuns base(repository);
    base.setJobId(static_cast<uint32_t>(jobId));
    base.setGroupId(static_cast<uint32_t>(pair.getGroupId()));
    base.setComparePairId(static_cast<uint32_t>(pair.getId()));
    if (base.load(QVComparePairRuns::LatestDeltaBase) == 0) {
        pair.setDeltaRunId(static_cast<int32_t>(base.getRunId()));
        pair.setDeltaStartTime(base.getStartDate());
    }
}

} // namespace

void WorkImp::prepare(const std::string& jobName)
{
    // Fixing the formats of a pair may ask each side's manager for its
    // datatype list, which can take as long as the manager's answer does:
    // the pairs are read in one transaction, and their formats fixed after
    // it ended and the connection went back to the pool, so that a slow or
    // silent manager holds no repository lock and no pooled connection.
    struct Pending {
        QVComparePair pair;
        QVComparePairRuns previous;
        QVConnection source;
        QVConnection target;
    };
    std::vector<Pending> pending;
    {
        DBConnection repository(*Persistence::instance());

        // A run without an id would have no history and share its output
        // paths with every other such run: refuse it.
        {
            DBTransaction transaction(repository);
            QVRunKey key(repository);
            const int status = transaction.beginFailed() ? -1 : key.next();
            // The repository's own text comes first: the message has room for
            // 199 characters, and it names the file or device that failed.
            const std::string job = jobName.substr(0, 60);
            if (status != 0 || key.getRunId() == 0) {
                if (repository.hasError())
                    throw RepositoryFailure(repository, "no run id for job '" + job + "'.");
                throw KorvessaException(KorvessaException::formatted,
                                        "No run id could be drawn for job '%.100s' (run key status %d).",
                                        jobName.c_str(), status);
            }
            if (!transaction.commit().isValid())
                throw RepositoryFailure(repository, "the run id of job '" + job + "' was not stored.");
            runId_ = RunID(static_cast<uint32_t>(key.getRunId()), 0, 0);
        }

        DBTransaction transaction(repository);
        job_ = QVJob(repository);
        job_.setName(jobName);
        job_.load(true, true);

        QVProfile& jobProfile = job_.getProfile();
        jobProfile.setDBConnection(repository);
        if (jobProfile.getId() == 0) {
            jobProfile.setId(1);
            jobProfile.load(false, true);
        } else {
            jobProfile.load(true, true);
        }
        loadNamedConnection(job_.getSrcConnection(), repository);
        loadNamedConnection(job_.getTargConnection(), repository);
        jobProfile.setDBConnection(DBConnection());
        profile_ = jobProfile;
        srcConnection_ = job_.getSrcConnection();
        targConnection_ = job_.getTargConnection();
        const bool jobNamesSource = !srcConnection_.getName().empty();
        const bool jobNamesTarget = !targConnection_.getName().empty();

        for (auto g = job_.groupsBegin(); g != job_.groupsEnd(); ++g) {
            QVGroup group = *g;
            group.setDBConnection(repository);
            group.load(true, true);
            if (!jobNamesSource)
                loadNamedConnection(group.getSrcConnection(), repository);
            if (!jobNamesTarget)
                loadNamedConnection(group.getTargConnection(), repository);
            group.setDBConnection(DBConnection());
            const QVConnection& source = jobNamesSource ? srcConnection_ : group.getSrcConnection();
            const QVConnection& target = jobNamesTarget ? targConnection_ : group.getTargConnection();

            for (auto p = group.comparePairsBegin(); p != group.comparePairsEnd(); ++p) {
                QVComparePair pair = *p;
                if (!pair.isEnabled())
                    continue;
                pair.setDBConnection(repository);
                pair.load(QVComparePair::GetFlagFull, &group);
                QVProfile& pairProfile = pair.getProfile();
                if (pairProfile.getId() != 0 && !pairProfile.isDetailsLoaded()) {
                    pairProfile.setDBConnection(repository);
                    pairProfile.load(false, true);
                }
                pair.setDBConnection(DBConnection());

                int previousStatus = 0;
                QVComparePairRuns previous = previousRun(repository, job_.getId(), pair, &previousStatus);
                if (pair.getDeltaProcessingEnabled())
                    takeDeltaBase(pair, previous, previousStatus, repository, job_.getId());
                pending.push_back(Pending{pair, previous, source, target});
            }
        }
        transaction.commit();
        job_.setDBConnection(DBConnection());
    }

    for (Pending& p : pending) {
        // A pair whose formats cannot all be fixed is still planned; the
        // fixing logs each column it could not fix.
        p.pair.fixFormats(p.source, p.target, true);
        candidates_.emplace_back(p.pair, p.previous);
    }
}
