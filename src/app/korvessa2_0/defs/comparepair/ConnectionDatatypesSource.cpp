/*
 * Keeps the installed catalogue source in one atomic function pointer, so installing and reading
 * need no lock; with none installed, connectionDatatypes answers a default-constructed, empty
 * catalogue.
 */
#include "app/korvessa2_0/defs/comparepair/ConnectionDatatypesSource.h"

#include <atomic>

namespace {
std::atomic<ConnectionDatatypesSource> installedSource{nullptr};
} // namespace

void setConnectionDatatypesSource(ConnectionDatatypesSource source)
{
    installedSource.store(source);
}

QVConnectionDatatypes connectionDatatypes(const QVConnection& connection, bool fetch)
{
    ConnectionDatatypesSource source = installedSource.load();
    return source ? source(connection, fetch) : QVConnectionDatatypes();
}
