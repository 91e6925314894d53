// Runtime values: the start-up listing of every value, and the reset of the
// six values that may change while the server runs.

#include "app/korvessa2_0/core/config/ServerConfig.h"

#include <cinttypes>

#include "app/korvessa2_0/core/config/ConfigLine.h"
#include "app/korvessa2_0/core/config/ConfigLog.h"

namespace {

// The repository password never reaches the log.
std::string masked(const std::string& secret)
{
    // An empty password is shown as empty, so the log tells whether one is set without revealing
    // its length.
    return secret.empty() ? std::string() : std::string("********");
}

} // namespace

void ServerConfig::dump()
{
    const int32_t threads = getMaxConcurrentComparisonThreads();
    const uint64_t sortMemory = getMaxNsortMemory();
    const uint64_t comparisonSortMemory = getMaxComparisonNsortMemory();
    configLog(Logger::Info, "Configuration runtime values");
    configLog(Logger::Info, "%40s: %d", "server.listen_port", listenPort_);
    configLog(Logger::Info, "%40s: %s", "server.root_directory", rootDirectory_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.korvessa_data", dataDirectory_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence_db_type", dbType_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence_db_instance", dbInstance_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence_db_username", dbUsername_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence_db_password", masked(dbPassword_).c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence_db_name", dbName_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence_db_port", dbPort_.c_str());
    configLog(Logger::Info, "%40s: %s", "server.persistence.sarvex.kvn_admin", kvnAdmin_.c_str());
    configLog(Logger::Info, "%40s: %d", "server.number_authorization_handles", numberAuthorizationHandles_);
    configLog(Logger::Info, "%40s: %d", "server.authorization_handle_timeout", authorizationHandleTimeout_);
    configLog(Logger::Info, "%40s: %d", "server.number_meta_session_handles", numberMetaSessionHandles_);
    configLog(Logger::Info, "%40s: %d", "server.meta_session_handle_timeout", metaSessionHandleTimeout_);
    configLog(Logger::Info, "%40s: %d", "server.max_concurrent_jobs", getMaxConcurrentJobs());
    // "(default)" compares against the count computed from memory, so a value from the file that
    // equals it is marked as the default too.
    configLog(Logger::Info, "%40s: %d%s", "server.max_concurrent_comparison_threads", threads,
              threads == defaultComparisonThreads_ ? " (default)" : "");
    if (!threadsLowered_.empty())
        configLog(Logger::Warning, "%s", threadsLowered_.c_str());
    configLog(Logger::Info, "%40s: %u", "server.worker_stack_size", workerStackSize_);
    configLog(Logger::Info, "%40s: %u", "server.runner_stack_size", runnerStackSize_);
    configLog(Logger::Info, "%40s: %u", "server.rowhash_stack_size", rowhashStackSize_);
    configLog(Logger::Info, "%40s: %u", "server.nsort_stack_size", nsortStackSize_);
    configLog(Logger::Info, "%40s: %u", "server.coos_stack_size", coosStackSize_);
    configLog(Logger::Info, "%40s: %08x", "server.trace_flags", getTraceFlags());
    // Shown in K bytes by integer division, so 1572864 bytes prints as 1536K.
    configLog(Logger::Info, "%40s: %" PRId64 "K bytes%s", "server.max_nsort_memory",
              static_cast<int64_t>(sortMemory / 1024), sortMemory == defaultNsortMemory_ ? " (default)" : "");
    configLog(Logger::Info, "%40s: %" PRId64 "K bytes%s", "server.max_comparison_nsort_memory",
              static_cast<int64_t>(comparisonSortMemory / 1024),
              comparisonSortMemory == SORT_MEMORY_PER_COMPARISON ? " (default)" : "");
    configLog(Logger::Info, "%40s: %d", "server.nsort_waiting_threshold", getNsortWaitingThreshold());
    configLog(Logger::Info, "%40s: %d", "server.nsort_compare_function_pool_size", nsortCompareFunctionPoolSize_);
}

// The text is treated like a line of the file. On false, *why (if given) explains the refusal.
bool ServerConfig::setValue(const std::string& text, std::string* why)
{
    std::string key, value;
    if (!splitConfigLine(text, &key, &value)) {
        if (why)
            *why = "'" + text + "' is no key and value";
        return false;
    }
    const EntryMap::value_type entry(key, std::make_pair(0, value));
    const bool isDefault = entry.second.second == "default";

    // Parsing and storing both hold the mutex, so that concurrent resets never
    // write the error text at the same time.
    bool newSortLimit = false;
    uint64_t sortLimit = 0;
    bool stored = false;
    std::function<void(uint64_t)> listener;
    {
        RWMutexLock::LockGuard guard(mutex_);
        // Cleared so that an empty text afterwards means storeValue refused the key, not that a
        // parse failed.
        errorText_.clear();
        stored = storeValue(key, entry, isDefault, &newSortLimit, &sortLimit);
        // The listener is copied under the lock, so a concurrent setSortLimitListener cannot
        // replace it while it is being called.
        listener = sortLimitListener_;
        if (!stored && why)
            *why = errorText_.empty() ? "'" + key + "' cannot be changed while the server runs" : errorText_;
    }
    // The listener takes its own locks; it gets the limit after ours is released.
    if (newSortLimit && listener)
        listener(sortLimit);
    return stored;
}

void ServerConfig::setSortLimitListener(std::function<void(uint64_t bytes)> listener)
{
    RWMutexLock::LockGuard guard(mutex_);
    // Replaces any earlier listener. An empty function means none is called, since setValue tests
    // it before calling.
    sortLimitListener_ = std::move(listener);
}

// Accepts six keys, the thread count under either spelling. Unlike readFileLocked, values stored
// here are not fitted to memory by sizeResources. An unknown key returns false with no error text.
bool ServerConfig::storeValue(const std::string& key, const EntryMap::value_type& entry, bool isDefault,
                              bool* newSortLimit, uint64_t* sortLimit)
{
    if (key == "server.max_concurrent_jobs") {
        int32_t value = 0;
        // No "default" is accepted here: the word reaches the parser and fails as a number.
        if (!parseInt32(entry, &value, false))
            return false;
        configLog(Logger::Info, "Resetting %s from %d to %d.", key.c_str(), getMaxConcurrentJobs(), value);
        maxConcurrentJobs_ = value;
        return true;
    }
    if (key == "server.max_concurrent_comparision_threads" || key == "server.max_concurrent_comparison_threads") {
        // "default" here restores the count computed from memory, not whatever was in the file.
        int32_t value = defaultComparisonThreads_;
        if (!isDefault && !parseInt32(entry, &value, false))
            return false;
        configLog(Logger::Info, "Resetting %s from %d to %d.", key.c_str(), getMaxConcurrentComparisonThreads(), value);
        maxComparisonThreads_ = value;
        return true;
    }
    if (key == "server.trace_flags") {
        uint32_t value = 0;
        if (!parseUInt32(entry, &value, false))
            return false;
        configLog(Logger::Info, "Resetting %s from 0x%08x to 0x%08x.", key.c_str(), getTraceFlags(), value);
        traceFlags_ = value;
        return true;
    }
    if (key == "server.max_nsort_memory") {
        uint64_t value = defaultNsortMemory_;
        // Letters are allowed, so "512M" stores 536870912.
        if (!isDefault && !parseUInt64(entry, &value, true))
            return false;
        configLog(Logger::Info, "Resetting %s from %" PRIu64 " to %" PRIu64 ".", key.c_str(), getMaxNsortMemory(),
                  value);
        maxNsortMemory_ = value;
        *newSortLimit = true;
        *sortLimit = value;
        return true;
    }
    if (key == "server.max_comparison_nsort_memory") {
        uint64_t value = SORT_MEMORY_PER_COMPARISON;
        if (!isDefault && !parseUInt64(entry, &value, true))
            return false;
        configLog(Logger::Info, "Resetting %s from %" PRIu64 " to %" PRIu64 ".", key.c_str(),
                  getMaxComparisonNsortMemory(), value);
        maxComparisonNsortMemory_ = value;
        return true;
    }
    if (key == "server.nsort_waiting_threshold") {
        // The default for the waiting threshold is 100 here.
        int32_t value = 100;
        if (!isDefault && !parseInt32(entry, &value, false))
            return false;
        configLog(Logger::Info, "Resetting %s from %d to %d.", key.c_str(), getNsortWaitingThreshold(), value);
        nsortWaitingThreshold_ = value;
        return true;
    }
    return false;
}
