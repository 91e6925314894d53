#pragma once
// The companion of every agent of one agent manager: lets one agent at a time
// be started through the manager, numbers generated session names, remembers
// whether the manager hands out its own port, and caches the manager's
// datatype catalogue. One per manager for the whole server run
// (RHSAgentSyncTable::get); copies share one body.
//
// Contract:
// - acquire waits without time-out while another agent holds the manager;
//   waiting starters are served one at a time. The holder calls release on
//   every path (AccessGuard). Both log a line naming the holder, so the log
//   shows acquire and relinquish lines in strict alternation per manager.
// - The catalogue is filled once and never refreshed. loadDatatypes holds the
//   datatypes lock across the type-info request, so concurrent logons to one
//   manager fetch it once; getDatatypes never holds it while fetching.
// - A catalogue handed out is a handle on a body that is complete and no
//   longer changes: readers need no lock.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"
#include "platform/kit/RWHandleBase.h"

class MetaResult;
class QVConnection;
class QVMgr;
class RHSAgent;
class RHSAgentSyncImp;

class RHSAgentSync : public RWHandleBase {
public:
    // Holds the manager for its own life.
    class AccessGuard {
    public:
        AccessGuard(RHSAgentSync& sync, const void* agent) : sync_(sync) { sync_.acquire(agent); }
        ~AccessGuard() { sync_.release(); }
        AccessGuard(const AccessGuard&) = delete;
        AccessGuard& operator=(const AccessGuard&) = delete;

    private:
        RHSAgentSync& sync_;
    };

    // The companion of the manager, numbered with the table id.
    RHSAgentSync(const QVMgr& manager, int32_t tableId);
    RHSAgentSync(const RHSAgentSync& other);
    RHSAgentSync& operator=(const RHSAgentSync& other);
    ~RHSAgentSync() override;

    // agent: the starting agent, only named in the log lines.
    void acquire(const void* agent);
    void release();

    // host_listenport(6 digits)_tableid(8)_n(8), n counting per manager.
    std::string makeSessionName();
    bool isStaticPort() const;
    void setStaticPort(bool staticPort);

    // Under the datatypes lock: fills the catalogue through the agent when it
    // is empty; logs "Datatype mappings for host:port" once filled. Always
    // true: a failed fetch shows only in the agent's last error.
    bool loadDatatypes(RHSAgent& agent);
    // Fills the catalogue from a type-info reply when it is empty; true when
    // it is not empty or the reply was read whole.
    bool takeDatatypes(MetaResult& reply, QVConnectionDatatypes& datatypes);
    // The cached catalogue. With a connection and an empty cache, first
    // fetches it through a short-lived metadata session logged on with the
    // connection's user name and password; a failed fetch leaves it empty.
    QVConnectionDatatypes getDatatypes(const QVConnection* connection);

    int32_t getTableId() const;
    QVMgr getManager() const;

private:
    RHSAgentSyncImp& imp() const;
};
