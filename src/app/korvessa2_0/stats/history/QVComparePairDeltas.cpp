#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"

#include <utility>

#include "app/korvessa2_0/stats/history/QVComparePairDeltasImp.h"

QVComparePairDeltasImp::~QVComparePairDeltasImp() = default;

QVComparePairDeltas::QVComparePairDeltas() : RWHandleBase(new QVComparePairDeltasImp()) {}
QVComparePairDeltas::QVComparePairDeltas(const QVComparePairDeltas& other) : RWHandleBase(other) {}

QVComparePairDeltas& QVComparePairDeltas::operator=(const QVComparePairDeltas& other) {
  RWHandleBase::operator=(other);
  return *this;
}

QVComparePairDeltas::~QVComparePairDeltas() = default;

QVComparePairDeltasImp& QVComparePairDeltas::imp() const {
  return static_cast<QVComparePairDeltasImp&>(body());
}

DBConnection QVComparePairDeltas::getConnection() const { return imp().connection_; }
void QVComparePairDeltas::setConnection(const DBConnection& connection) {
  imp().connection_ = connection;
}
uint32_t QVComparePairDeltas::getRunId() const { return imp().runId_; }
void QVComparePairDeltas::setRunId(uint32_t runId) { imp().runId_ = runId; }
uint32_t QVComparePairDeltas::getGroupId() const { return imp().groupId_; }
void QVComparePairDeltas::setGroupId(uint32_t groupId) { imp().groupId_ = groupId; }
uint32_t QVComparePairDeltas::getComparePairId() const { return imp().comparePairId_; }
void QVComparePairDeltas::setComparePairId(uint32_t comparePairId) {
  imp().comparePairId_ = comparePairId;
}
uint32_t QVComparePairDeltas::getGroupNum() const { return imp().groupNum_; }
void QVComparePairDeltas::setGroupNum(uint32_t groupNum) { imp().groupNum_ = groupNum; }
uint32_t QVComparePairDeltas::getComparePairNum() const { return imp().comparePairNum_; }
void QVComparePairDeltas::setComparePairNum(uint32_t comparePairNum) {
  imp().comparePairNum_ = comparePairNum;
}
std::string QVComparePairDeltas::getPartitionName() const { return imp().partitionName_; }
void QVComparePairDeltas::setPartitionName(std::string name) {
  imp().partitionName_ = std::move(name);
}
bool QVComparePairDeltas::getSide() const { return imp().side_; }
void QVComparePairDeltas::setSide(bool source) { imp().side_ = source; }
std::string QVComparePairDeltas::getPartitionPhysicalName() const {
  return imp().partitionPhysicalName_;
}
void QVComparePairDeltas::setPartitionPhysicalName(std::string name) {
  imp().partitionPhysicalName_ = std::move(name);
}
int32_t QVComparePairDeltas::getPartitionId() const { return imp().partitionId_; }
void QVComparePairDeltas::setPartitionId(int32_t partitionId) { imp().partitionId_ = partitionId; }
std::string QVComparePairDeltas::getChangeId() const { return imp().changeId_; }
void QVComparePairDeltas::setChangeId(std::string changeId) { imp().changeId_ = std::move(changeId); }
std::string QVComparePairDeltas::getTimestamp() const { return imp().timestamp_; }
void QVComparePairDeltas::setTimestamp(std::string timestamp) {
  imp().timestamp_ = std::move(timestamp);
}
std::string QVComparePairDeltas::getStartingKey() const { return imp().startingKey_; }
void QVComparePairDeltas::setStartingKey(std::string startingKey) {
  imp().startingKey_ = std::move(startingKey);
}
uint64_t QVComparePairDeltas::getRowsProcessed() const { return imp().rowsProcessed_; }
void QVComparePairDeltas::setRowsProcessed(uint64_t rows) { imp().rowsProcessed_ = rows; }
uint64_t QVComparePairDeltas::getRowsSkipped() const { return imp().rowsSkipped_; }
void QVComparePairDeltas::setRowsSkipped(uint64_t rows) { imp().rowsSkipped_ = rows; }
uint64_t QVComparePairDeltas::getBlocksSkipped() const { return imp().blocksSkipped_; }
void QVComparePairDeltas::setBlocksSkipped(uint64_t blocks) { imp().blocksSkipped_ = blocks; }
std::string QVComparePairDeltas::getPartitionChangeId() const { return imp().partitionChangeId_; }
void QVComparePairDeltas::setPartitionChangeId(std::string changeId) {
  imp().partitionChangeId_ = std::move(changeId);
}
