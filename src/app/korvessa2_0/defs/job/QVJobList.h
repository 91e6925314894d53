#pragma once
// The stored jobs in NAME order, read in batches by a client through its
// session (see DefinitionListImp for the statuses). Each listed job holds its
// name, id, description and stored group count (NUM_GROUPS), no groups.
// Rows with JOB_ID 0 are passed over.
#include <list>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/job/QVJob.h"

class QVJobListImp;

class QVJobList : public HandleObj {
public:
    // A new, closed list that keeps the repository connection.
    explicit QVJobList(const DBConnection& connection);
    // Another handle on the list that the handle-table object is.
    explicit QVJobList(const HandleObj& list);
    ~QVJobList() override;

    int open();
    // At most n further jobs.
    std::list<QVJob> fetch(int n);
    void dump() override;

private:
    QVJobListImp& imp() const;
};

// Owns a list while it is being opened; releasing hands it on (to a
// session's handle table), otherwise the holder deletes it.
class QVJobListHolder {
public:
    QVJobListHolder() = default;
    explicit QVJobListHolder(const DBConnection& connection);
    QVJobListHolder(const QVJobListHolder&) = delete;
    QVJobListHolder& operator=(const QVJobListHolder&) = delete;
    ~QVJobListHolder();

    // 2 when the holder holds no list, else the list's open.
    int open();
    QVJobList* release();

private:
    QVJobList* list_ = nullptr;
};
