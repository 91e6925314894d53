#pragma once
// One turn of a work item on a runner thread: makes the running work item
// for the run type's operation ("doCompare", "doReviewOOS",
// "doGenerateOOSXML") and runs that operation. The operations catch their
// own failures; a cancellation of the thread leaves through here to the
// runner, which counts the item as finished.
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/runner/RunnerImp.h"

void executeWorkItem(RunnerImp::runType type, WorkItem& item);
