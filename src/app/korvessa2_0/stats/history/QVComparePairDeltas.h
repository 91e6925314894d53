#pragma once
// One delta-processing partition record of one side of a compare-pair run:
// where the change tracking of one table partition stood, as the agent
// reported it. Copies share one body, so a copied list of records shares its
// records. No locks: a record belongs to the run or request that made it.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWHandleBase.h"

class QVComparePairDeltasImp;

class QVComparePairDeltas : public RWHandleBase {
public:
  // An empty record: numbers 0, texts empty, target side, and a repository
  // connection of its own that is not connected.
  QVComparePairDeltas();
  QVComparePairDeltas(const QVComparePairDeltas& other);
  QVComparePairDeltas& operator=(const QVComparePairDeltas& other);
  ~QVComparePairDeltas() override;

  DBConnection getConnection() const;
  void setConnection(const DBConnection& connection);
  uint32_t getRunId() const;
  void setRunId(uint32_t runId);
  uint32_t getGroupId() const;
  void setGroupId(uint32_t groupId);
  uint32_t getComparePairId() const;
  void setComparePairId(uint32_t comparePairId);
  uint32_t getGroupNum() const;
  void setGroupNum(uint32_t groupNum);
  uint32_t getComparePairNum() const;
  void setComparePairNum(uint32_t comparePairNum);
  std::string getPartitionName() const;
  void setPartitionName(std::string name);
  // True for the source side, false for the target side.
  bool getSide() const;
  void setSide(bool source);
  std::string getPartitionPhysicalName() const;
  void setPartitionPhysicalName(std::string name);
  int32_t getPartitionId() const;
  void setPartitionId(int32_t partitionId);
  std::string getChangeId() const;
  void setChangeId(std::string changeId);
  // The agent's text, unchanged.
  std::string getTimestamp() const;
  void setTimestamp(std::string timestamp);
  std::string getStartingKey() const;
  void setStartingKey(std::string startingKey);
  uint64_t getRowsProcessed() const;
  void setRowsProcessed(uint64_t rows);
  uint64_t getRowsSkipped() const;
  void setRowsSkipped(uint64_t rows);
  uint64_t getBlocksSkipped() const;
  void setBlocksSkipped(uint64_t blocks);
  std::string getPartitionChangeId() const;
  void setPartitionChangeId(std::string changeId);

private:
  QVComparePairDeltasImp& imp() const;
};
