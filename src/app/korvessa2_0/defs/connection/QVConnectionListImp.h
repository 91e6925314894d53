/*
 * Declares the list body that DefinitionListImp drives through query, bindBuffers and rowName,
 * while fetch turns the bound buffers into QVConnection handles.
 */
#pragma once
// Body of a QVConnectionList: the row buffers of the open cursor.
#include <list>
#include <string>

#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"

class QVConnectionListImp : public DefinitionListImp {
public:
    explicit QVConnectionListImp(const DBConnection& connection);
    ~QVConnectionListImp() override;

    std::list<QVConnection> fetch(int n);

protected:
    RWDBSelector query(const std::string* after) override;
    const std::string& rowName() const override { return rowName_; }
    void bindBuffers(DBSelectorCursor& cursor) override;

private:
    std::string rowName_;
    // Bound as unsigned long and narrowed to int32_t when fetch builds a connection.
    unsigned long rowId_ = 0;
    std::string rowType_;
    std::string rowMgrName_;
    int rowPort_ = 0;
    std::string rowDescription_;
};
