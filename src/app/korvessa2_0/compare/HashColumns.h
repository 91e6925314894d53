#pragma once
// The values of a compare pair's hash columns in one full row image (a row
// that carries every column, as the confirm step reads it). build fixes which
// columns are wanted; parseRow then only records where each value sits in the
// image, with no allocation. Copies share one body; one thread at a time.
//
//   HashColumns hashes;
//   hashes.build(table, isSource, pair);
//   if (hashes.parseRow(row, length))
//     for (size_t i = 0; i < hashes.size(); ++i) use(hashes.getName(i), hashes.getValue(i));
#include <cstddef>
#include <string>

#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "platform/kit/RWHandleBase.h"

class HashColumnsImp;

class HashColumns : public RWHandleBase {
public:
    HashColumns();
    HashColumns(const HashColumns& other);
    HashColumns& operator=(const HashColumns& other);
    ~HashColumns() override;

    // Takes the pair's hash columns of this side, in the pair's order, that the
    // table has; the value of such a column is the row image's value whose
    // column id is the column's position in the table.
    void build(const TableInfo& table, bool isSource, const QVComparePair& pair);
    void build(const TableInfo& table, bool isSource, const QVColumnPairs& hashPairs);

    // Locates the hash-column values of one row image, reading nothing outside
    // length. Every value is reset first (length COLCMP_NO_VALUE); a null row
    // leaves them reset. False when the image is malformed (values stay reset).
    bool parseRow(const void* row, int length);

    // Number of hash columns taken.
    size_t size() const;
    // The located value of hash column i; null when i is out of range.
    const C_ColumnValue* getValue(size_t i) const;
    // The name of hash column i, or empty.
    std::string getName(size_t i) const;
    // The compare type of hash column i, or 0.
    int32_t getCompareType(size_t i) const;

private:
    HashColumnsImp& imp() const;
};
