/*
 * Holds one preference set's name, id, version, setting values and creation and modification times
 * for the QVUserPreference handle, which as a friend reads and writes these fields directly. The
 * four public operations each return an int, and the private methods are the single steps those
 * operations are built from.
 */
#pragma once
// Body of a user preference: its fields and its repository operations, each a
// fixed sequence of steps in one transaction (see RecordSteps).
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVUserPreferenceImp : public RWBodyBase {
public:
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        NotFound = 3,
        BadArgument = 4,
        RepositoryFailure = 5,
        MoreThanOne = 6,
        NoKeyRow = 6
    };
    // One table of record codes shared by every instance.
    static const RecordCodes codes;

    explicit QVUserPreferenceImp(const DBConnection& connection);
    ~QVUserPreferenceImp() override;

    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    friend class QVUserPreference;

    bool textsFit() const;

    int checkName();
    int newId();
    int insertRow();
    int insertDetails();
    int selectRow(bool byName);
    int loadDetails();
    int checkModifyDate();
    int touchRow();
    int lookupId();
    int deleteDetails();
    int deleteRow();

    // A copy of the connection given at construction.
    DBConnection connection_;
    std::string name_;
    // 0 until a value is set.
    uint32_t id_ = 0;
    uint32_t version_ = 0;
    QVUserPreference::ValueMap values_;
    RWDateTime createDate_;
    RWDateTime modifyDate_;
};
