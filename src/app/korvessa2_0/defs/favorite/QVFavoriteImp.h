#pragma once
// Body of a QVFavorite: its fields and its repository operations (create,
// load, update, remove), each a fixed sequence of steps in one transaction
// on the body's repository connection (joining one already open on it).
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/favorite/QVFavorite.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVFavoriteImp : public RWBodyBase {
public:
    // Status codes of the favourite's repository operations.
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        NotFound = 3,
        BadArgument = 4,
        RepositoryFailure = 5,
        NoKeyRow = 6,
        MoreThanOne = 6
    };
    static const RecordCodes codes;

    explicit QVFavoriteImp(const DBConnection& connection);
    QVFavoriteImp();
    ~QVFavoriteImp() override;

    uint32_t getId() const { return id_; }
    void setId(uint32_t id) { id_ = id; }
    void setCreateDate(const RWDateTime& date) { createDate_ = date; }
    void setModifyDate(const RWDateTime& date) { modifyDate_ = date; }

    int create();
    int load(bool byName);
    int update();
    int remove();

private:
    friend class QVFavorite;

    // Every text fits its repository column.
    bool textsFit() const;

    int checkName();
    int newId();
    int insertRow();
    int insertShortcuts();
    int insertParams();
    int loadRow(bool byName);
    int loadShortcuts();
    int loadParams(QVShortcut& shortcut);
    int checkModifyDate();
    int idByName();
    int updateRow();
    int rewriteShortcuts();
    int rewriteParams();
    int deleteShortcuts();
    int deleteParams();
    int deleteRow();

    DBConnection connection_;
    std::string name_;
    QVFavorite::Shortcuts shortcuts_;
    uint32_t id_ = 0;
    uint32_t modifyDateHash_ = 0;
    RWDateTime createDate_{RWDateTime::setNull};
    RWDateTime modifyDate_{RWDateTime::setNull};
};
