/*
 * Wraps the item in a RunningWorkItem named after the operation, for example "doCompare(" plus the
 * run id plus ")". It then calls the matching operation on that running item.
 */
#include "app/korvessa2_0/run/running/ExecuteWorkItem.h"

#include "app/korvessa2_0/run/running/RunningWorkItem.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"

void executeWorkItem(RunnerImp::runType type, WorkItem& item)
{
    RunningWorkItem running(item, RunnerImp::operationName(type));
    switch (type) {
    case RunnerImp::runReviewOOS:
        running.imp().doReviewOOS();
        break;
    case RunnerImp::runGenerateOOSXML:
        running.imp().doGenerateOOSXML();
        break;
    case RunnerImp::runCompare:
        running.imp().doCompare();
        break;
    }
}
