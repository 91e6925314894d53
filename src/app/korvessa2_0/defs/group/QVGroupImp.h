#pragma once
// Body of a QVGroup: its fields and its repository operations (create, load,
// update, remove), each a fixed sequence of steps in one transaction on the
// body's repository connection (joining one already open on it).
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVGroupImp : public RWBodyBase {
public:
    // Status codes of the group's repository operations.
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        Referenced = 3, // a job names the group
        NotFound = 4,
        BadArgument = 5,
        RepositoryFailure = 6,
        NoKeyRow = 7,
        MoreThanOne = 7,
        LoadFailed = 7, // a connection or the compare pairs did not load
        NoSrcConnection = 8, // no connection has the source name
        NoTargConnection = 9,
        SrcTypeDiffers = 10, // the new source connection's TYPE is not the stored one's
        TargTypeDiffers = 11
    };
    static const RecordCodes codes;

    // The two connections are new ones on the same repository connection.
    explicit QVGroupImp(const DBConnection& connection);
    // A default repository connection and default connections.
    QVGroupImp();
    ~QVGroupImp() override;

    int32_t getStatus() const { return status_; }
    void setCreateDate(const RWDateTime& date) { createDate_ = date; }
    void setModifyDate(const RWDateTime& date) { modifyDate_ = date; }

    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    friend class QVGroup;

    // Every text fits its repository column.
    bool textsFit() const;

    int checkName();
    int lookupConnection(int side);
    int checkConnectionType(int side);
    int newId();
    int insertRow();
    int selectRow(bool byName);
    int loadConnection(int side);
    int loadComparePairs();
    int checkModifyDate();
    int updateRow();
    int checkJobGroups();
    int lookupId();
    int deleteByGroupId(const char* table);
    QVConnection& sideConnection(int side) { return side == 0 ? srcConnection_ : targConnection_; }

    DBConnection connection_;
    std::string name_;
    std::string description_;
    int32_t id_ = 0;
    uint32_t modifyDateHash_ = 0;
    int32_t status_ = 0;
    // Set by a load: whether it read the compare pairs too.
    bool detailsLoaded_ = false;
    int32_t numComparePairs_ = 0;
    QVConnection srcConnection_;
    QVConnection targConnection_;
    QVGroup::ComparePairs comparePairs_;
    RWDateTime createDate_;
    RWDateTime modifyDate_;
};
