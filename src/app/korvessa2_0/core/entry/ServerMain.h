#pragma once

// The server main: brings the server up, waits until it is asked to stop and
// tears it down again, in the console or as a service. Its object lives for
// the run; its destructor is the clean-up.
class ServerMain {
public:
    ServerMain();
    ~ServerMain();
    ServerMain(const ServerMain&) = delete;
    ServerMain& operator=(const ServerMain&) = delete;

    // Runs the server; the options come from the saved command line.
    static int run(int argc, char** argv);

    void createLogger(const char* path, int flags);
    // Scans the options and loads the configuration; false when start-up
    // cannot go on (the reason has been logged).
    bool parseCommandLine(int argc, char** argv);
    // Deletes the process-wide objects that exist, the logger last.
    void deleteSingletons();
};
