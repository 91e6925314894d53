#include "app/korvessa2_0/core/config/ServerConfig.h"

#include "app/korvessa2_0/core/config/AvailableMemory.h"

#include <cstdlib>
#include <mutex>

#include "app/korvessa2_0/core/config/ConfigLog.h"

namespace {
std::mutex g_instanceLock;
std::atomic<ServerConfig*> g_instance{nullptr};
} // namespace

ServerConfig* ServerConfig::instance(const std::string& rootDirectory, const std::string& configFile)
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    ServerConfig* cfg = g_instance.load();
    if (!cfg) {
        cfg = new ServerConfig(rootDirectory, configFile);
        g_instance.store(cfg);
    }
    return cfg;
}

ServerConfig* ServerConfig::getInstance()
{
    return g_instance.load();
}

ServerConfig::ServerConfig(const std::string& rootDirectory, const std::string& configFile)
    : configFilePath_(configFile), rootDirectory_(rootDirectory)
{
    uint64_t ignored = 0;
    const char* override = std::getenv(KORVESSA_AVAILABLE_MEMORY_ENV);
    if (override && !parseAvailableMemoryOverride(override, &ignored))
        configLog(Logger::Warning, "%s '%s' is not a byte count; using the measured free virtual memory.",
                  KORVESSA_AVAILABLE_MEMORY_ENV, override);
    uint64_t free = measureAvailableVirtualMemory();
    if (free > AVAILABLE_MEMORY_CAP)
        free = AVAILABLE_MEMORY_CAP;
    // Less free memory than the reserve leaves nothing to size with.
    availableMemory_ = free > memoryReserve_ ? free - memoryReserve_ : 0;
}

ServerConfig::~ServerConfig()
{
    ServerConfig* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

std::string ServerConfig::getErrorText() const
{
    RWMutexLock::LockGuard guard(mutex_);
    return errorText_;
}

void ServerConfig::setErrorText(const std::string& text)
{
    errorText_ = text;
}
