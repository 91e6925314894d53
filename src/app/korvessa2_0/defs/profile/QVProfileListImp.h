/*
 * Binds PROFILES' NAME, PROFILE_ID and DESCRIPTION to three buffers that each fetched row
 * overwrites; rowName answers the NAME buffer, from which DefinitionListImp resumes the next
 * batch.
 */
#pragma once
// Body of a QVProfileList: the row buffers of the open cursor.
#include <list>
#include <string>

#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"

class QVProfileListImp : public DefinitionListImp {
public:
    explicit QVProfileListImp(const DBConnection& connection);
    ~QVProfileListImp() override;

    std::list<QVProfile> fetch(int n);

protected:
    RWDBSelector query(const std::string* after) override;
    const std::string& rowName() const override { return nameBuffer_; }
    void bindBuffers(DBSelectorCursor& cursor) override;

private:
    std::string nameBuffer_;
    unsigned profileIdBuffer_ = 0;
    std::string descriptionBuffer_;
};
