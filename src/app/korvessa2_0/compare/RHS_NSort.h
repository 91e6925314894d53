#pragma once
// The row-hash stream of one side whose rows the server sorts: a wrapped
// database-order reader (RHS_DBSort) fills the input queue, a sorter thread
// feeds the external sort from it and lets the sort deliver the rows in key
// order into the output queue, and the merge reads them through the row
// cursor. The merge sees no row before the whole input is submitted.
//
// What the runner may rely on beyond RHS.h:
// - stop never blocks on a full output queue: it drains before each wait for
//   the sorter and before its final end-of-stream block, which is in the
//   output queue when it returns.
// - cancel before start only cancels the reader.
//
//   RHS source = RHS_NSort(0, workItem, resources.getReservation());
#include <memory>

#include "app/korvessa2_0/compare/NSortImp.h"
#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"
#include "app/korvessa2_0/compare/rowhash/RHSImp.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWThreadAttribute.h"
#include "platform/kit/RWThreadFunction.h"

class RHS_NSortImp : public RHSImp {
public:
    RHS_NSortImp(int side, const PairRunContext& workItem, const NSortMemory& reservation);
    ~RHS_NSortImp() override;

    RowBuffer nextRow() override { return rows_.next(); }
    RowBuffersImp* rowCursor() override { return &rows_.cursor(); }
    int connect() override;
    int start() override;
    int stop() override;
    int cancel() override;
    RHSAgent& getAgent() override { return reader_.getAgent(); }
    TableInfo& getTableInfo() override { return reader_.getTableInfo(); }
    void shareDeltaSkipDecision(const DeltaSkipDecision& decision) override
    {
        reader_.shareDeltaSkipDecision(decision);
    }

    // The sorter thread's body.
    void sorter();

    const QBuffer& getInputQueue() const { return input_; }
    const QBuffer& getOutputQueue() const { return output_; }

private:
    void logSorter(const char* text);
    void endOutput();
    void recordSortTime(bool start);

    QVConnection connection_;
    QBuffer input_;
    QBuffer output_;
    RowBuffers rows_;
    RHS_DBSort reader_;
    std::unique_ptr<NSortImp> sort_;
    RWThreadAttribute attribute_;
    RWThreadFunction sorterThread_;
    RWMutexLock stopLock_;
    bool stopRequested_ = false;
};

class RHS_NSort : public RHS {
public:
    RHS_NSort(int side, const PairRunContext& workItem, const NSortMemory& reservation);
};
