#pragma once
// Out-of-sync XML of one compare-pair run has one writer at a time: the
// operation that generates it on request and the run's XML-only work item
// would otherwise interleave the same control and chunk files. A writer holds
// an OOSXMLWriterLock for the pair run's (run id, group number, compare-pair
// number) while it generates; a second writer of the same pair run waits until
// the first lets go, writers of other pair runs do not wait. Process-wide.
//
//   {
//       OOSXMLWriterLock writing(RunID(run, group, pair));
//       OOSXML xml(oosFile, directory, baseName, 500);
//       xml.generate();
//   }
//
// The wait is a cancellation point of the waiting thread (RWCondition's sliced
// wait): a cancelled waiter leaves without the lock.

#include "app/korvessa2_0/run/RunID.h"

class OOSXMLWriterLock {
public:
    explicit OOSXMLWriterLock(const RunID& pairRun);
    ~OOSXMLWriterLock();
    OOSXMLWriterLock(const OOSXMLWriterLock&) = delete;
    OOSXMLWriterLock& operator=(const OOSXMLWriterLock&) = delete;

private:
    const RunID pairRun_;
};
