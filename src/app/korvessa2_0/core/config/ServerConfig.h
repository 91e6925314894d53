#pragma once
// The server's runtime parameters: the "server." keys of korvessa.cfg, the
// installation directories and the thread and sort-memory sizes fitted to the
// free virtual memory. One instance per process; getters read without a lock.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWMutexLock.h"

class ServerConfig : public ProcessWide<ServerConfig> {
public:
    // Bits of server.trace_flags; test them with isTraceOn.
    static const uint32_t TRACE_HOUSEKEEPER = 0x1; // housekeeper tick lines
    static const uint32_t TRACE_SESSION_TABLE = 0x2; // "Session Manager" handle table
    static const uint32_t TRACE_SESSIONS = 0x4; // sessions and metadata sessions
    static const uint32_t TRACE_RUN_THREADS = 0x8; // threads of a run
    static const uint32_t TRACE_SQL = 0x10; // repository SQL statements
    static const uint32_t TRACE_RUN_JOB_FACTORY = 0x20; // run-job factory and its table
    static const uint32_t TRACE_AGENT_XML = 0x40; // agent requests, replies and starts
    static const uint32_t TRACE_META_AGENT = 0x80; // metadata agents get " trace "
    static const uint32_t TRACE_META_AGENT_DEBUG = 0x100; // metadata agents get " debugme "
    static const uint32_t TRACE_ROWHASH_AGENT_DEBUG = 0x200; // row-hash agents get " debugme "
    static const uint32_t TRACE_COOS_AGENT_DEBUG = 0x400; // confirm agents get " debugme "
    static const uint32_t TRACE_COMPARE_ROWS = 0x800; // rows of the initial comparison step
    static const uint32_t TRACE_DATATYPE_MAPPINGS = 0x1000; // datatype mappings of a connection

    // Sizing constants (bytes).
    static const uint64_t SORT_MEMORY_PER_COMPARISON = 104857600ULL; // 100 MB
    static const uint64_t MEMORY_PER_COMPARISON_THREAD = 80314368ULL;
    static const uint64_t MEMORY_RESERVE = 29360128ULL; // 28 MB
    static const uint64_t AVAILABLE_MEMORY_CAP = 3221225472ULL; // 3 GB

    // Key text -> (line number, value text).
    typedef std::map<std::string, std::pair<int, std::string>> EntryMap;

    // The first call creates the process-wide instance; later calls return it
    // and ignore their arguments.
    static ServerConfig* instance(const std::string& rootDirectory, const std::string& configFile)
    {
        return create(rootDirectory, configFile);
    }

    // Built-in defaults; measures the available memory. Tests may build their
    // own instances; only instance() sets the process-wide one.
    ServerConfig(const std::string& rootDirectory, const std::string& configFile);
    ~ServerConfig();
    ServerConfig(const ServerConfig&) = delete;
    ServerConfig& operator=(const ServerConfig&) = delete;

    // Locates the directories and reads the configuration file once.
    bool readFile();

    int32_t getListenPort() const { return listenPort_; }
    std::string getDataDirectory() const { return dataDirectory_; }
    std::string getLogsDirectory() const { return logsDirectory_; }
    std::string getConfDirectory() const { return confDirectory_; }
    std::string getPersistenceDbType() const { return dbType_; }
    std::string getPersistenceDbInstance() const { return dbInstance_; }
    std::string getPersistenceDbUsername() const { return dbUsername_; }
    std::string getPersistenceDbPassword() const { return dbPassword_; }
    std::string getPersistenceDbName() const { return dbName_; }
    std::string getPersistenceDbPort() const { return dbPort_; }
    std::string getKvnAdmin() const { return kvnAdmin_; }
    int32_t getNumberAuthorizationHandles() const { return numberAuthorizationHandles_; }
    int32_t getAuthorizationHandleTimeout() const { return authorizationHandleTimeout_; }
    int32_t getNumberMetaSessionHandles() const { return numberMetaSessionHandles_; }
    int32_t getMetaSessionHandleTimeout() const { return metaSessionHandleTimeout_; }
    int32_t getMaxConcurrentJobs() const { return maxConcurrentJobs_.load(std::memory_order_relaxed); }
    int32_t getMaxConcurrentComparisonThreads() const { return maxComparisonThreads_.load(std::memory_order_relaxed); }
    uint32_t getWorkerStackSize() const { return workerStackSize_; }
    uint32_t getRunnerStackSize() const { return runnerStackSize_; }
    uint32_t getRowhashStackSize() const { return rowhashStackSize_; }
    uint32_t getNsortStackSize() const { return nsortStackSize_; }
    uint32_t getCoosStackSize() const { return coosStackSize_; }
    uint32_t getTraceFlags() const { return traceFlags_.load(std::memory_order_relaxed); }
    uint64_t getMaxNsortMemory() const { return maxNsortMemory_.load(std::memory_order_relaxed); }
    uint64_t getMaxComparisonNsortMemory() const { return maxComparisonNsortMemory_.load(std::memory_order_relaxed); }
    int32_t getNsortWaitingThreshold() const { return nsortWaitingThreshold_.load(std::memory_order_relaxed); }
    int32_t getNsortCompareFunctionPoolSize() const { return nsortCompareFunctionPoolSize_; }

    // Located directories, the file read, the last failure and the sizing figures.
    std::string getRootDirectory() const { return rootDirectory_; }
    std::string getConfigFilePath() const { return configFilePath_; }
    std::string getErrorText() const;
    uint64_t getAvailableMemory() const { return availableMemory_; }
    int32_t getDefaultComparisonThreads() const { return defaultComparisonThreads_; }
    uint64_t getDefaultNsortMemory() const { return defaultNsortMemory_; }

    // True when the trace flags and the mask have a bit in common.
    bool isTraceOn(uint32_t mask) const { return (traceFlags_.load(std::memory_order_relaxed) & mask) != 0; }

    // Runtime values: log them all; change one of the resettable ones.
    void dump();
    // False when nothing changed; *why (when given) then says why: a line
    // that is no "key value", a key that cannot change while the server runs,
    // or a value that cannot be read.
    bool setValue(const std::string& text, std::string* why = nullptr);
    // Told the new byte count when a reset changes server.max_nsort_memory,
    // after the configuration's lock is released: the start-up passes it on to
    // the external sort library, which the core does not know.
    void setSortLimitListener(std::function<void(uint64_t bytes)> listener);

    // Installation root and directories.
    bool locateDirectories();
    static void normalizePath(std::string& path);
    bool createOutputDirectories();
    static void escapePath(std::string& path);

    // Resource sizing against the available memory.
    bool computeDefaults();
    bool sizeResources();

    // The longest line the reader takes, line feed not counted.
    static const size_t LINE_MAX_CHARACTERS = 2047;

    // Reading the file; public so that the location file and tests share them.
    // readLines sets *ok false (and the error text, naming fileName and the
    // line) at a line that is too long or holds a NUL byte; the entries read
    // before it are returned. A key given again is logged and ignored.
    EntryMap readLines(FILE* file, const std::string& prefix, const std::string& fileName, bool* ok);
    int getString(EntryMap& map, const std::string& key, std::string* out, bool acceptsDefault);
    int getInt32(EntryMap& map, const std::string& key, int32_t* out, bool acceptsDefault, bool allowsLetter);
    int getUInt32(EntryMap& map, const std::string& key, uint32_t* out, bool acceptsDefault, bool allowsLetter);
    int getInt64(EntryMap& map, const std::string& key, int64_t* out, bool acceptsDefault, bool allowsLetter);
    int getUInt64(EntryMap& map, const std::string& key, uint64_t* out, bool acceptsDefault, bool allowsLetter);
    bool parseInt32(const EntryMap::value_type& entry, int32_t* out, bool allowsLetter);
    bool parseUInt32(const EntryMap::value_type& entry, uint32_t* out, bool allowsLetter);
    bool parseInt64(const EntryMap::value_type& entry, int64_t* out, bool allowsLetter);
    bool parseUInt64(const EntryMap::value_type& entry, uint64_t* out, bool allowsLetter);

private:
    bool readNumber(const EntryMap::value_type& entry, bool conversionFailed, bool allowsLetter,
                    const char* endOfDigits, uint64_t* multiplier);
    bool readSize(uint64_t* multiplier, int line, const std::string& value, const char* at, const char* end);
    bool readFileLocked();
    bool storeValue(const std::string& key, const EntryMap::value_type& entry, bool isDefault, bool* newSortLimit,
                    uint64_t* sortLimit);
    void setErrorText(const std::string& text);

    std::string configFilePath_;
    std::string errorText_;
    int32_t listenPort_ = 0;
    std::string rootDirectory_;
    std::string dataDirectory_;
    std::string logsDirectory_;
    std::string confDirectory_;
    std::string dbType_;
    std::string dbInstance_;
    std::string dbUsername_;
    std::string dbPassword_;
    std::string dbName_;
    std::string dbPort_;
    std::string kvnAdmin_;
    int32_t numberAuthorizationHandles_ = 100;
    int32_t authorizationHandleTimeout_ = 86400;
    int32_t numberMetaSessionHandles_ = 100;
    int32_t metaSessionHandleTimeout_ = 900;
    std::atomic<int32_t> maxConcurrentJobs_{100};
    std::atomic<int32_t> maxComparisonThreads_{4};
    uint32_t workerStackSize_ = 0;
    uint32_t runnerStackSize_ = 0;
    uint32_t rowhashStackSize_ = 0;
    uint32_t nsortStackSize_ = 0;
    uint32_t coosStackSize_ = 0;
    std::atomic<uint32_t> traceFlags_{0};
    std::atomic<uint64_t> maxNsortMemory_{0};
    std::atomic<uint64_t> maxComparisonNsortMemory_{0};
    std::atomic<int32_t> nsortWaitingThreshold_{100};
    int32_t nsortCompareFunctionPoolSize_ = 100;
    uint64_t availableMemory_ = 0;
    int32_t defaultComparisonThreads_ = 0;
    // Why the sizing lowered the file's comparison-thread count; empty when
    // it did not. The runtime listing repeats it, so that the server's own
    // log (opened after the sizing) says it too.
    std::string threadsLowered_;
    uint64_t defaultNsortMemory_ = 0;
    uint64_t sortMemoryPerComparison_ = SORT_MEMORY_PER_COMPARISON;
    uint64_t memoryPerComparisonThread_ = MEMORY_PER_COMPARISON_THREAD;
    uint64_t memoryReserve_ = MEMORY_RESERVE;
    std::function<void(uint64_t)> sortLimitListener_; // under mutex_
    mutable RWMutexLock mutex_;
};
