#pragma once
// The repository connection pool: hands out at most a fixed number of
// connections (further callers wait, until the server stops), checks each
// with a trivial statement before handing it out, and at start-up reads and
// stamps the control table KORVESSA_CONTROL and tells whether the repository
// admits this server.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBType.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/db/RWDBConnection.h"
#include "platform/db/RWDBSelector.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWHandleBase.h"

class PersistenceImp;

class Persistence : public RWHandleBase, public ProcessWide<Persistence> {
public:
    static const uint64_t SERVER_VERSION = 0x30004;

    // An empty pool: no database, no connections, max 0.
    Persistence();
    // A pool of its own (not the process-wide one); tests and instance() use it.
    // For SARVEX_QTL the database name is a file path, taken relative to the
    // configured data directory when it is not absolute.
    Persistence(int32_t maxConnections, DBType type, const std::string& server, const std::string& user,
                const std::string& password, const std::string& databaseName, const std::string& port);
    ~Persistence() override;

    static DBType dbTypeFromName(const std::string& name);
    // The process-wide pool: the existing one, else a new one (none for type 0).
    static Persistence* instance(int32_t maxConnections, DBType type, const std::string& server,
                                 const std::string& user, const std::string& password, const std::string& databaseName,
                                 const std::string& port);
    // The process-wide pool; an empty one is made when none exists.
    static Persistence* instance() { return create(); }

    bool isValid() const;
    bool connect();
    uint64_t getCurrentVersion() const;
    uint64_t getMinimumVersion() const;
    uint32_t getBootCount() const;
    bool isVersionCompatible() const;
    bool hasDateDefaults() const;
    bool isMySql() const;
    bool isMySQL() const { return isMySql(); }
    DBType getType() const;

    // Ends every wait for a connection, now and later: a caller that finds
    // every connection out gets an unconnected one instead of waiting (its
    // statements fail). Free connections are still handed out. The server's
    // stop calls it, so that no run waits for ever on the pool.
    void endWaits();

    // Only DBConnection calls these two.
    RWDBConnection acquireConnection();
    void releaseConnection(const RWDBConnection& connection);

    RWDBSelector selector() const;
    RWDBTable table(const std::string& name) const;

private:
    PersistenceImp& imp() const;
    void initialise(RWDBConnection& connection);
    // Opens and validates a connection for a slot already reserved.
    RWDBConnection openConnection(bool firstInProcess);
};
