#pragma once
// A table description reply: one item per column and one per unique index
// (each index with at least one column).
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaResultObject.h"

class MetaTableDescription {
public:
    std::vector<MetaResultObject>& getColumns() { return columns_; }
    const std::vector<MetaResultObject>& getColumns() const { return columns_; }
    std::vector<MetaResultObject>& getIndices() { return indices_; }
    const std::vector<MetaResultObject>& getIndices() const { return indices_; }

private:
    std::vector<MetaResultObject> columns_;
    std::vector<MetaResultObject> indices_;
};
