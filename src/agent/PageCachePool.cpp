#include "agent/PageCachePool.h"

#include <sqlite3.h>

#include <fstream>
#include <string>

#include "agent/HugePages.h"

namespace {

// About one connection's cache at SQLite's default size (2000 KB of 4 KB pages).
const size_t kPoolBytes = hugepages::kPageBytes;
const int kPageBytes = 4096;

// Without huge pages the pool would cost each of its pages a fault at once,
// used or not.
bool hugePagesOffered()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    return std::getline(setting, text) && text.find("[never]") == std::string::npos;
}

} // namespace

bool usePageCachePool()
{
    int header = 0;
    if (!hugePagesOffered() || sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK)
        return false;
    const int slot = (kPageBytes + header + 7) / 8 * 8;
    // Kept to the process's end: SQLite may use it until then.
    static void* const pool = hugepages::map(kPoolBytes);
    return pool && sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool, slot, int(kPoolBytes / size_t(slot))) == SQLITE_OK;
}
