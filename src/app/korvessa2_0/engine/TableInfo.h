#pragma once
// One side's table as its agent reports it, fitted to one compare pair: its
// columns in the agent's order, its unique indexes and primary key, the pair's
// key columns, where each compared value sits in the rows the agent sends, and
// the table's delta-processing partitions.
//
// Lifecycle: created empty, filled once by the table-info reader
// (MetaResult::getTableInfo), fitted once by load (or markColumns), then only
// read. It takes no locks: the thread that fills and fits it does so before it
// shares it. Copies share one body, and the ColumnInfo handles in the column,
// key and index lists share theirs, so marking a column marks it everywhere.
//
//   TableInfo table;
//   if (reply.getTableInfo(table, false)) {
//     table.setSource(isSource);
//     if (table.checkDeltaPartitions(pair)) table.load(isSource, pair);
//   }
#include <string>
#include <vector>

#include "app/korvessa2_0/engine/ColumnInfo.h"
#include "app/korvessa2_0/engine/DeltaInfo.h"
#include "app/korvessa2_0/engine/IndexColumn.h"
#include "app/korvessa2_0/engine/IndexInfo.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "platform/kit/RWHandleBase.h"

class TableInfoImp;

class TableInfo : public RWHandleBase {
public:
    // An SQL table that can be read unsorted, on the source side, with no
    // columns, no indexes (key index: empty name, unique key), no hash columns
    // and no delta-processing information.
    TableInfo();
    explicit TableInfo(std::string name);
    TableInfo(const TableInfo& other);
    TableInfo& operator=(const TableInfo& other);
    ~TableInfo() override;

    // Fits the table to the pair. Key columns get slots 0.. in key order, then
    // compare columns in the pair's order; hash columns are marked as not in the
    // row. A column named in several lists keeps the settings of the first list
    // (key, hash, compare) that names it; pair columns the table lacks are
    // passed over. Never fails.
    void load(bool isSource, const QVComparePair& pair);
    // Marks key and compare columns of a table read with indexes (its rowIndex
    // values stay as read). A column in both lists ends as a compare column.
    void markColumns(bool isSource, const QVColumnPairs& keyPairs, const QVColumnPairs& comparePairs);
    // Checks the delta partitions the agent reported against those the
    // compare pair recorded for this side; a failure is logged (naming
    // the pair) and answers false.
    bool checkDeltaPartitions(const QVComparePair& pair) const;

    std::string getName() const;
    void setName(std::string name);
    bool isSql() const;
    void setSql(bool isSql);
    bool isUnsortedOk() const;
    void setUnsortedOk(bool unsortedOk);
    bool isSource() const;
    void setSource(bool isSource);
    bool hasHashColumns() const;
    void setHasHashColumns(bool has);
    bool isDeltaProcessingOk() const;
    void setDeltaProcessingOk(bool ok);

    // The agent's column list, in its order; readers append to it.
    std::vector<ColumnInfo>& getColumns() const;
    // The compare pair's key columns, in key order.
    std::vector<IndexColumn>& getKeyColumns() const;
    // The primary key, or the empty unique index when none was reported.
    IndexInfo getKeyIndex() const;
    void setKeyIndex(const IndexInfo& index);
    // All unique indexes with at least one column.
    std::vector<IndexInfo>& getUniqueIndexes() const;
    // The table's delta partitions.
    std::vector<DeltaInfo>& getDeltaInfo() const;

private:
    TableInfoImp& imp() const;
};
