#pragma once
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"

class Session;

// The authorization sessions of web-service clients and the service password
// that admits them. One per process, made at start-up before the listener runs.
//
// A session that ends, stopped or expired, ends what it made
// (endObjectsOfSession). A call that was still using the session when it was
// stopped may have made something after that sweep: its unkeep at the end of
// the call finds the session gone and sweeps once more.
class SessionMgr : public ProcessWide<SessionMgr> {
    friend class ProcessWide<SessionMgr>;

public:
    // `clock` gives the session table's seconds (tests pass their own).
    static SessionMgr* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorTicks,
                                int32_t idleTimeout, SecondsClock clock = systemSeconds);

    // Reads password.txt from the configuration directory; true when the
    // password is not empty.
    bool initPassword();
    // Reads the password from a file at the given path (the work of initPassword)
    // with the reader korvcli uses too (platform/os/PasswordFile): a regular
    // file of at most 4096 bytes, never waited on, refused when a read fails
    // part way. Any refusal logs one error line naming the file and the
    // reason. A file readable by other users is used with a warning.
    bool initPasswordFrom(const std::string& path);
    bool checkPassword(const char* password) const;

    uint64_t newAuthorizationHandle();
    // Removes the session and ends what it made.
    void deleteAuthorizationHandle(uint64_t handle);
    Session* keepAuthorizationHandle(uint64_t handle);
    // Marks the session idle; when it is gone already (stopped during the
    // call), ends what it made since.
    void unKeepAuthorizationHandle(uint64_t handle);
    void dump();
    // The expiry pass the housekeeper runs: idle sessions past the time-out
    // go, and with each what it made.
    void janitor();

private:
    SessionMgr(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorTicks, int32_t idleTimeout,
               SecondsClock clock);

    std::string password_;
    ExpiringHandleTable sessions_;
};
