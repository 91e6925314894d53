#pragma once
// Body of a QVConnection: its fields and its repository operations (create,
// load, update, remove), each a fixed sequence of steps in one transaction on
// the body's repository connection (joining one already open on it).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVConnectionImp : public RWBodyBase {
public:
    using DatatypeFormats = std::map<std::string, QVFormat>;

    // Status codes of the connection's repository operations.
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        Referenced = 3,
        NotFound = 4,
        BadArgument = 5,
        RepositoryFailure = 6,
        TypeChanged = 7,
        MoreThanOne = 8,
        NoKeyRow = 8
    };
    static const RecordCodes codes;

    QVConnectionImp();
    explicit QVConnectionImp(const DBConnection& connection);
    ~QVConnectionImp() override;

    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    friend class QVConnection;

    // Every text fits its repository column.
    bool textsFit() const;

    int checkName();
    int newId();
    int insertRow();
    int insertAttributes();
    int insertTypeMappings();
    int loadRow(bool byName);
    int loadAttributes();
    int loadTypeMappings();
    int checkModifyDate();
    int checkType();
    int keepStoredPassword();
    int updateRow();
    int rewriteAttributes();
    int rewriteTypeMappings();
    int checkJobs();
    int checkGroups();
    int idByName();
    int deleteAttributes();
    int deleteTypeMappings();
    int deleteRow();
    // The stored TYPE of a connection whose type is empty.
    std::string storedType() const;
    // The attributes as they go into CONNECTION_PARAMS (the password
    // encrypted, or the stored one kept); failure when it cannot be encrypted.
    int attributeRows(std::vector<DetailEntry>& rows);
    size_t storedAttributeCount() const;

    DBConnection connection_;
    std::string name_;
    std::string mgrName_;
    int32_t port_ = 0;
    std::string type_;
    std::string description_;
    int32_t id_ = 0;
    uint32_t modifyDateHash_ = 0;
    // Set by a load with details: the attributes and mappings were read.
    bool detailsLoaded_ = false;
    QVConnection::Attributes attributes_;
    RWDateTime createDate_;
    RWDateTime modifyDate_;
    DatatypeFormats datatypeFormats_;
    // Set by an update whose password is absent or empty: the stored text of
    // the password row, kept as it is (or encrypted when it was stored plain).
    bool keepPassword_ = false;
    std::string storedPassword_;
};
