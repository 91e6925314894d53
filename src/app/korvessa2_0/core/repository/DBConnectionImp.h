#pragma once
// Body of a pooled connection: the pool it came from, the connection, the
// transaction state and the first failure, which stays visible for the life
// of the body.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "platform/db/RWDBConnection.h"
#include "platform/kit/RWBodyBase.h"

class DBConnectionImp : public RWBodyBase {
public:
    DBConnectionImp(const Persistence& p, const RWDBConnection& c) : persistence(p), connection(c) { }
    ~DBConnectionImp() override;

    Persistence persistence;
    RWDBConnection connection;
    bool inTransaction = false;
    bool rolledBack = false;
    // The database transaction could not be begun again after an inner
    // rollback: statements are refused until the transaction ends.
    bool detached = false;
    // Why the transaction could not be begun (code 0 when it was): statements
    // are refused until the transaction ends, and its commit fails with it.
    RWDBStatus beginFailure;
    RWDBStatus lastStatus;
};
