/*
 * Gives the session object its log dump: handle, times, key and data pointer, each on its own Info
 * line. Session creates its SessionImp body and passes dump to it.
 */
#include "app/korvessa2_0/service/session/Session.h"

#include <cinttypes>

#include "app/korvessa2_0/core/log/Logger.h"

void SessionImp::dump()
{
    Logger::log(logger, Logger::Info, 0, "\tHandle:            0x%.16" PRIx64, getHandle());
    Logger::log(logger, Logger::Info, 0, "\tCreate time:       0x%.16" PRIx64,
                static_cast<uint64_t>(getCreationTime()));
    Logger::log(logger, Logger::Info, 0, "\tLast access time:  0x%.16" PRIx64,
                static_cast<uint64_t>(getLastAccessTime()));
    // The key is printed as a zero-padded decimal of at least eight digits.
    Logger::log(logger, Logger::Info, 0, "\tKey:               %.8d", getKey());
    Logger::log(logger, Logger::Info, 0, "\tData               0x%.16" PRIxPTR, reinterpret_cast<uintptr_t>(data_));
}

Session::Session() : HandleObj(new SessionImp())
{ }

void Session::dump()
{
    // The work is done in the SessionImp that the constructor handed to HandleObj.
    body().dump();
}
