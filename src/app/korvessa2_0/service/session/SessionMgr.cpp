#include "app/korvessa2_0/service/session/SessionMgr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/service/session/Session.h"

namespace {

// The one error line of a password file that cannot serve, beside the
// library-style line that may precede it.
void refusePasswordFile(const std::string& path, const std::string& reason)
{
    Logger::log(logger, Logger::Error, 0, "Cannot use the service password file '%s': %s", path.c_str(),
                reason.c_str());
}

bool traceOn(uint32_t bit)
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(bit);
}

} // namespace

SessionMgr* SessionMgr::instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorTicks,
                                 int32_t idleTimeout)
{
    return create(houseKeeper, tableSize, janitorTicks, idleTimeout);
}

SessionMgr::SessionMgr(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorTicks, int32_t idleTimeout)
    : sessions_("Session Manager", houseKeeper, tableSize, janitorTicks, idleTimeout,
                traceOn(ServerConfig::TRACE_SESSION_TABLE))
{ }

bool SessionMgr::initPassword()
{
    ServerConfig* config = ServerConfig::getInstance();
    std::string directory = config ? config->getConfDirectory() : std::string(".");
    return initPasswordFrom(directory + "/password.txt");
}

bool SessionMgr::initPasswordFrom(const std::string& path)
{
    Logger::log(logger, Logger::Info, 0, "initPassword() ...");
    password_.clear();
    // Without blocking, so that a FIFO in the file's place cannot hold start-up;
    // its kind and size are checked on the opened file before anything is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        Logger::log(logger, Logger::Info, 0, "Couldn't open password (%d)", err);
        refusePasswordFile(path, std::strerror(err));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        refusePasswordFile(path, std::strerror(err));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        refusePasswordFile(path, "not a regular file");
        return false;
    }
    if (st.st_size > static_cast<off_t>(MAX_PASSWORD_FILE_BYTES)) {
        close(fd);
        refusePasswordFile(path, "larger than " + std::to_string(MAX_PASSWORD_FILE_BYTES) + " bytes");
        return false;
    }
    if (st.st_mode & (S_IRGRP | S_IROTH))
        Logger::log(logger, Logger::Warning, 0,
                    "The service password file '%s' is readable by other users; make it mode 0600", path.c_str());

    bool readFailed = false;
    char chunk[300];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Logger::log(logger, Logger::Info, 0, "Read failed (%d)", errno);
            readFailed = true;
            break;
        }
        if (n == 0)
            break;
        password_.append(chunk, static_cast<size_t>(n));
        // The file may have grown since it was checked.
        if (password_.size() > MAX_PASSWORD_FILE_BYTES) {
            close(fd);
            password_.clear();
            refusePasswordFile(path, "larger than " + std::to_string(MAX_PASSWORD_FILE_BYTES) + " bytes");
            return false;
        }
    }
    close(fd);
    // Text mode: a carriage return before a line feed is not part of the text.
    std::string text;
    text.reserve(password_.size());
    for (size_t i = 0; i < password_.size(); ++i) {
        if (password_[i] == '\r' && i + 1 < password_.size() && password_[i + 1] == '\n')
            continue;
        text += password_[i];
    }
    password_.swap(text);
    if (!readFailed && !password_.empty() && password_.back() == '\n')
        password_.pop_back();
    if (password_.empty())
        refusePasswordFile(path, readFailed ? "it could not be read" : "it is empty");
    return !password_.empty();
}

bool SessionMgr::checkPassword(const char* password) const
{
    if (!password)
        return false;
    // Every byte of the longer text is compared whatever the earlier ones
    // gave, so the time taken tells a client nothing of how much matched.
    const size_t given = std::strlen(password);
    const size_t longer = given > password_.size() ? given : password_.size();
    unsigned difference = given != password_.size() ? 1u : 0u;
    for (size_t i = 0; i < longer; ++i) {
        const unsigned char stored = i < password_.size() ? static_cast<unsigned char>(password_[i]) : 0;
        const unsigned char offered = i < given ? static_cast<unsigned char>(password[i]) : 0;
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
    sessions_.remove(handle);
}

Session* SessionMgr::keepAuthorizationHandle(uint64_t handle)
{
    Session* session = dynamic_cast<Session*>(sessions_.keep(handle));
    if (traceOn(ServerConfig::TRACE_SESSIONS))
        Logger::log(logger, Logger::Info, 0, "SessionMgr::keepAuthorizationHandle(0x%.16" PRIx64 ")", handle);
    return session;
}

void SessionMgr::unKeepAuthorizationHandle(uint64_t handle)
{
    sessions_.unkeep(handle);
    if (traceOn(ServerConfig::TRACE_SESSIONS))
        Logger::log(logger, Logger::Info, 0, "SessionMgr::unKeepAuthorizationHandle(0x%.16" PRIx64 ")", handle);
}

void SessionMgr::dump()
{
    Logger::log(logger, Logger::Info, 0, "===============================================");
    Logger::log(logger, Logger::Info, 0, "Session MGR");
    sessions_.dump();
}

void SessionMgr::janitor()
{
    sessions_.janitor();
}
