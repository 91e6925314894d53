#include "app/korvessa2_0/core/entry/ServerMain.h"

#include <memory>

#include "app/korvessa2_0/core/entry/ServiceControl.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWZone.h"
#include "platform/kit/RWxmsg.h"

ServerMain::ServerMain() = default;

ServerMain::~ServerMain() { deleteSingletons(); }

void ServerMain::createLogger(const char* path, int flags) { logger = Logger::instance(path, flags); }

void ServerMain::deleteSingletons()
{
    delete logger;
    logger = nullptr;
}

int ServerMain::run(int, char**)
{
    const bool asService = isRunningAsService();
    if (asService) {
        registerServiceControlHandler();
        reportServiceStarting();
    }
    std::unique_ptr<ServerMain> server;
    try {
        RWZone::local(&RWZone::os());
        server.reset(new ServerMain());
        server->createLogger("korvessa.log", Logger::ToStdout | Logger::ToFile);
        if (asService) {
            reportServiceRunning();
            waitForServiceStop();
        }
    } catch (const KorvessaException& error) {
        Logger::log(logger, 1, 0, "Caught KorvessaException::%s, msg : %s", error.getName(), error.getMessage());
    } catch (const RWxmsg& error) {
        Logger::log(logger, 1, 0, "Caught RWxmsg, msg : %s", error.why());
    } catch (...) {
        Logger::log(logger, 1, 0, "Caught unrecognized exception!");
    }
    server.reset();
    if (asService)
        reportServiceStopped();
    return 0;
}
