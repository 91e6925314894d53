/*
 * Recognizes the two pseudo-catalog names by exact comparison and gives the catalog name that
 * metadata requests send to the agent.
 */
#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"

#include <cstring>

namespace {
const char kSqlMp[] = "SQL/MP...";
const char kEnscribe[] = "Enscribe...";
} // namespace

bool isSqlMpCatalog(const char* catalog)
{
    return catalog && std::strcmp(catalog, kSqlMp) == 0;
}

bool isEnscribeCatalog(const char* catalog)
{
    return catalog && std::strcmp(catalog, kEnscribe) == 0;
}

const char* enscribeCatalogName()
{
    return kEnscribe;
}

const char* toAgentCatalog(const char* catalog)
{
    if (!catalog)
        return "";
    // Any other name, "Enscribe..." included, passes through unchanged.
    return isSqlMpCatalog(catalog) ? kEnscribe : catalog;
}
