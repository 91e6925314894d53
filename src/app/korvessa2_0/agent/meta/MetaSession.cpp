#include "app/korvessa2_0/agent/meta/MetaSession.h"

#include "app/korvessa2_0/core/log/Logger.h"

void MetaSessionImp::dump()
{
    HandleObjImp::dump();
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tConn handles");
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tList handles");
}

MetaSession::MetaSession() : HandleObj(new MetaSessionImp()) {}

void MetaSession::dump() { body().dump(); }
