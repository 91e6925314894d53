#pragma once
// The server side of the run benchmark, in this process: a configuration
// whose data directory is a scratch folder, a SQLite repository as the
// process-wide pool, the statistics manager, the run-job factory, the default
// profile, two korvagent managers serving the pair, and the definitions of
// job "J" (group G1 with pair p1 on table T; profile "bench", which sorts in
// the server when asked). The destructor ends all of it and removes the
// scratch folder.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "BenchPair.h"

class RunJobFactory;

class BenchServer {
public:
    BenchServer() = default;
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Call before start: the managers' agents deflate their row-hash frames.
    void deflateBlocks() { deflateBlocks_ = true; }
    bool start(const std::string& scratchParent, const BenchPair& pair, bool serverSort, std::string& error);
    RunJobFactory* factory() const { return factory_; }
    std::string root() const { return root_; }
    pid_t sourceManager() const { return sourcePid_; }
    pid_t targetManager() const { return targetPid_; }

private:
    bool startManager(const std::string& database, pid_t& pid, uint16_t& port, std::string& error);
    bool define(bool serverSort, std::string& error);

    std::string root_;
    std::string repository_;
    pid_t sourcePid_ = -1;
    pid_t targetPid_ = -1;
    uint16_t sourcePort_ = 0;
    uint16_t targetPort_ = 0;
    RunJobFactory* factory_ = nullptr;
    bool deflateBlocks_ = false;
};
