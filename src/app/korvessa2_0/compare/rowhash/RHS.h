#pragma once
// A row-hash stream: one side of a compare pair as a key-ordered stream of
// rows, read from the side's agent by a thread of the stream and handed to
// the merge one row at a time. Variants: RHS_DBSort (the database sorts) and
// RHS_NSort (the server sorts).
//
// What the runner may rely on (all calls come from the runner thread):
// - connect: 0 success, 3 failure (error text set) or out of order, 4 when
//   the stream is already starting, started or reading.
// - start: 0 success, 3 failure or out of order, 4 when already starting,
//   started or reading. Only a connected stream starts.
// - nextRow: the next row, blocking while none is there; a row whose flag is
//   set is the end, and every later call returns it again at once. After
//   each row the runner asks hasError: a failing stream ends its rows with
//   the end row and sets the error.
// - stop, cancel: 0; nothing happens when there is nothing to stop or
//   cancel. Destroying the last handle stops the stream and joins its thread.
//
//   RHS source = ...; if (source.connect() != 0 || source.start() != 0) fail(source.getErrorText());
//   for (RowBuffer row = source.nextRow(); !row.getFlag(); row = source.nextRow()) ...
#include <string>

#include "app/korvessa2_0/engine/RowBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RHSImp.h"
#include "platform/kit/RWHandleBase.h"

class RHS : public RWHandleBase {
public:
    explicit RHS(RHSImp* body) : RWHandleBase(body), imp_(body) { }
    ~RHS() override = default;

    int connect() { return imp_->guardedConnect(); }
    int start() { return imp_->guardedStart(); }
    RowBuffer nextRow() { return imp_->nextRow(); }
    int stop() { return imp_->guardedStop(); }
    int cancel() { return imp_->guardedCancel(); }
    bool isCancelled() const { return imp_->isCancelled(); }
    bool hasError() const { return imp_->hasError(); }
    std::string getErrorText() const { return imp_->getErrorText(); }
    RHSAgent& getAgent() const { return imp_->getAgent(); }
    TableInfo& getTableInfo() const { return imp_->getTableInfo(); }
    void shareDeltaSkipDecision(const DeltaSkipDecision& decision) { imp_->shareDeltaSkipDecision(decision); }

    RHSImp& imp() const { return *imp_; }

private:
    RHSImp* imp_; // the body, kept to save a check per row
};
