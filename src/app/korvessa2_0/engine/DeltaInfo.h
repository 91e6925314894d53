/*
 * Declares accessors that each read or write the shared body; a table keeps a list of these,
 * matched by partition id against a compare pair's recorded partitions.
 */
#pragma once
// One delta-processing partition of a table as its agent reports it. Copies
// share one body.
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"

class DeltaInfoImp;

class DeltaInfo : public RWHandleBase {
public:
    // Partition id 0 (or the given one), texts empty, counts 0.
    DeltaInfo();
    explicit DeltaInfo(int32_t partitionId);
    // Shares other's body; no fields are copied.
    DeltaInfo(const DeltaInfo& other);
    DeltaInfo& operator=(const DeltaInfo& other);
    ~DeltaInfo() override;

    // The key a recorded partition is matched by.
    int32_t getPartitionId() const;
    void setPartitionId(int32_t partitionId);
    std::string getName() const;
    void setName(std::string name);
    std::string getPhysicalName() const;
    void setPhysicalName(std::string physicalName);
    // Compared with a recorded starting key only when that key is not empty.
    std::string getStartingKey() const;
    void setStartingKey(std::string startingKey);
    std::string getChangeId() const;
    void setChangeId(std::string changeId);
    std::string getTimestamp() const;
    void setTimestamp(std::string timestamp);
    int64_t getRowsProcessed() const;
    void setRowsProcessed(int64_t rows);
    int64_t getRowsSkipped() const;
    void setRowsSkipped(int64_t rows);
    int64_t getBlocksSkipped() const;
    void setBlocksSkipped(int64_t blocks);
    std::string getPartitionCreationId() const;
    void setPartitionCreationId(std::string id);

private:
    DeltaInfoImp& imp() const;
};
