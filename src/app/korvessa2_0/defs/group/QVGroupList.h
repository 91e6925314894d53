#pragma once
// The stored groups in NAME order, read in batches by a client through its
// session (see DefinitionListImp). Every group is listed, with its
// connections' fields where the connection is stored, so that no further
// read is needed to show it; a listed group holds no compare pairs.
//
// The group list numbers its states the other way round from the other
// lists: open and close answer 3 for a list without a connection handle or
// in the wrong state and 2 for a repository connection that is not valid; a
// fetch leaves 1 (a row without a name), 2 (repository failure) or 3 (not
// open) in lastStatus; the holder answers 3 when it holds no list. Rows with
// GROUP_ID 0 are passed over.
#include <list>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"

class QVGroupListImp;

class QVGroupList : public HandleObj {
public:
    // A new, closed list that keeps the repository connection.
    explicit QVGroupList(const DBConnection& connection);
    // Another handle on the list that the handle-table object is.
    explicit QVGroupList(const HandleObj& list);
    ~QVGroupList() override;

    int open();
    // At most n further groups.
    std::list<QVGroup> fetch(int n);
    void dump() override;

private:
    QVGroupListImp& imp() const;
};

// Owns a list while it is being opened; releasing hands it on (to a
// session's handle table), otherwise the holder deletes it.
class QVGroupListHolder {
public:
    QVGroupListHolder() = default;
    explicit QVGroupListHolder(const DBConnection& connection);
    QVGroupListHolder(const QVGroupListHolder&) = delete;
    QVGroupListHolder& operator=(const QVGroupListHolder&) = delete;
    ~QVGroupListHolder();

    // 3 when the holder holds no list, else the list's open.
    int open();
    QVGroupList* release();

private:
    QVGroupList* list_ = nullptr;
};
