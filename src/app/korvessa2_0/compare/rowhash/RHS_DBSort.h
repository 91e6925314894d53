#pragma once
// The row-hash stream whose rows the database sorts: it starts the side's
// agent through the agent manager and logs on (connect), reads and checks the
// table metadata and releases its reader thread (start); the reader asks the
// agent for one block after another and queues each, and the row cursor
// hands the rows to the merge. See RHS.h for the runner's contract.
//
// The reader also keeps the pair's row and byte counters (once per block),
// fetches the agent's statistics at the configured interval and at the end
// (written to the pair's report), and the delta information at the end of
// rows when the pair uses delta processing. On every way out it leaves an
// end-of-stream block in the queue, so nextRow never blocks for ever; a
// failure sets the stream's error before that block.
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"

class RHS_DBSortImp;

class RHS_DBSort : public RHS {
public:
    // side: 0 source, 1 target. The stream makes its own queue of 40 blocks.
    RHS_DBSort(int side, const PairRunContext& workItem);
    // Writes into the given queue instead (the server-sorted stream reads it).
    RHS_DBSort(int side, const QBuffer& queue, const PairRunContext& workItem);

    // The queue the reader writes.
    QBuffer getQueue() const;
};
