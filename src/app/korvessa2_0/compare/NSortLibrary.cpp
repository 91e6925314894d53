#include "app/korvessa2_0/compare/NSortLibrary.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"

#include <atomic>
#include <mutex>

namespace {
const uint64_t BYTES_PER_MEGABYTE = 1048576ULL;
std::mutex g_instanceLock;
std::atomic<NSortLibrary*> g_instance{nullptr};
} // namespace

NSortLibrary* NSortLibrary::instance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    NSortLibrary* library = g_instance.load();
    if (!library) {
        library = new NSortLibrary();
        g_instance.store(library);
    }
    return library;
}

NSortLibrary* NSortLibrary::getInstance()
{
    return g_instance.load();
}

NSortLibrary::~NSortLibrary()
{
    NSortLibrary* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

NSortLibrary::NSortLibrary()
{
    if (ServerConfig* cfg = ServerConfig::getInstance())
        availableMemory_ = static_cast<uint32_t>(cfg->getMaxNsortMemory() / BYTES_PER_MEGABYTE);
}

void NSortLibrary::setAvailableMemory(uint64_t bytes)
{
    RWMutexLock::LockGuard guard(lock_);
    availableMemory_ = static_cast<uint32_t>(bytes / BYTES_PER_MEGABYTE);
}

uint32_t NSortLibrary::getAvailableMemory() const
{
    RWMutexLock::LockGuard guard(lock_);
    return availableMemory_;
}
