/*
 * Gives the shared connection handle its behaviour over the backend connection held in
 * ConnectionImpl. Each statement and transaction call first checks that the backend connection is
 * live. It strips the database's secret from the backend's status and keeps a failure as the
 * connection's status. An open transaction ends with a rollback in close or in the last handle's
 * destructor. Only the destructor hands a still-valid connection back to the database's idle list.
 */
#include "platform/db/RWDBConnection.h"

#include "platform/db/detail/DatabaseImpl.h"
#include "platform/db/detail/Renderer.h"
#include "platform/db/sqlite/SqliteDialect.h"

namespace rwdb {

uint64_t nextTableId()
{
    // The atomic keeps ids distinct across threads; counting starts at 1.
    static std::atomic<uint64_t> next{1};
    return next++;
}

std::shared_ptr<const DBDialect> fallbackDialect()
{
    // Built once on first use and then shared; it stands in when a connection has no database or
    // no dialect.
    static auto d = std::make_shared<SqliteDialect>();
    return d;
}

ConnectionImpl::~ConnectionImpl()
{
    if (!conn)
        return;
    // The open transaction is rolled back so that a pooled connection never carries uncommitted
    // work to its next user.
    if (inTransaction && conn->isValid())
        conn->rollback();
    if (db && conn->isValid()) {
        std::lock_guard<std::mutex> g(db->idleLock);
        // At most maxIdle connections are kept, checked under the lock; past that, or when the
        // connection is invalid, it goes with the impl.
        if (db->idle.size() < db->maxIdle)
            db->idle.push_back(std::move(conn));
    }
}

} // namespace rwdb

namespace {
const RWDBStatus& notConnected()
{
    static const RWDBStatus s(RWDBStatus::notConnected, "Not connected");
    return s;
}

// The backend's answer to a commit or a rollback: scrubbed of the database's
// secret, the transaction over, a failure kept as the connection's status.
RWDBStatus endTransaction(rwdb::ConnectionImpl& impl, RWDBStatus s)
{
    if (impl.db)
        s.scrub(impl.db->secret);
    // The flag is cleared even when the commit or rollback failed.
    impl.inTransaction = false;
    if (!s.isValid())
        impl.status = s;
    return s;
}
} // namespace

RWDBConnection::RWDBConnection(std::shared_ptr<rwdb::ConnectionImpl> impl) : impl_(std::move(impl))
{ }

bool RWDBConnection::isValid() const
{
    return impl_ && impl_->conn && impl_->conn->isValid();
}

RWDBStatus RWDBConnection::status() const
{
    if (!impl_)
        return notConnected();
    // A closed handle whose status holds no failure reports "Not connected", while a stored
    // failure is still reported.
    if (!impl_->conn && impl_->status.isValid())
        return notConnected();
    return impl_->status;
}

const DBDialect& RWDBConnection::dialect() const
{
    if (impl_ && impl_->db && impl_->db->dialect)
        return *impl_->db->dialect;
    return *rwdb::fallbackDialect();
}

RWDBResult RWDBConnection::failed(const RWDBStatus& s)
{
    RWDBResult r;
    r.status = s;
    return r;
}

RWDBResult RWDBConnection::run(const rwdb::Rendered& statement)
{
    // A statement that failed to render returns its own status, never reaches the backend and
    // leaves the connection's status alone.
    if (!statement.status.isValid())
        return failed(statement.status);
    if (!isValid())
        return failed(notConnected());
    RWDBResult r = impl_->conn->execute(statement.sql, statement.params);
    if (impl_->db)
        r.status.scrub(impl_->db->secret);
    // Only failures replace the stored status, so a later success does not hide an earlier error.
    if (!r.status.isSuccess())
        impl_->status = r.status;
    return r;
}

RWDBResult RWDBConnection::executeSql(const std::string& sql)
{
    rwdb::Rendered st;
    st.sql = sql;
    return run(st);
}

RWDBStatus RWDBConnection::beginTransaction()
{
    if (!isValid())
        return notConnected();
    RWDBStatus s = impl_->conn->begin();
    if (impl_->db)
        s.scrub(impl_->db->secret);
    // The transaction flag is set only when the backend accepted the begin.
    if (s.isValid())
        impl_->inTransaction = true;
    else
        impl_->status = s;
    return s;
}

RWDBStatus RWDBConnection::commitTransaction()
{
    if (!isValid())
        return notConnected();
    return endTransaction(*impl_, impl_->conn->commit());
}

RWDBStatus RWDBConnection::rollbackTransaction()
{
    if (!isValid())
        return notConnected();
    return endTransaction(*impl_, impl_->conn->rollback());
}

void RWDBConnection::close()
{
    if (!impl_ || !impl_->conn)
        return;
    if (impl_->inTransaction && impl_->conn->isValid())
        impl_->conn->rollback();
    impl_->inTransaction = false;
    // Dropping conn here makes the destructor return early, so a closed connection never joins the
    // idle list.
    impl_->conn.reset();
}
