#include "app/korvessa2_0/core/entry/ServerMain.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/entry/SavedCommandLine.h"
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
    delete ServerConfig::getInstance();
    delete logger;
    logger = nullptr;
}

bool ServerMain::parseCommandLine(int argc, char** argv)
{
    std::string root;
    std::string configFile;
    bool error = false;
    for (int i = 1; i < argc && !error; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-c") == 0) {
            if (i + 1 < argc) {
                configFile = argv[++i];
            } else {
                Logger::log(logger, 1, 0, "-c expected filename");
                error = true;
            }
        } else if (std::strcmp(arg, "-install_service") == 0 || std::strcmp(arg, "-uninstall_service") == 0 ||
                   std::strcmp(arg, "-auto_start") == 0 || std::strcmp(arg, "-manual_start") == 0 ||
                   std::strcmp(arg, "-start_service") == 0) {
            // handled by the program entry
        } else if (std::strcmp(arg, "-name") == 0 || std::strcmp(arg, "-display_name") == 0) {
            if (i + 1 < argc) {
                ++i;
            } else {
                Logger::log(logger, 1, 0, "%s expected name", arg);
                error = true;
            }
        } else if (std::strcmp(arg, "-root") == 0) {
            if (i + 1 < argc) {
                root = argv[++i];
            } else {
                Logger::log(logger, 1, 0, "-root expected path");
                error = true;
            }
        } else {
            Logger::log(logger, 1, 0, "Unrecognized parameter '%s'", arg);
            error = true;
        }
    }
    if (error)
        return false;

    ServerConfig* config = ServerConfig::instance(root, configFile);
    if (!config->readFile())
        return false;
    config->dump();
    const std::string logFile = config->getLogsDirectory() + "/" + "korvessa.log";
    if (!logger || !logger->openLogFile(logFile.c_str()))
        return false;
    config->dump();
    return true;
}

int ServerMain::run(int, char**)
{
    const bool asService = isRunningAsService();
    if (asService) {
        registerServiceControlHandler();
        reportServiceStarting();
    }
    std::unique_ptr<ServerMain> server;
    int status = 0;
    try {
        RWZone::local(&RWZone::os());
        server.reset(new ServerMain());
        server->createLogger("korvessa.log", Logger::ToStdout | Logger::ToFile);
        // A start-up that cannot go on ends the process with a failure status.
        if (!server->parseCommandLine(SavedCommandLine::argc(), SavedCommandLine::argv()))
            status = 1;
        else if (asService) {
            reportServiceRunning();
            waitForServiceStop();
        }
    } catch (const KorvessaException& error) {
        Logger::log(logger, 1, 0, "Caught KorvessaException::%s, msg : %s", error.getName(), error.getMessage());
        status = 1;
    } catch (const RWxmsg& error) {
        Logger::log(logger, 1, 0, "Caught RWxmsg, msg : %s", error.why());
        status = 1;
    } catch (...) {
        Logger::log(logger, 1, 0, "Caught unrecognized exception!");
        status = 1;
    }
    server.reset();
    if (asService)
        reportServiceStopped();
    return status;
}
