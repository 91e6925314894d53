#pragma once
// The trace a run leaves in the repository while it is under way, so that a
// run cut short by a crash or a kill is not lost: one row of RUNS_UNDER_WAY
// (run id, job id, start, number of compare pairs) is written when the run
// starts and deleted with the run's history rows when it ends.
//
// A row that is still there when the server starts belongs to a run that
// never ended, or whose history could not be written (the history's
// transaction deletes the row). The start-up turns it into a job run row of JOB_RUNS with the
// status "C " (its compare pairs counted as cancelled, its stop date the
// time of the restart), so that the finished-run operations show the run,
// its job and its times, and logs a line that names it as interrupted. Finished
// runs are stored and searched as before; nothing else reads this table.
//
// A repository without the table (its upgrade could not make it, or it was
// dropped while the server runs) still stores every history: the trace is
// left out, and the log says once that a crash leaves no trace of a run.
//
//   if (RunsUnderWay::tableReady(persistence))
//       RunsUnderWay::mark(connection, runId, jobId, RWDateTime::now(), pairs);
//   ... the run ...
//   RunsUnderWay::clear(connection, runId);        // in the history transaction
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWDateTime.h"

namespace RunsUnderWay {

// A run found under way at start-up.
struct Interrupted {
    uint32_t runId = 0;
    uint32_t jobId = 0;
    RWDateTime start;
    int32_t comparePairs = 0;
};

// False when the table cannot be read while JOB_RUNS can: the repository
// lacks it. Read on a connection of its own, outside any transaction (a
// failed statement inside one would end it), with no log line of its own but
// the first false after the table was last seen: a warning that runs leave
// no trace now. A repository that cannot be read at all answers true, so
// that its failure shows where the run's statements meet it.
bool tableReady(Persistence& persistence);

// Each answers false when the statement failed (the connection then says why).
bool mark(DBConnection& connection, uint32_t runId, uint32_t jobId, const RWDateTime& start, int32_t comparePairs);
bool clear(DBConnection& connection, uint32_t runId);
// Records every run left under way as an interrupted (cancelled) job run
// stopped at `now`, one transaction per run, and appends it to found. A run
// whose job run row exists already (the server ended between the history
// and the clear) only loses its trace.
bool recordInterrupted(DBConnection& connection, const RWDateTime& now, std::vector<Interrupted>& found);

} // namespace RunsUnderWay
