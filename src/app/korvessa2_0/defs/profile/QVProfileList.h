#pragma once
// The stored profiles in NAME order, read in batches by a client through its
// session (see DefinitionListImp for the statuses). Each listed profile holds
// its name, id and description only. The base profiles 0 and 1 are never
// listed.
#include <list>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"

class QVProfileListImp;

class QVProfileList : public HandleObj {
public:
    // A new, closed list that keeps the repository connection.
    explicit QVProfileList(const DBConnection& connection);
    // Another handle on the list that the handle-table object is.
    explicit QVProfileList(const HandleObj& list);
    ~QVProfileList() override;

    int open();
    // At most n further profiles.
    std::list<QVProfile> fetch(int n);
    void dump() override;

private:
    QVProfileListImp& imp() const;
};

// Owns a list while it is being opened; releasing hands it on (to a
// session's handle table), otherwise the holder deletes it.
class QVProfileListHolder {
public:
    QVProfileListHolder() = default;
    explicit QVProfileListHolder(const DBConnection& connection);
    QVProfileListHolder(const QVProfileListHolder&) = delete;
    QVProfileListHolder& operator=(const QVProfileListHolder&) = delete;
    ~QVProfileListHolder();

    // 2 when the holder holds no list, else the list's open.
    int open();
    QVProfileList* release();

private:
    QVProfileList* list_ = nullptr;
};
