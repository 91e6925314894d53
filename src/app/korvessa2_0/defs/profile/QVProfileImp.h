#pragma once
// Body of a profile: its fields and its repository operations (create, load,
// update, remove), each a fixed sequence of steps in one transaction.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVProfileImp : public RWBodyBase {
public:
    // Status codes of the profile's repository operations.
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        Referenced = 3,
        NotFound = 4,
        BadArgument = 5,
        RepositoryFailure = 6,
        MoreThanOne = 7,
        NoKeyRow = 7
    };
    static const RecordCodes codes;

    QVProfileImp();
    explicit QVProfileImp(const DBConnection& connection);
    ~QVProfileImp() override;

    void setName(std::string name) { name_ = std::move(name); }
    void setDescription(std::string description) { description_ = std::move(description); }
    void setCreateDate(const RWDateTime& date) { createDate_ = date; }
    void setModifyDate(const RWDateTime& date) { modifyDate_ = date; }

    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    friend class QVProfile;

    // Every text fits its repository column.
    bool textsFit() const;

    int checkName();
    int newId();
    int insertRow();
    int insertDetails();
    int selectRow(bool byName);
    int loadDetails();
    int checkModifyDate();
    int updateRow();
    int rewriteDetails();
    int lookupId();
    int checkJobs();
    int checkComparePairs();
    int deleteDetails();
    int deleteRow();

    DBConnection connection_;
    std::string name_;
    std::string description_;
    int32_t id_ = 0;
    uint32_t modifyDateHash_ = 0;
    bool detailsLoaded_ = false;
    QVProfile::ValueMap values_;
    RWDateTime createDate_;
    RWDateTime modifyDate_;
};
