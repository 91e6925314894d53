#pragma once
// The NonStop pseudo-catalogs "SQL/MP..." and "Enscribe...": catalog names
// that stand for a kind of NonStop table rather than a real catalog. All
// comparisons are exact and case-sensitive; null is no catalog.

bool isSqlMpCatalog(const char* catalog);
bool isEnscribeCatalog(const char* catalog);
// "Enscribe..."
const char* enscribeCatalogName();
// The catalog argument of metadata requests: "" for null, "Enscribe..." for
// "SQL/MP..." (the agent lists both kinds under that name), otherwise the
// catalog itself.
const char* toAgentCatalog(const char* catalog);
