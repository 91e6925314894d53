#pragma once
// The names of the stored favourites in NAME order, read in batches by a
// client through its session (see DefinitionListImp for the statuses);
// a client loads a favourite by its name. No row is skipped.
#include <list>
#include <string>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"

class QVFavoriteListImp;

class QVFavoriteList : public HandleObj {
public:
    // A new, closed list that keeps the repository connection.
    explicit QVFavoriteList(const DBConnection& connection);
    // A list on a repository connection that is not valid.
    QVFavoriteList();
    // Another handle on the list that the handle-table object is.
    explicit QVFavoriteList(const HandleObj& list);
    ~QVFavoriteList() override;

    int open();
    // At most n further names.
    std::list<std::string> fetch(int n);
    void dump() override;

private:
    QVFavoriteListImp& imp() const;
};

// Owns a list while it is being opened; releasing hands it on (to a
// session's handle table), otherwise the holder deletes it.
class QVFavoriteListHolder {
public:
    QVFavoriteListHolder() = default;
    explicit QVFavoriteListHolder(const DBConnection& connection);
    QVFavoriteListHolder(const QVFavoriteListHolder&) = delete;
    QVFavoriteListHolder& operator=(const QVFavoriteListHolder&) = delete;
    ~QVFavoriteListHolder();

    // 2 when the holder holds no list, else the list's open.
    int open();
    QVFavoriteList* release();

private:
    QVFavoriteList* list_ = nullptr;
};
