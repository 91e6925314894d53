#pragma once
// The stored connections in NAME order, read in batches by a client through
// its session (see DefinitionListImp for the statuses). Each listed
// connection holds its CONNECTIONS columns only: no attributes, mappings,
// dates or change token. Rows with CONNECTION_ID 0 are passed over.
#include <list>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

class QVConnectionListImp;

class QVConnectionList : public HandleObj {
public:
    // A new, closed list that keeps the repository connection.
    explicit QVConnectionList(const DBConnection& connection);
    // Another handle on the list that the handle-table object is.
    explicit QVConnectionList(const HandleObj& list);
    ~QVConnectionList() override;

    int open();
    // At most n further connections.
    std::list<QVConnection> fetch(int n);
    void dump() override;

private:
    QVConnectionListImp& imp() const;
};

// Owns a list while it is being opened; releasing hands it on (to a
// session's handle table), otherwise the holder deletes it.
class QVConnectionListHolder {
public:
    QVConnectionListHolder() = default;
    explicit QVConnectionListHolder(const DBConnection& connection);
    QVConnectionListHolder(const QVConnectionListHolder&) = delete;
    QVConnectionListHolder& operator=(const QVConnectionListHolder&) = delete;
    ~QVConnectionListHolder();

    // 2 when the holder holds no list, else the list's open.
    int open();
    QVConnectionList* release();

private:
    QVConnectionList* list_ = nullptr;
};
