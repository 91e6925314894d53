/*
 * Supplies DefinitionListImp with the list's query, its buffer bindings and the current row's
 * name.
 */
#pragma once
// Body of a QVUserPreferenceList: the row buffers of the open cursor.
#include <list>
#include <string>

#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"
#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"

class QVUserPreferenceListImp : public DefinitionListImp {
public:
    explicit QVUserPreferenceListImp(const DBConnection& connection);
    ~QVUserPreferenceListImp() override;

    std::list<QVUserPreference> fetch(int n);

protected:
    RWDBSelector query(const std::string* after) override;
    // The name of the row last read into the buffer.
    const std::string& rowName() const override { return nameBuffer_; }
    void bindBuffers(DBSelectorCursor& cursor) override;

private:
    std::string nameBuffer_;
    // fetch skips any row whose id buffer holds 0.
    unsigned idBuffer_ = 0;
};
