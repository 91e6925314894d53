#pragma once
// The sort of one side of one compare pair run through the external sort
// library. The sorter thread of the side's stream drives it: attach (when the
// stream starts), submit, retrieve, cleanup; the runner thread may cancel it
// at any time. The library calls back on the sorter thread (get and put) and
// on its own threads (compare), each of which gets a comparator of its own.
//
// The definition and slot of the side come from the run's reservation, which
// outlives the sort.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "platform/kit/RWMutexLock.h"

class RHS;
class TableInfo;

class NSortImp {
public:
    // The reader is the stream's wrapped reader; it is not kept.
    NSortImp(const QBuffer& input, const QBuffer& output, const TableInfo& table, const PairRunContext& workItem,
             int side, const RHS* reader, const RunState& runState, const NSortMemory& reservation);
    ~NSortImp();
    NSortImp(const NSortImp&) = delete;
    NSortImp& operator=(const NSortImp&) = delete;

    // Makes the side's slot point at this sort; always true.
    bool attach();
    // One call each into the library; false sets the error text.
    bool submit();
    bool retrieve();
    bool exec();
    // Ends the side's sort: a cleanup call unless a call failed, then the
    // definition is freed.
    void cleanup();
    std::string stats();
    void cancel();
    bool isCancelled() const;
    std::string getErrorText() const { return errorText_; }

    // The calling thread's comparator over the side's table (keys only). Made
    // on a thread's first call; afterwards found without a lock or a search.
    RowComparator& getComparator();

    // What the callbacks use.
    QBuffer& getInputQueue() { return input_; }
    QBuffer& getOutputQueue() { return output_; }
    const PairRunContext& getWorkItem() const { return workItem_; }
    int getSide() const { return side_; }
    const char* getSideName() const { return sideName_; }
    RunState& getRunState() { return runState_; }

private:
    bool call(bool (NSortLibrary::*entry)(BigSortDefinition*), const char* prefix, const char* function,
              bool marksFailure);

    QBuffer input_;
    QBuffer output_;
    const TableInfo& table_;
    PairRunContext workItem_;
    int side_;
    std::string errorText_;
    // The comparators made for this sort, one per thread that compared.
    RWMutexLock comparatorLock_;
    std::deque<std::unique_ptr<RowComparator>> comparators_;
    // Tells this sort apart in the threads' comparator caches (an address may
    // be reused by a later sort; a serial number is not).
    uint64_t serial_;
    const char* sideName_;
    mutable RWMutexLock cancelLock_;
    bool cancelled_ = false;
    RunState runState_;
    bool callFailed_ = false;
    NSortMemory reservation_;
};
