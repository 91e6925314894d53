/*
 * Ties a transaction to a guard's lifetime: the guard that found none open owns it, and it rolls
 * back on destruction unless committed.
 */
#include "app/korvessa2_0/core/repository/DBTransaction.h"

DBTransaction::DBTransaction() = default;

DBTransaction::DBTransaction(const DBConnection& connection) : DBConnection(connection)
{
    if (!inTransaction()) {
        owner_ = true;
        // The guard stays owner after a failed begin, so its destructor still clears the
        // transaction state.
        if (!beginTransaction().isSuccess())
            beginFailed_ = true;
    }
}

DBTransaction::~DBTransaction()
{
    if (owner_)
        rollbackTransaction(true);
}

RWDBStatus DBTransaction::commit()
{
    if (!owner_)
        return RWDBStatus();
    owner_ = false;
    return commitTransaction();
}

RWDBStatus DBTransaction::rollback()
{
    // Non-owners pass false, which keeps the transaction open for its owner.
    RWDBStatus s = rollbackTransaction(owner_);
    owner_ = false;
    return s;
}
