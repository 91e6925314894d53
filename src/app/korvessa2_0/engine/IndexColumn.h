#pragma once
// One column of an index or of a compare pair's key: the table's column
// (sharing its body) and whether it is descending.
#include "app/korvessa2_0/engine/ColumnInfo.h"

class IndexColumn {
public:
    IndexColumn(const ColumnInfo& column, bool descending) : column_(column), descending_(descending) { }

    const ColumnInfo& getColumn() const { return column_; }
    bool isDescending() const { return descending_; }
    void setDescending(bool descending) { descending_ = descending; }

private:
    ColumnInfo column_;
    bool descending_;
};
