#pragma once
// What an authorization session made ends with it. Metadata sessions (with
// their agents and lists), statistics readers and prepared run jobs carry the
// handle of the session that made them as their owner, and serve no other
// session; once that session is gone nobody could stop them, and a metadata
// session would keep its agents on the database hosts until it expired.
//
// Run jobs that were dispatched are not touched: they left the run-job table
// when they started and run on.
#include <cstdint>

// Removes from the process-wide tables every object that the session made and
// deletes it; a metadata session hangs up its agents. Calls that hold a copy
// of such an object finish with it. Safe on any thread, with no handle-table
// lock held; a table that does not exist (yet) is passed over.
void endObjectsOfSession(uint64_t authorizationHandle);
