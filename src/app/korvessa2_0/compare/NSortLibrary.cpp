/*
 * Keeps the unreserved sort memory in whole megabytes. It starts from the configured limit, and
 * later changes happen under the lock.
 */
#include "app/korvessa2_0/compare/NSortLibrary.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"

namespace {
const uint64_t BYTES_PER_MEGABYTE = 1048576ULL;
} // namespace

NSortLibrary::~NSortLibrary() = default;

NSortLibrary::NSortLibrary()
{
    if (ServerConfig* cfg = ServerConfig::getInstance())
        availableMemory_ = static_cast<uint32_t>(cfg->getMaxNsortMemory() / BYTES_PER_MEGABYTE);
}

void NSortLibrary::setAvailableMemory(uint64_t bytes)
{
    RWMutexLock::LockGuard guard(lock_);
    // Integer division drops any part megabyte: 2,621,440 bytes are stored as 2.
    availableMemory_ = static_cast<uint32_t>(bytes / BYTES_PER_MEGABYTE);
}

uint32_t NSortLibrary::getAvailableMemory() const
{
    RWMutexLock::LockGuard guard(lock_);
    return availableMemory_;
}
