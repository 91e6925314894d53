#pragma once
#include <cstdint>

class ServerConfig;

// The server main: brings the server up in a fixed order, waits until it is
// asked to stop and tears it down again in a fixed order, in the console or as
// a service. Its object lives for the run; its destructor is the clean-up,
// which deletes exactly the process-wide objects made so far.
class ServerMain {
public:
    ServerMain();
    ~ServerMain();
    ServerMain(const ServerMain&) = delete;
    ServerMain& operator=(const ServerMain&) = delete;

    // Runs the server; the options come from the saved command line. 0 after
    // a normal run, 1 when start-up failed.
    static int run(int argc, char** argv);

    void createLogger(const char* path, int flags);
    // Scans the options and loads the configuration; false when start-up
    // cannot go on (the reason has been logged).
    bool parseCommandLine(int argc, char** argv);
    bool printBanner();
    void createServer(int poolSize);
    void createSessionMgr();
    void createMetaSessionFactory();
    bool connectPersistence(int32_t maxConnections, ServerConfig* config);
    void createAgentMgrRegistry();
    bool loadSortLibrary();
    bool createStatsMgr(int32_t count);
    bool createStatsReaderFactory();
    bool createRunJobFactory();
    // Runs that were under way when the server last ended without finishing
    // them: recorded as interrupted, each named in the log.
    void recordInterruptedRuns();
    bool loadDefaultProfile();
    // Reads (or at first start creates) the key of the stored logon passwords.
    bool prepareConnectionKey();
    void installMessageHooks();
    // Deletes the process-wide objects that exist, the logger last.
    void deleteSingletons();
    enum class StartUp { Started, Stopped, Failed };
    // Every step from the banner to the started listener; Failed at the first
    // step that fails (it has logged why), Stopped when a stop control came
    // before the server was started. The objects made so far stay until the
    // clean-up.
    StartUp startServer(bool asService);

private:
    // What the clean-up must leave to serving threads that did not stop in
    // time: the server object and the logger always, and everything else
    // too when one of them was inside an operation.
    bool keepServer_ = false;
    bool keepEverything_ = false;
};
