/*
 * Builds the configuration with built-in defaults and fixes the memory figure that resource sizing
 * starts from.
 */
#include "app/korvessa2_0/core/config/ServerConfig.h"

#include "app/korvessa2_0/core/config/AvailableMemory.h"

#include <cstdlib>

#include "app/korvessa2_0/core/config/ConfigLog.h"

ServerConfig::ServerConfig(const std::string& rootDirectory, const std::string& configFile)
    : configFilePath_(configFile), rootDirectory_(rootDirectory)
{
    // The parsed value is not kept here; this parse only detects a bad override.
    uint64_t ignored = 0;
    const char* override = std::getenv(KORVESSA_AVAILABLE_MEMORY_ENV);
    // An override that does not parse is only reported; measureAvailableVirtualMemory then ignores
    // it and measures.
    if (override && !parseAvailableMemoryOverride(override, &ignored))
        configLog(Logger::Warning, "%s '%s' is not a byte count; using the measured free virtual memory.",
                  KORVESSA_AVAILABLE_MEMORY_ENV, override);
    uint64_t free = measureAvailableVirtualMemory();
    // Example: 4 GB measured is capped at 3 GB, leaving 3 GB minus the 28 MB reserve.
    if (free > AVAILABLE_MEMORY_CAP)
        free = AVAILABLE_MEMORY_CAP;
    // Less free memory than the reserve leaves nothing to size with.
    availableMemory_ = free > memoryReserve_ ? free - memoryReserve_ : 0;
}

ServerConfig::~ServerConfig() = default;

std::string ServerConfig::getErrorText() const
{
    RWMutexLock::LockGuard guard(mutex_);
    return errorText_;
}

void ServerConfig::setErrorText(const std::string& text)
{
    errorText_ = text;
}
