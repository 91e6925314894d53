#pragma once
// One column of a table as its agent reports it, with how the compare pair
// uses it: key or not, carried in the row or only through the row hash, and
// its slot in the row comparison. Copies share one body, so a column marked
// through a table's column list is marked in its key and index lists too.
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"

class ColumnInfoImp;

class ColumnInfo : public RWHandleBase {
public:
    // Position 0, datatype number 3000, no datatype name, no large object,
    // compare type 0, not a key, not in the row, rowIndex -1.
    ColumnInfo();
    explicit ColumnInfo(std::string name);
    ColumnInfo(const ColumnInfo& other);
    ColumnInfo& operator=(const ColumnInfo& other);
    ~ColumnInfo() override;

    std::string getName() const;
    void setName(std::string name);
    // 0-based place in the table's column list.
    int32_t getPosition() const;
    void setPosition(int32_t position);
    int32_t getTypeNum() const;
    void setTypeNum(int32_t typenum);
    std::string getTypeName() const;
    void setTypeName(std::string typeName);
    bool isLob() const;
    void setLob(bool lob);
    // A CompareType.
    int32_t getCompareType() const;
    void setCompareType(int32_t compareType);
    bool isKey() const;
    void setKey(bool key);
    // Carried in the row and compared on its own (key and compare columns).
    bool isInRow() const;
    void setInRow(bool inRow);
    // The reply's "idx" when read with indexes; after fitting, the slot of a
    // key or compare column in the row comparison; -1 for none.
    int32_t getRowIndex() const;
    void setRowIndex(int32_t rowIndex);

private:
    ColumnInfoImp& imp() const;
};
