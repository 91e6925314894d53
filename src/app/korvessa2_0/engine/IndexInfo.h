#pragma once
// One unique index of a table: its name, whether it is an alternate unique key
// rather than the primary key, and its columns in index order. Copies share
// one body.
#include <cstddef>
#include <string>
#include <vector>

#include "app/korvessa2_0/engine/IndexColumn.h"
#include "platform/kit/RWHandleBase.h"

class IndexInfoImp;

class IndexInfo : public RWHandleBase {
public:
    // An index with an empty name that is a unique key, not the primary key:
    // the key index of a table whose agent reported none.
    IndexInfo();
    IndexInfo(std::string name, bool isUniqueKey);
    IndexInfo(const IndexInfo& other);
    IndexInfo& operator=(const IndexInfo& other);
    ~IndexInfo() override;

    std::string getName() const;
    // False for the primary key, true for any other unique index.
    bool isUniqueKey() const;
    void addColumn(const IndexColumn& column);
    size_t getColumnCount() const;
    const std::vector<IndexColumn>& getColumns() const;

private:
    IndexInfoImp& imp() const;
};
