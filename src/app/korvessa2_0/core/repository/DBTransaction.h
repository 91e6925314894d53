#pragma once
// Scoped repository transaction: begins one only when none is open on the
// connection, and only the guard that began it commits. A rollback through any
// guard undoes the whole open transaction and makes its owner's commit fail.
#include "app/korvessa2_0/core/repository/DBConnection.h"

class DBTransaction : public DBConnection {
public:
    DBTransaction();
    explicit DBTransaction(const DBConnection& connection);
    ~DBTransaction() override;
    DBTransaction(const DBTransaction&) = delete;
    DBTransaction& operator=(const DBTransaction&) = delete;

    RWDBStatus commit();
    RWDBStatus rollback();
    bool beginFailed() const { return beginFailed_; }

private:
    bool owner_ = false;
    bool beginFailed_ = false;
};
