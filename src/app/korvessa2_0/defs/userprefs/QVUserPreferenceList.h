#pragma once
// The stored user-preference names in NAME order, read in batches by a
// client through its session (statuses in DefinitionListImp). Each listed
// set carries its name and id only. A row with id 0 is passed over and does
// not count toward a batch, so a client that stops at the first short batch
// has seen every name.
#include <list>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"

class QVUserPreferenceListImp;

class QVUserPreferenceList : public HandleObj {
public:
    // A new, closed list that keeps the repository connection.
    explicit QVUserPreferenceList(const DBConnection& connection);
    ~QVUserPreferenceList() override;

    int open();
    // At most n further sets; fewer at the end of the names or on a failure
    // (getLastStatus says which).
    std::list<QVUserPreference> fetch(int n);
    int close();
    int32_t getLastStatus() const;
    bool isDone() const;
    void dump() override;

private:
    QVUserPreferenceListImp& imp() const;
};
