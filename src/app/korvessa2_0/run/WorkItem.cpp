#include "app/korvessa2_0/run/WorkItem.h"

#include "platform/kit/RWBodyBase.h"

class WorkItemImp : public RWBodyBase {
public:
  explicit WorkItemImp(const QVComparePair& pair) : comparePair(pair) {}

  QVComparePair comparePair;
};

WorkItem::WorkItem() = default;
WorkItem::WorkItem(const QVComparePair& pair) : RWHandleBase(new WorkItemImp(pair)) {}
WorkItem::WorkItem(const WorkItem& other) : RWHandleBase(other) {}
WorkItem& WorkItem::operator=(const WorkItem& other) {
  RWHandleBase::operator=(other);
  return *this;
}
WorkItem::~WorkItem() = default;

WorkItemImp& WorkItem::imp() const { return static_cast<WorkItemImp&>(body()); }

QVComparePair& WorkItem::getComparePair() const { return imp().comparePair; }
