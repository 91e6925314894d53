#pragma once
// Body of a QVJob: its fields and its repository operations (create, load,
// update, remove), each a fixed sequence of steps in one transaction on the
// body's repository connection (joining one already open on it).
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVJobImp : public RWBodyBase {
public:
    // Status codes of the job's repository operations.
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        NotFound = 4,
        NoSrcConnection = 5, // no connection has the source name
        NoTargConnection = 6,
        NoGroup = 7, // a group is not stored, or one of its connections is not
        NoProfile = 8,
        BadArgument = 9,
        RepositoryFailure = 10,
        NoKeyRow = 11,
        MoreThanOne = 11,
        LoadFailed = 11, // a group, connection or the profile did not load
        Running = 12,
        SrcTypeDiffers = 13, // a group's source connection has another type
        TargTypeDiffers = 14
    };
    static const RecordCodes codes;

    // Connections and profile are new ones on the same repository connection.
    explicit QVJobImp(const DBConnection& connection);
    // A default repository connection, default connections and profile.
    QVJobImp();
    ~QVJobImp() override;

    void setNumGroups(int32_t count) { numGroups_ = count; }
    void setCreateDate(const RWDateTime& date) { createDate_ = date; }
    void setModifyDate(const RWDateTime& date) { modifyDate_ = date; }
    // The first group of that name, or a new default group.
    QVGroup getGroup(const std::string& name) const;

    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    friend class QVJob;

    // Every text fits its repository column.
    bool textsFit() const;

    int checkName();
    int lookupConnection(int side);
    int lookupProfile();
    int checkGroups();
    int newId();
    int insertRow();
    int insertGroups();
    int loadRow(bool byName);
    int loadGroups();
    int loadGroupDetails();
    int loadOwnDetails();
    int checkModifyDate();
    int updateRow();
    int rewriteGroups();
    int idByName();
    int checkRunning();
    int deleteGroups();
    int deleteRow();
    // The lookups named by the caller (connections, profile), then the groups.
    int lookupNamed();
    QVConnection& sideConnection(int side) { return side == 0 ? srcConnection_ : targConnection_; }

    DBConnection connection_;
    std::string name_;
    std::string description_;
    int32_t id_ = 0;
    uint32_t modifyDateHash_ = 0;
    QVConnection srcConnection_;
    QVConnection targConnection_;
    QVProfile profile_;
    QVJob::Groups groups_;
    int32_t numGroups_ = 0;
    RWDateTime createDate_;
    RWDateTime modifyDate_;
    std::string missingGroupName_;
};
