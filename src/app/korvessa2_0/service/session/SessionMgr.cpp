/*
 * Keeps the table of client authorization sessions and the service password. Sessions enter with
 * newAuthorizationHandle and are kept and unkept around each call. They leave by explicit delete
 * or by janitor expiry. Either way endObjectsOfSession runs for the handle. The password is read
 * from the configuration directory, and checkPassword compares against it.
 */
#include "app/korvessa2_0/service/session/SessionMgr.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/service/session/Session.h"
#include "app/korvessa2_0/service/session/SessionObjects.h"
#include "platform/os/PasswordFile.h"

namespace {

// The one error line of a password file that cannot serve, beside the
// library-style line that may precede it.
void refusePasswordFile(const std::string& path, const std::string& reason)
{
    // The reason text comes from passwordFileReason for the failed read.
    Logger::log(logger, Logger::Error, 0, "Cannot use the service password file '%s': %s", path.c_str(),
                reason.c_str());
}

bool traceOn(uint32_t bit)
{
    ServerConfig* config = ServerConfig::getInstance();
    // Without a server configuration, tracing is off.
    return config && config->isTraceOn(bit);
}

} // namespace

SessionMgr* SessionMgr::instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorTicks,
                                 int32_t idleTimeout, SecondsClock clock)
{
    // The arguments are passed straight to create, including the clock, which is moved.
    return create(houseKeeper, tableSize, janitorTicks, idleTimeout, std::move(clock));
}

SessionMgr::SessionMgr(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorTicks, int32_t idleTimeout,
                       SecondsClock clock)
    : sessions_("Session Manager", houseKeeper, tableSize, janitorTicks, idleTimeout,
                traceOn(ServerConfig::TRACE_SESSION_TABLE), std::move(clock), [](const std::vector<uint64_t>& expired) {
                    // Sessions that expire in a sweep have their objects ended through this
                    // callback, just as an explicit delete does.
                    for (uint64_t handle : expired)
                        endObjectsOfSession(handle);
                })
{ }

bool SessionMgr::initPassword()
{
    ServerConfig* config = ServerConfig::getInstance();
    // Without a configuration the file is looked for in the current directory.
    std::string directory = config ? config->getConfDirectory() : std::string(".");
    return initPasswordFrom(directory + "/password.txt");
}

bool SessionMgr::initPasswordFrom(const std::string& path)
{
    Logger::log(logger, Logger::Info, 0, "initPassword() ...");
    // The old password is cleared first, so a failed read leaves none behind.
    password_.clear();
    const PasswordFileResult result = readPasswordFile(path, password_);
    if (result.status == PasswordFileStatus::OpenFailed)
        Logger::log(logger, Logger::Info, 0, "Couldn't open password (%d)", result.error);
    else if (result.status == PasswordFileStatus::ReadFailed)
        Logger::log(logger, Logger::Info, 0, "Read failed (%d)", result.error);
    // Any status other than Ok refuses the file, including ones that had no log line above.
    if (result.status != PasswordFileStatus::Ok) {
        refusePasswordFile(path, passwordFileReason(result));
        return false;
    }
    // A file readable by group or others is still used; it only draws a warning.
    if (result.mode & (S_IRGRP | S_IROTH))
        Logger::log(logger, Logger::Warning, 0,
                    "The service password file '%s' is readable by other users; make it mode 0600", path.c_str());
    return true;
}

bool SessionMgr::checkPassword(const char* password) const
{
    // A null password never matches, not even an empty stored one.
    if (!password)
        return false;
    // Every byte of the longer text is compared whatever the earlier ones
    // gave, so the time taken tells a client nothing of how much matched.
    const size_t given = std::strlen(password);
    const size_t longer = given > password_.size() ? given : password_.size();
    // A length mismatch alone makes the result false. For example, "abc" against "abcd" compares
    // four bytes, the missing one as 0, and starts from 1.
    unsigned difference = given != password_.size() ? 1u : 0u;
    for (size_t i = 0; i < longer; ++i) {
        const unsigned char stored = i < password_.size() ? static_cast<unsigned char>(password_[i]) : 0;
        const unsigned char offered = i < given ? static_cast<unsigned char>(password[i]) : 0;
        // Bits are or-ed in, never cleared, so one differing byte fails the whole check.
        difference |= static_cast<unsigned>(stored ^ offered);
    }
    return difference == 0;
}

uint64_t SessionMgr::newAuthorizationHandle()
{
    bool trace = traceOn(ServerConfig::TRACE_SESSIONS);
    if (trace)
        Logger::log(logger, Logger::Info, 0, "SessionMgr::newAuthorizationHandle(). Entered");
    // The table owns the session once insert returns; a full table throws
    // and the session goes with the pointer.
    std::unique_ptr<Session> session(new Session());
    const uint64_t handle = sessions_.insert(session.get());
    // Ownership passes to the table only after insert returns, so a throw from insert still frees
    // the session.
    session.release();
    if (trace)
        Logger::log(logger, Logger::Info, 0,
                    "SessionMgr::newAuthorizationHandle(). Returning (0x%.16" PRIx64 ", 0x%.16" PRIxPTR ")", handle,
                    static_cast<uintptr_t>(0));
    return handle;
}

void SessionMgr::deleteAuthorizationHandle(uint64_t handle)
{
    if (traceOn(ServerConfig::TRACE_SESSIONS))
        Logger::log(logger, Logger::Info, 0, "SessionMgr::deleteAuthorizationHandle(0x%.16" PRIx64 ")", handle);
    // The table entry goes first, then the objects made for the session.
    sessions_.remove(handle);
    endObjectsOfSession(handle);
}

Session* SessionMgr::keepAuthorizationHandle(uint64_t handle)
{
    // The dynamic_cast yields null when the kept object is not a Session.
    Session* session = dynamic_cast<Session*>(sessions_.keep(handle));
    if (traceOn(ServerConfig::TRACE_SESSIONS))
        Logger::log(logger, Logger::Info, 0, "SessionMgr::keepAuthorizationHandle(0x%.16" PRIx64 ")", handle);
    return session;
}

void SessionMgr::unKeepAuthorizationHandle(uint64_t handle)
{
    // unkeep reports whether the session is still live after this call.
    const bool live = sessions_.unkeep(handle);
    if (traceOn(ServerConfig::TRACE_SESSIONS))
        Logger::log(logger, Logger::Info, 0, "SessionMgr::unKeepAuthorizationHandle(0x%.16" PRIx64 ")", handle);
    // The sweep of the stop ran while this call could still make objects for
    // the session (their owner is set after they enter their table); this
    // call's objects are all made now.
    if (!live)
        endObjectsOfSession(handle);
}

void SessionMgr::dump()
{
    Logger::log(logger, Logger::Info, 0, "===============================================");
    Logger::log(logger, Logger::Info, 0, "Session MGR");
    sessions_.dump();
}

void SessionMgr::janitor()
{
    // Expiry sweeps run from here; expired handles go to the callback set in the constructor.
    sessions_.expire();
}
