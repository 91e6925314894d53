#pragma once
// One execution of a work item on a runner thread. The runner's thread
// function makes one per execution, on the runner thread itself, and runs one
// of the body's operations (doCompare, doReviewOOS, doGenerateOOSXML) on it.
// Copies share one body; see RunningWorkItemImp.h for the steps the
// operations are built from.
//
//   RunningWorkItem running(item, "doCompare");
//   running.imp().doCompare();
#include <string>

#include "platform/kit/RWHandleBase.h"

class RunningWorkItemImp;
class WorkItem;

class RunningWorkItem : public RWHandleBase {
public:
    // Builds the body for the operation name ("doCompare", "doReviewOOS" or
    // "doGenerateOOSXML"); must run on the thread that executes the item.
    RunningWorkItem(const WorkItem& workItem, const std::string& operation);
    RunningWorkItem(const RunningWorkItem& other);
    RunningWorkItem& operator=(const RunningWorkItem& other);
    ~RunningWorkItem() override;

    RunningWorkItemImp& imp() const;
};
