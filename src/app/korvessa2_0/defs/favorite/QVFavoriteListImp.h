#pragma once
// Body of a QVFavoriteList: the name buffer of the open cursor.
#include <list>
#include <string>

#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"

class QVFavoriteListImp : public DefinitionListImp {
public:
    explicit QVFavoriteListImp(const DBConnection& connection);
    ~QVFavoriteListImp() override;

    std::list<std::string> fetch(int n);

protected:
    RWDBSelector query(const std::string* after) override;
    const std::string& rowName() const override { return nameBuffer_; }
    void bindBuffers(DBSelectorCursor& cursor) override;

private:
    std::string nameBuffer_;
};
