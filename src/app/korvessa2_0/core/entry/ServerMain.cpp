/*
 * Brings the server up step by step, waits until it is asked to stop, and tears it down again.
 * run() makes a ServerMain and its logger, then startServer() goes through the steps in order:
 * command line and configuration, banner, server object, session managers, persistence, agent
 * table, sort library, stats and run-job factories, default profile, interrupted runs, threads,
 * passwords and finally the listener. The create steps build process-wide instances that later
 * steps fetch with getInstance(), so their order matters. The stop control in ServiceControl is
 * handed the logger and server as they appear, and it is checked before the listener opens and
 * again before the server is declared started. deleteSingletons(), run from the destructor,
 * removes the instances, and it keeps some when serving threads outlived shutdown.
 */
#include "app/korvessa2_0/core/entry/ServerMain.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/korvessa2_0/agent/channel/AgentDatatypesSource.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/defs/connection/ConnectionKeyCheck.h"
#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/crash/CrashDump.h"
#include "app/korvessa2_0/core/crash/StackTrace.h"
#include "app/korvessa2_0/core/entry/ProductInfo.h"
#include "app/korvessa2_0/core/entry/SavedCommandLine.h"
#include "app/korvessa2_0/core/entry/ServiceControl.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/repository/RepositoryUpgrade.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/core/server/RandomSeed.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "app/korvessa2_0/stats/history/RunsUnderWay.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"
#include "platform/kit/RWZone.h"
#include "platform/os/HostDescription.h"
#include "platform/kit/RWxmsg.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

// Sizes and tick counts handed to the constructors below. The stats reader factory and the run-job
// factory share kHandleTableSize, kHandleJanitorTicks and kHandleIdleSeconds.
const int kServingPoolSize = 10;
const int32_t kRepositoryPoolSize = 20;
const int32_t kSessionJanitorTicks = 30;
const int32_t kHandleTableSize = 100;
const int32_t kHandleJanitorTicks = 480;
const int32_t kHandleIdleSeconds = 3600;
const int32_t kStatsMgrCount = 5000;
// kLabel is stored as the host label and printed after "for" in the banner, and kNotice is logged
// as a banner line of its own.
const char* const kLabel = "None";
const char* const kNotice = "Finds the rows that differ between a source and a target table.";

// The name of the operating system the server runs on, for the banner.
std::string platformName()
{
    // A host that cannot be described gives "Unknown" rather than an empty or partial name.
    const HostDescription host = describeHost();
    return host.known ? host.systemName : "Unknown";
}

// Sends warnings and info from the core layer to the server log. A null text is logged as empty,
// so %s is never handed a null pointer.
void coreMessageHandler(int number, const char* text)
{
    Logger::log(logger, Logger::Info, 0, "Core layer warning/info : (%d), %s", number, text ? text : "");
}

// Logs at Info level like the non-fatal handler, then runs the current stack trace hook when one
// is installed.
void coreFatalHandler(int number, const char* text)
{
    Logger::log(logger, Logger::Info, 0, "Core layer fatal error: (%d), %s", number, text ? text : "");
    if (currentStackTraceHook)
        currentStackTraceHook();
}

// These adapters fit the three-argument shape of the event callbacks; the middle argument is
// dropped.
void eventAdapter(int number, int, const char* text)
{
    coreMessageHandler(number, text);
}

void fatalAdapter(int number, int, const char* text)
{
    coreFatalHandler(number, text);
}

// Tests hold start-up before the listener for this many milliseconds (a stop
// ends the hold), so that a stop can be sent at that point.
void holdStartUpForTests()
{
    // An unset, non-numeric or non-positive value gives no hold, because atoi returns 0 for text
    // that is not a number. For example, 500 waits up to 500 ms and ends early if a stop arrives.
    const char* text = std::getenv("KORVESSA_TEST_HOLD_STARTUP_MS");
    const int milliseconds = text ? std::atoi(text) : 0;
    if (milliseconds <= 0)
        return;
    Logger::log(logger, Logger::Info, 0, "Start-up held for %d ms before the listener", milliseconds);
    // A stop that ends the wait is picked up by the serviceStopRequested check in startServer,
    // which then returns Stopped.
    waitForServiceStopFor(milliseconds);
}

// A date-time as local "YYYY-MM-DD hh:mm:ss", "unknown" when not set.
std::string localText(const RWDateTime& when)
{
    // An invalid date-time has no fields worth formatting, so it is reported as "unknown".
    if (!when.isValid())
        return "unknown";
    std::tm fields{};
    when.extract(&fields);
    // The format produces 19 characters for a four-digit year, which is well within the 40-byte
    // buffer.
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}

} // namespace

ServerMain::ServerMain() = default;

ServerMain::~ServerMain()
{
    deleteSingletons();
}

// Sets the shared logger variable that every Logger::log call in this file uses. Handing it to the
// service control lets stop and status records go to the log instead of standard output.
void ServerMain::createLogger(const char* path, int flags)
{
    logger = Logger::instance(path, flags);
    setServiceLogger(logger);
}

// Options are scanned from argv[1], and the loop stops at the first bad one. For example, "-root
// /opt/k -c srv.cfg" gives root "/opt/k" and configFile "srv.cfg". A "-c" with nothing after it
// logs "-c expected filename" and returns false before any configuration is read.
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
                Logger::log(logger, Logger::Error, 0, "-c expected filename");
                error = true;
            }
        } else if (std::strcmp(arg, "-install_service") == 0 || std::strcmp(arg, "-uninstall_service") == 0 ||
                   std::strcmp(arg, "-auto_start") == 0 || std::strcmp(arg, "-manual_start") == 0 ||
                   std::strcmp(arg, "-start_service") == 0) {
            // handled by the program entry
        } else if (std::strcmp(arg, "-name") == 0 || std::strcmp(arg, "-display_name") == 0) {
            // The value after -name or -display_name is stepped over so it is not read as an
            // option. A missing value is still an error.
            if (i + 1 < argc) {
                ++i;
            } else {
                Logger::log(logger, Logger::Error, 0, "%s expected name", arg);
                error = true;
            }
        } else if (std::strcmp(arg, "-root") == 0) {
            if (i + 1 < argc) {
                root = argv[++i];
            } else {
                Logger::log(logger, Logger::Error, 0, "-root expected path");
                error = true;
            }
        } else {
            Logger::log(logger, Logger::Error, 0, "Unrecognized parameter '%s'", arg);
            error = true;
        }
    }
    if (error)
        return false;

    // Creates the configuration singleton with the root and file from the options (empty strings
    // when they were not given). Later steps fetch it with getInstance().
    ServerConfig* config = ServerConfig::instance(root, configFile);
    // A reset of the sort memory reaches the external sort library.
    config->setSortLimitListener([](uint64_t bytes) { NSortLibrary::instance()->setAvailableMemory(bytes); });
    if (!config->readFile())
        return false;
    config->dump();
    // The log file moves to the logs directory that the configuration names. For example, logs
    // directory /var/k/logs gives /var/k/logs/korvessa.log. Start-up fails when there is no logger
    // or the file cannot be opened.
    const std::string logFile = config->getLogsDirectory() + "/" + "korvessa.log";
    if (!logger || !logger->openLogFile(logFile.c_str()))
        return false;
    config->dump();
    return true;
}

// Fills the HostInfo singleton from the configuration and the product constants, then logs the
// banner through its getters. The port shown is the configured one, which may be 0; startServer
// logs the bound port later. This step returns true in every case.
bool ServerMain::printBanner()
{
    HostInfo* host = HostInfo::instance();
    host->setPort(ServerConfig::getInstance()->getListenPort());
    host->setProductName(ProductInfo::productName);
    host->setVersion(ProductInfo::version);
    host->setBuild(ProductInfo::build);
    host->setLabel(kLabel);
    host->setPlatform(platformName());
    host->setNotice(kNotice);

    Logger::log(logger, Logger::Info, 0, "%s %s %s", host->getProductName().c_str(), host->getVersion().c_str(),
                host->getBuild().c_str());
    // __DATE__ and __TIME__ are the date and time at which this source file was built.
    Logger::log(logger, Logger::Info, 0, "%s for %s on %s %s", host->getPlatform().c_str(), host->getLabel().c_str(),
                __DATE__, __TIME__);
    Logger::log(logger, Logger::Info, 0, "%s listening on %d", host->getHostName().c_str(), host->getPort());
    Logger::log(logger, Logger::Info, 0, "%s", host->getNotice().c_str());
    Logger::log(logger, Logger::Info, 0, "Using %s: %s", "PATH", host->getPath().c_str());
    Logger::log(logger, Logger::Info, 0, "Current working directory: %s", host->getCurrentDirectory().c_str());
    return true;
}

void ServerMain::createServer(int poolSize)
{
    // The server's threads read requests with the generated dispatcher, and
    // its shutdown ends the running jobs of the run-job factory.
    qv::setDispatcher(soap_serve);
    KorvessaServer* server = KorvessaServer::instance(poolSize);
    // The lambda looks up the run-job factory each time it is called, because that factory is
    // created later in start-up and may not exist yet, or may already be gone.
    server->setRunningJobsStop([](bool cancel) {
        if (RunJobFactory* factory = RunJobFactory::getInstance())
            factory->stopRunningJobs(cancel);
    });
}

// Needs the server's housekeeper, so it must come after createServer. The handle count and timeout
// come from the configuration; the janitor ticks are fixed.
void ServerMain::createSessionMgr()
{
    ServerConfig* config = ServerConfig::getInstance();
    SessionMgr::instance(KorvessaServer::getInstance()->getHouseKeeper(), config->getNumberAuthorizationHandles(),
                         kSessionJanitorTicks, config->getAuthorizationHandleTimeout());
}

void ServerMain::createMetaSessionFactory()
{
    ServerConfig* config = ServerConfig::getInstance();
    MetaSessionFactory::instance(KorvessaServer::getInstance()->getHouseKeeper(), config->getNumberMetaSessionHandles(),
                                 kSessionJanitorTicks, config->getMetaSessionHandleTimeout());
}

bool ServerMain::connectPersistence(int32_t maxConnections, ServerConfig* config)
{
    // Steps in order: resolve the type name, set KVN_ADMIN when it applies, build the pool,
    // connect, check the version, then upgrade. A failure before the upgrade returns false with
    // its reason logged.
    DBType type = Persistence::dbTypeFromName(config->getPersistenceDbType());
    if (type == DBTypeUnknown) {
        Logger::log(logger, Logger::Error, 0, "Unrecognized database type '%s'",
                    config->getPersistenceDbType().c_str());
        return false;
    }
    // For this type, the setting is put into the process environment before the pool is built. The
    // 1 passed to setenv overwrites any value already there.
    if (type == DBTypeSarvexQtl && !config->getKvnAdmin().empty()) {
        std::string setting = "KVN_ADMIN=" + config->getKvnAdmin();
        setenv("KVN_ADMIN", config->getKvnAdmin().c_str(), 1);
        Logger::log(logger, Logger::Info, 0, "Setting %s", setting.c_str());
    }
    Persistence* persistence = Persistence::instance(
        maxConnections, type, config->getPersistenceDbInstance(), config->getPersistenceDbUsername(),
        config->getPersistenceDbPassword(), config->getPersistenceDbName(), config->getPersistenceDbPort());
    // Short-circuits, so a null or invalid persistence object is never asked to connect.
    bool connected = persistence && persistence->isValid() && persistence->connect();
    if (!connected) {
        Logger::log(logger, Logger::Error, 0, "Could not connect to the persistence database.");
        return false;
    }
    // Three lines are logged: the version this server needs, and the database's current and
    // minimum versions, so the gap can be read from the log.
    if (!persistence->isVersionCompatible()) {
        Logger::log(logger, Logger::Error, 0, "The persistence database must be at least version '%" PRIu64 "'.",
                    static_cast<uint64_t>(Persistence::SERVER_VERSION));
        Logger::log(logger, Logger::Error, 0, "The persistence database has current version '%" PRIu64 "'.",
                    persistence->getCurrentVersion());
        Logger::log(logger, Logger::Error, 0, "The persistence database has minimum version '%" PRIu64 "'.",
                    persistence->getMinimumVersion());
        Logger::log(logger, Logger::Error, 0, "Your persistence database needs to be upgraded.");
        return false;
    }
    // A repository made by an older schema script gets what the scripts now
    // seed. A failure is logged and leaves it as it was: the server still
    // runs on it, as it did before.
    RepositoryUpgrade::run(*persistence);
    return true;
}

void ServerMain::createAgentMgrRegistry()
{
    // The repository's boot count seeds the agent sync table, so this step needs persistence
    // connected first; the count is narrowed to int32_t.
    RHSAgentSyncTable::instance(static_cast<int32_t>(Persistence::getInstance()->getBootCount()));
    installAgentDatatypesSource();
}

bool ServerMain::loadSortLibrary()
{
    // A library that cannot be loaded has been logged by load(); the server
    // runs on without it, and a run that would sort in the server is refused
    // when it reserves its sort memory.
    NSortLibrary::instance()->load();
    return true;
}

bool ServerMain::createStatsMgr(int32_t count)
{
    // False only when the stats manager instance could not be made.
    return StatsMgr::instance(count) != nullptr;
}

bool ServerMain::createStatsReaderFactory()
{
    return StatsReaderFactory::instance(KorvessaServer::getInstance()->getHouseKeeper(), kHandleTableSize,
                                        kHandleJanitorTicks, kHandleIdleSeconds) != nullptr;
}

void ServerMain::recordInterruptedRuns()
{
    // Without a repository there is nothing to record. A single "now" is used, so every
    // interrupted run shows the same stop time in the repository and in the log.
    Persistence* persistence = Persistence::getInstance();
    if (!persistence)
        return;
    DBConnection connection(*persistence);
    const RWDateTime now = RWDateTime::now();
    std::vector<RunsUnderWay::Interrupted> runs;
    // The runs that recordInterrupted returns are listed even when it reports a failure, which is
    // logged once.
    if (!RunsUnderWay::recordInterrupted(connection, now, runs))
        Logger::log(logger, Logger::Error, 0, "The runs left under way by the last server could not all be recorded.");
    for (const RunsUnderWay::Interrupted& run : runs)
        Logger::log(logger, Logger::Warning, 0,
                    "Run %u of job id %u, started %s, was interrupted: the server ended before the run did. It is "
                    "recorded as a cancelled run that stopped at %s.",
                    run.runId, run.jobId, localText(run.start).c_str(), localText(now).c_str());
}

bool ServerMain::createRunJobFactory()
{
    return RunJobFactory::instance(KorvessaServer::getInstance()->getHouseKeeper(), kHandleTableSize,
                                   kHandleJanitorTicks, kHandleIdleSeconds) != nullptr;
}

bool ServerMain::loadDefaultProfile()
{
    return DefaultProfile::load();
}

bool ServerMain::prepareConnectionKey()
{
    std::string error;
    // Only a failure to prepare the key stops start-up; the cipher's error text is logged as
    // given.
    if (!ConnectionPasswordCipher::prepareKey(error)) {
        Logger::log(logger, Logger::Error, 0, "%s", error.c_str());
        return false;
    }
    // A key that cannot read the stored passwords is said once, here; the
    // server still starts, so that the passwords can be set again.
    DBConnection pooled(*Persistence::instance());
    const ConnectionKeyCheck check = ConnectionKeyCheck::run(pooled);
    if (!check.unreadable.empty())
        Logger::log(logger, Logger::Error, 0, "%s", check.message().c_str());
    return true;
}

void ServerMain::installMessageHooks()
{
    // Core events and warnings go to the log at Info level, and fatal errors go to
    // coreFatalHandler through both the callback table and the separate fatal callback.
    // continueAfterCallback is set to 1. These hooks are installed only after the listener is up.
    qvEventCallbacks* callbacks = qvGetEventCallback();
    callbacks->eventCallback = eventAdapter;
    callbacks->warningCallback = eventAdapter;
    callbacks->fatalCallback = fatalAdapter;
    callbacks->continueAfterCallback = 1;
    qvSetFatalErrorCallback(coreFatalHandler);
}

void ServerMain::deleteSingletons()
{
    // A thread left in an operation may still use any of them.
    if (keepEverything_)
        return;
    // The service server pointer is cleared before the server is destroyed. Persistence and
    // ServerConfig are removed after the managers and factories above them, and the logger goes
    // last.
    DefaultProfile::destroy();
    // The stop control no longer reaches the server once it is going.
    setServiceServer(nullptr);
    if (!keepServer_)
        KorvessaServer::destroyInstance();
    NSortLibrary::destroyInstance();
    RunJobFactory::destroyInstance();
    StatsReaderFactory::destroyInstance();
    StatsMgr::destroyInstance();
    MetaSessionFactory::destroyInstance();
    SessionMgr::destroyInstance();
    HostInfo::destroyInstance();
    RHSAgentSyncTable::destroyInstance();
    Persistence::destroyInstance();
    ServerConfig::destroyInstance();
    // The service logger is cleared even when the server is kept, so later status reports fall
    // back to standard output.
    setServiceLogger(nullptr);
    // With the server kept for still-running threads, the logger is kept for them too.
    if (keepServer_)
        return;
    logger = nullptr;
    Logger::destroyInstance();
}

ServerMain::StartUp ServerMain::startServer(bool asService)
{
    // Checked before the configuration is read, so a failure here is logged through the logger
    // that run() created.
    if (!qvCheckMessageCatalog()) {
        Logger::log(logger, Logger::Error, 0, "The message catalog could not be loaded.");
        return StartUp::Failed;
    }
    // Options come from the saved command line, not from run()'s arguments.
    if (!parseCommandLine(SavedCommandLine::argc(), SavedCommandLine::argv()))
        return StartUp::Failed;
    printBanner();
    seedRandomOnce();
    // The server exists before the stop control can reach it. If a stop came earlier,
    // setServiceServer reports it and the server is shut down at once, and start-up goes on until
    // the check before the listener returns Stopped.
    createServer(kServingPoolSize);
    // A stop control that arrived before the server object existed.
    if (setServiceServer(KorvessaServer::getInstance()))
        KorvessaServer::getInstance()->shutdown(true);
    createSessionMgr();
    createMetaSessionFactory();
    ServerConfig* config = ServerConfig::getInstance();
    // A Failed return leaves the objects made so far for the destructor to delete.
    if (!connectPersistence(kRepositoryPoolSize, config))
        return StartUp::Failed;
    createAgentMgrRegistry();
    // The chain short-circuits: the first false stops it, and the later factories are not made.
    if (!loadSortLibrary() || !createStatsMgr(kStatsMgrCount) || !createStatsReaderFactory() ||
        !createRunJobFactory() || !loadDefaultProfile())
        return StartUp::Failed;
    recordInterruptedRuns();
    KorvessaServer* server = KorvessaServer::getInstance();
    // The server's threads and housekeeper start only after every factory that takes the
    // housekeeper exists.
    if (!server->start() || !server->startHousekeeper())
        return StartUp::Failed;
    if (!SessionMgr::getInstance()->initPassword())
        return StartUp::Failed;
    if (!prepareConnectionKey())
        return StartUp::Failed;
    holdStartUpForTests();
    // A stop handled by this point keeps the listener closed.
    if (serviceStopRequested()) {
        Logger::log(logger, Logger::Info, 0, "Stop requested during start-up: the listener is not started");
        return StartUp::Stopped;
    }
    if (!server->startListener(config->getListenPort()))
        return StartUp::Failed;
    // With port 0 configured, the real port is the one startListener bound, which boundPort()
    // reports.
    if (config->getListenPort() == 0)
        Logger::log(logger, Logger::Info, 0, "server.listen_port is 0: listening on port %d", server->boundPort());
    if (asService)
        reportServiceRunning();
    installMessageHooks();
    // Under the stop control's lock: a stop logs either before this line and
    // keeps it out, or after it.
    if (!unlessServiceStopRequested([] { Logger::log(logger, Logger::Info, 0, "**** SERVER STARTED ****"); })) {
        Logger::log(logger, Logger::Info, 0, "Stop requested during start-up: the server stops");
        return StartUp::Stopped;
    }
    return StartUp::Started;
}

int ServerMain::run(int, char**)
{
    // The service name set before run() decides service mode; run() ignores its own arguments.
    const bool asService = isRunningAsService();
    // SIGTERM and SIGINT stop a console server the same way as a service.
    registerServiceControlHandler();
    if (asService)
        reportServiceStarting();
    installCrashHandlers();
    std::unique_ptr<ServerMain> server;
    int status = 0;
    try {
        // Sets the local time zone from the operating system before anything formats a date.
        RWZone::local(&RWZone::os());
        server.reset(new ServerMain());
        // Starts with korvessa.log relative to the working directory; parseCommandLine later opens
        // the configured log file.
        server->createLogger("korvessa.log", Logger::ToStdout | Logger::ToFile);
        // A start-up that cannot go on ends the process with a failure status;
        // one that was stopped on the way ends like a normal run.
        if (server->startServer(asService) != StartUp::Failed) {
            KorvessaServer* running = KorvessaServer::getInstance();
            // A Stopped start-up also waits here, on the server that the stop control has already
            // shut down.
            running->waitForShutdown();
            server->keepServer_ = running->servingThreadsLeft();
            server->keepEverything_ = running->operationsLeft() > 0;
        } else {
            status = 1;
        }
    } catch (const KorvessaException& error) {
        Logger::log(logger, Logger::Error, 0, "Caught KorvessaException::%s, msg : %s", error.getName(),
                    error.getMessage());
        status = 1;
    } catch (const RWxmsg& error) {
        Logger::log(logger, Logger::Error, 0, "Caught RWxmsg, msg : %s", error.why());
        status = 1;
    } catch (...) {
        Logger::log(logger, Logger::Error, 0, "Caught unrecognized exception!");
        status = 1;
    }
    // Read before reset(), which destroys the object that holds the flag.
    const bool threadsLeft = server && server->keepServer_;
    server.reset();
    if (asService)
        reportServiceStopped();
    if (threadsLeft) {
        // Serving threads still run: the process ends here, before exit's
        // clean-up of static objects could pull anything from under them.
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
