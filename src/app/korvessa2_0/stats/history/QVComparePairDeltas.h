#pragma once
// One delta-processing partition record of one side of a compare-pair run:
// where the change tracking of one table partition stood, as the agent
// reported it; a row of COMPARE_PAIR_DELTAS. Copies share one body, so a
// copied list of records shares its records. No locks: a record belongs to the
// run or request that made it.
//
// insert and loadAll answer 0 success, 1 repository failure (an unconnected
// connection included), 2 a required id is 0 (nothing runs). Both join a
// transaction open on the connection: a failed insert inside the run's
// history transaction rolls all of it back, so that its commit fails.
#include <cstdint>
#include <string>
#include <vector>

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

    // Writes the record as a new row through its connection; needs a run id.
    // CHANGE_ID is written as '' when empty, every other empty text as NULL.
    int insert();
    // Replaces out by the rows of one run and compare pair: each group's source
    // partitions, then its target partitions, in partition-id order. out is
    // emptied only once the query is open, so an early failure leaves it as it
    // was; after a failed fetch it holds the rows read before. The records hold
    // an unconnected connection of their own.
    static int loadAll(DBConnection connection, uint32_t runId, uint32_t comparePairId,
                       std::vector<QVComparePairDeltas>& out);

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
