#pragma once
// The server's view of one agent manager: its address, the database kind the
// connection definition expects, and the outcome of the version handshake.
//
// The handshake opens one TCP connection to the manager, sends the 17 bytes
// "KORVESSA\tVERSION\t" in 2-byte length framing, reads one reply of at most
// 1024 bytes ("OK\t" field0 \t field1 \t dbms \t field3 \t version \t ...) and
// closes the connection. It passes when the first two fields and the database
// kind are present and the agent's version is the one this server speaks.
//
// Copies share one body, so a handshake made through any copy is seen by all.
// No locks inside: one thread at a time uses a manager object (an agent start
// holds the manager's exclusive access while it runs the handshake).
// The state, error text and failed exchange only record the last failure; a
// passed handshake leaves them as they were.
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"
#include "qvlib/qvnet/ipc.h"

class QVMgrImp;

class QVMgr : public RWHandleBase {
public:
    // Values of getState.
    enum State { NothingRecorded = 0, ExchangeFailed = 1, VersionRejected = 2 };

    // A manager without a host: its handshake fails at once.
    QVMgr();
    QVMgr(const std::string& host, uint16_t port, const std::string& configuredDbmsType);
    // The manager of a connection definition: its manager host name, manager
    // port and database kind (getMgrName, getPort, getType).
    template <class Connection>
    explicit QVMgr(const Connection& connection)
        : QVMgr(connection.getMgrName(), uint16_t(connection.getPort()), connection.getType())
    { }
    QVMgr(const QVMgr& other);
    QVMgr& operator=(const QVMgr& other);
    ~QVMgr() override;

    // Runs the version handshake; true when it passed.
    bool handshake();
    // True when the kind the manager reports agrees with the configured kind;
    // runs the handshake first when no kind was reported yet. On false the
    // message says why.
    bool checkDbmsType(std::string& message);

    std::string getHost() const;
    uint16_t getPort() const;
    std::string getDbmsType() const;
    std::string getErrorText() const;
    int getState() const;
    // Copies the socket record of the last connect or exchange that failed at
    // socket level (all zero when none did) into target, when it is not null.
    void getFailedExchange(IPC_HANDLE* target) const;

    // Managers are ordered by host name (byte-wise) and then by port; equal
    // host and port denote the same manager.
    bool operator<(const QVMgr& other) const;

private:
    QVMgrImp& imp() const;
};
