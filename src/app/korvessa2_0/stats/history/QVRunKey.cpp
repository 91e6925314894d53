/*
 * Hands out job run ids from the RUN_KEY table. next() raises RUN_ID in the table with an updater,
 * then reads the column back through a selector, keeping the last value fetched in runId_. The
 * handle forwards to the body and exposes the connection so that one can be set after default
 * construction.
 */
#include "app/korvessa2_0/stats/history/QVRunKey.h"

#include "app/korvessa2_0/stats/history/QVRunKeyImp.h"
#include "platform/db/RWDBSelector.h"
#include "platform/db/RWDBUpdater.h"

QVRunKeyImp::~QVRunKeyImp() = default;

int QVRunKeyImp::next()
{
    if (!connection_.isValid())
        return QVRunKey::Failure;
    RWDBTable key = connection_.table("RUN_KEY");
    RWDBUpdater raise = key.updater();
    // The update comes before the select, so the read sees the value this connection has just
    // written.
    raise.set("RUN_ID", key["RUN_ID"] + 1);
    connection_.execute(raise);
    if (connection_.hasError())
        return QVRunKey::Failure;

    RWDBSelector select = connection_.selector();
    select << key["RUN_ID"];
    DBSelectorReader reader = connection_.reader(select);
    int rows = 0;
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return QVRunKey::Failure;
        if (r == 0)
            break;
        runId_ = reader["RUN_ID"].asInt();
        ++rows;
    }
    // The update alone cannot reveal an empty table, so the count of rows read decides between 2
    // and 0. A fetch error has already answered 1.
    return rows == 0 ? QVRunKey::NoKeyRow : QVRunKey::Success;
}

QVRunKey::QVRunKey() : RWHandleBase(new QVRunKeyImp(DBConnection()))
{ }
QVRunKey::QVRunKey(const DBConnection& connection) : RWHandleBase(new QVRunKeyImp(connection))
{ }
QVRunKey::~QVRunKey() = default;

QVRunKeyImp& QVRunKey::imp() const
{
    return static_cast<QVRunKeyImp&>(body());
}

int QVRunKey::next()
{
    return imp().next();
}
int32_t QVRunKey::getRunId() const
{
    return imp().runId_;
}
void QVRunKey::setRunId(int32_t runId)
{
    imp().runId_ = runId;
}
DBConnection QVRunKey::getConnection() const
{
    return imp().connection_;
}
void QVRunKey::setConnection(const DBConnection& connection)
{
    imp().connection_ = connection;
}
