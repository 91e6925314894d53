/*
 * Every copy shares one DatabaseImpl holding the back end, the dialect, the status and a
 * mutex-guarded list of idle connections. connection() first reuses an idle connection from the
 * back of that list that still reports valid, and drops any invalid ones it finds on the way. Only
 * when none is left does it ask the back end for a new one. defaultConnections() sets the idle
 * limit and trims the list at once.
 */
#include "platform/db/RWDBDatabase.h"

#include "platform/db/detail/DatabaseImpl.h"

RWDBDatabase::RWDBDatabase() : impl_(std::make_shared<rwdb::DatabaseImpl>())
{
    // With no back end, isValid() is false, and every connection() hands back this status.
    impl_->status = RWDBStatus(RWDBStatus::notConnected, "No database");
}

RWDBDatabase::RWDBDatabase(std::shared_ptr<rwdb::DatabaseImpl> impl) : impl_(std::move(impl))
{ }

bool RWDBDatabase::isValid() const
{
    // A database from RWDBManager with a bad port or an unknown module has no back end or a
    // failing status, and either makes this false.
    return impl_ && impl_->backend && impl_->status.isValid();
}

RWDBStatus RWDBDatabase::status() const
{
    return impl_->status;
}

RWDBConnection RWDBDatabase::connection()
{
    auto c = std::make_shared<rwdb::ConnectionImpl>();
    c->db = impl_;
    if (!isValid()) {
        c->status = impl_->status;
        return RWDBConnection(c);
    }
    {
        std::lock_guard<std::mutex> g(impl_->idleLock);
        // The lock covers only this search of the idle list, not the connect below. Invalid idle
        // connections are popped and dropped rather than returned.
        while (!impl_->idle.empty()) {
            auto conn = std::move(impl_->idle.back());
            impl_->idle.pop_back();
            if (conn->isValid()) {
                c->conn = std::move(conn);
                break;
            }
        }
    }
    if (!c->conn) {
        RWDBStatus s;
        c->conn = impl_->backend->connect(s);
        // The status is passed through scrub() with the password before the connection keeps it.
        s.scrub(impl_->secret);
        c->status = s;
        // A failed connect leaves no handle, only the status that explains why.
        if (!s.isValid())
            c->conn.reset();
    }
    return RWDBConnection(c);
}

void RWDBDatabase::defaultConnections(size_t count)
{
    std::lock_guard<std::mutex> g(impl_->idleLock);
    impl_->maxIdle = count;
    // Lowering the limit drops surplus idle connections right away, from the back of the list.
    while (impl_->idle.size() > count)
        impl_->idle.pop_back();
}

size_t RWDBDatabase::defaultConnections() const
{
    return impl_->maxIdle;
}

RWDBTable RWDBDatabase::table(const std::string& name) const
{
    return RWDBTable(impl_, name);
}

RWDBSelector RWDBDatabase::selector() const
{
    return RWDBSelector(impl_->dialect);
}

const DBDialect& RWDBDatabase::dialect() const
{
    // Without a dialect, as in the default object or an unknown module, the shared fallback
    // dialect is returned, so a reference is always available.
    return impl_->dialect ? *impl_->dialect : *rwdb::fallbackDialect();
}
