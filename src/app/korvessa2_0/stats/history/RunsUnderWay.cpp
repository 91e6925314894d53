/*
 * Keeps the RUNS_UNDER_WAY trace of running jobs. mark inserts a row when a run starts and clear
 * deletes it. At start-up, recordInterrupted turns each leftover row into a cancelled JOB_RUNS row
 * and then clears it. tableReady probes on a pooled connection of its own and tells callers
 * whether to write the trace at all; it warns about a missing table once until the table is seen
 * again. Each write runs in a RunHistorySteps transaction frame.
 */
#include "app/korvessa2_0/stats/history/RunsUnderWay.h"

#include <atomic>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/stats/history/QVJobRuns.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBReader.h"
#include "platform/db/RWDBSelector.h"

namespace H = RunHistorySteps;

namespace {

const char* const kTable = "RUNS_UNDER_WAY";

// The warning of a missing table was logged and the table not seen since.
std::atomic<bool> missingLogged{false};

// A read of no row of the table's RUN_ID on a connection outside the pooled
// connection's logging, so that a missing table leaves no line per run.
bool canRead(Persistence& persistence, const RWDBConnection& connection, const char* table)
{
    RWDBTable t = persistence.table(table);
    RWDBSelector select = persistence.selector();
    select << t["RUN_ID"];
    // No run has RUN_ID -1, so the select fetches nothing. It only tests that the table and its
    // column can be read. The loop drains the reader before its status is checked.
    select.where(t["RUN_ID"] == -1);
    RWDBReader reader = select.reader(connection);
    while (reader()) { }
    return reader.status().isSuccess();
}

bool jobRunExists(DBConnection& connection, uint32_t runId)
{
    RWDBTable t = connection.table("JOB_RUNS");
    RWDBSelector select = connection.selector();
    select << t["RUN_ID"];
    select.where(t["RUN_ID"] == runId);
    return H::readRows(connection, select, [](const DBSelectorReader&) {}) == H::Success;
}

} // namespace

namespace RunsUnderWay {

bool tableReady(Persistence& persistence)
{
    // The destructor gives the pooled connection back on every way out of the function, including
    // an exception thrown by canRead.
    struct Borrowed {
        Persistence& pool;
        RWDBConnection connection;
        ~Borrowed() { pool.releaseConnection(connection); }
    } borrowed{persistence, persistence.acquireConnection()};
    // The table counts as missing only when it fails to read while JOB_RUNS reads. If both fail,
    // the repository itself is failing, and the answer is true.
    const bool missing =
        !canRead(persistence, borrowed.connection, kTable) && canRead(persistence, borrowed.connection, "JOB_RUNS");
    if (!missing) {
        missingLogged = false;
        return true;
    }
    // exchange lets only the first caller that finds the table missing log the warning.
    if (!missingLogged.exchange(true))
        Logger::log(logger, Logger::Warning, 0,
                    "The table %s is missing from the repository: run histories are still saved, but a run the "
                    "server does not finish (a crash or a kill) will leave no trace of it for the next start. The "
                    "next start of the server tries to create the table again.",
                    kTable);
    return false;
}

bool mark(DBConnection& connection, uint32_t runId, uint32_t jobId, const RWDateTime& start, int32_t comparePairs)
{
    // The insert goes through the RunHistorySteps frame, so when a transaction is already open on
    // the connection the statement joins it.
    return H::inTransaction(connection, [&]() -> int {
               RWDBInserter insert =
                   connection.table(kTable).inserter({"RUN_ID", "JOB_ID", "START_DATE", "NUM_COMPARE_PAIRS"});
               insert.set("RUN_ID", runId);
               insert.set("JOB_ID", jobId);
               insert.set("START_DATE", start);
               insert.set("NUM_COMPARE_PAIRS", comparePairs);
               connection.execute(insert);
               return connection.hasError() ? H::Failure : H::Success;
           }) == H::Success;
}

bool clear(DBConnection& connection, uint32_t runId)
{
    // The answer depends only on the connection's error state, not on how many rows the delete
    // matched.
    return H::inTransaction(connection, [&]() -> int {
               RWDBTable t = connection.table(kTable);
               RWDBDeleter remove = t.deleter();
               remove.where(t["RUN_ID"] == runId);
               connection.execute(remove);
               return connection.hasError() ? H::Failure : H::Success;
           }) == H::Success;
}

bool recordInterrupted(DBConnection& connection, const RWDateTime& now, std::vector<Interrupted>& found)
{
    // All leftover rows are collected before any is converted, so the per-run transactions below
    // never run while the select's reader is open.
    std::vector<Interrupted> left;
    {
        RWDBTable t = connection.table(kTable);
        RWDBSelector select = connection.selector();
        select << t["RUN_ID"] << t["JOB_ID"] << t["START_DATE"] << t["NUM_COMPARE_PAIRS"];
        select.orderBy(t["RUN_ID"]);
        const int status = H::readRows(connection, select, [&left](const DBSelectorReader& row) {
            Interrupted run;
            run.runId = row["RUN_ID"].asUnsigned();
            run.jobId = row["JOB_ID"].asUnsigned();
            run.start = RecordSteps::readDate(row["START_DATE"]);
            run.comparePairs = row["NUM_COMPARE_PAIRS"].asInt();
            left.push_back(run);
        });
        // NotFound, meaning no leftover rows, is not a failure: the loop below then has nothing to
        // do and the answer is true.
        if (status == H::Failure)
            return false;
    }
    for (const Interrupted& run : left) {
        const int status = H::inTransaction(connection, [&]() -> int {
            // An existing JOB_RUNS row means the history was already saved and only the clear was
            // missed. Such a run only has its trace cleared.
            if (!jobRunExists(connection, run.runId)) {
                QVJobRuns row(connection);
                row.setRunId(run.runId);
                row.setJobId(run.jobId);
                row.setStartDate(run.start);
                row.setStopDate(now);
                row.setNumComparePairs(run.comparePairs);
                // Every compare pair is counted as cancelled. For example, a run of 12 pairs is
                // stored with 12 pairs, 12 cancelled and stop date `now`.
                row.setNumComparePairsCancelled(run.comparePairs);
                row.setCancelled(true);
                if (row.insert() != H::Success)
                    return H::Failure;
            }
            return clear(connection, run.runId) ? H::Success : H::Failure;
        });
        // The first run that fails ends the walk with false. Runs handled before it are already in
        // found; the failed run and those after it stay in the table for the next start.
        if (status != H::Success)
            return false;
        found.push_back(run);
    }
    return true;
}

} // namespace RunsUnderWay
