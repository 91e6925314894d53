#pragma once
// One compare pair of a job run: what a runner thread executes. Copies share
// one body; an empty handle (no body) exists for containers and must not be
// asked for anything.
//
// So far the item carries its compare pair; the run's connections, session
// parameters, run options, run states and times join it as the run needs them.
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "platform/kit/RWHandleBase.h"

class WorkItemImp;

class WorkItem : public RWHandleBase {
public:
  // An empty handle.
  WorkItem();
  // An item of the given compare pair, sharing its body.
  explicit WorkItem(const QVComparePair& pair);
  WorkItem(const WorkItem& other);
  WorkItem& operator=(const WorkItem& other);
  ~WorkItem() override;

  // The compare pair being compared (a handle on the run's own pair).
  QVComparePair& getComparePair() const;

private:
  WorkItemImp& imp() const;
};
