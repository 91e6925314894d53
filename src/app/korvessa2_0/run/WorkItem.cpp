#include "app/korvessa2_0/run/WorkItem.h"

#include "platform/kit/RWBodyBase.h"

class WorkItemImp : public RWBodyBase {
public:
  explicit WorkItemImp(const QVComparePair& pair)
      : comparePair(pair), runId(0, 0, 0), runStateMgr(runId), comparePairInfo(0, 0, 0, pair.getName()) {}

  QVComparePair comparePair;
  SessionParams sessionParams;
  RunOptions runOptions;
  QVConnection srcConnection;
  QVConnection targConnection;
  bool nullsHigh = false;
  // Confirm step times.
  RWDateTime coosStart{RWDateTime::setNull};
  RWDateTime coosStop{RWDateTime::setNull};
  RunID runId;
  RunStateMgr runStateMgr;
  ComparePairInfo comparePairInfo;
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

SessionParams& WorkItem::getSessionParams() const { return imp().sessionParams; }
void WorkItem::setSessionParams(const SessionParams& params) { imp().sessionParams = params; }
RunOptions& WorkItem::getRunOptions() const { return imp().runOptions; }
void WorkItem::setRunOptions(const RunOptions& options) { imp().runOptions = options; }
QVConnection& WorkItem::getSrcConnection() const { return imp().srcConnection; }
void WorkItem::setSrcConnection(const QVConnection& connection) { imp().srcConnection = connection; }
QVConnection& WorkItem::getTargConnection() const { return imp().targConnection; }
void WorkItem::setTargConnection(const QVConnection& connection) { imp().targConnection = connection; }
bool WorkItem::isNullsHigh() const { return imp().nullsHigh; }
void WorkItem::setNullsHigh(bool nullsHigh) { imp().nullsHigh = nullsHigh; }

RWDateTime WorkItem::getCOOSStart() const { return imp().coosStart; }
RWDateTime WorkItem::getCOOSStop() const { return imp().coosStop; }
void WorkItem::setCOOSStart(const RWDateTime& time) { imp().coosStart = time; }
void WorkItem::setCOOSStop(const RWDateTime& time) { imp().coosStop = time; }
const RunID& WorkItem::getRunId() const { return imp().runId; }
RunStateMgr& WorkItem::getRunStateMgr() const { return imp().runStateMgr; }
ComparePairInfo& WorkItem::getComparePairInfo() const { return imp().comparePairInfo; }
void WorkItem::setRunId(const RunID& runId) {
  WorkItemImp& item = imp();
  item.runId = runId;
  item.runStateMgr = RunStateMgr(runId);
  item.comparePairInfo = ComparePairInfo(runId.getRunId(), runId.getGroupNum(), runId.getComparePairNum(),
                                         item.comparePair.getName());
}
