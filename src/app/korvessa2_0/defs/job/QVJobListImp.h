/*
 * Holds the buffers the cursor fills for each row; the overrides give DefinitionListImp the query
 * and bindings, and fetch reads the buffers row by row.
 */
#pragma once
// Body of a QVJobList: the row buffers of the open cursor.
#include <list>
#include <string>

#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"

class QVJobListImp : public DefinitionListImp {
public:
    explicit QVJobListImp(const DBConnection& connection);
    ~QVJobListImp() override;

    std::list<QVJob> fetch(int n);

protected:
    RWDBSelector query(const std::string* after) override;
    const std::string& rowName() const override { return nameBuffer_; }
    void bindBuffers(DBSelectorCursor& cursor) override;

private:
    std::string nameBuffer_;
    // Narrowed to int32_t by fetch.
    unsigned long jobIdBuffer_ = 0;
    std::string descriptionBuffer_;
    int numGroupsBuffer_ = 0;
};
