/*
 * Collects the host facts once, when the process-wide record is built; the OS description is read
 * fresh on each call.
 */
#include "app/korvessa2_0/core/host/HostInfo.h"

#include <cstdlib>
#include <unistd.h>

#include "app/korvessa2_0/core/host/OsVersionRecord.h"
#include "qvlib/qvnet/ipc.h"

HostInfo::HostInfo()
{
    IPC_init_sockets();
    char name[256] = {0};
    // Passing one byte less than the buffer keeps a terminator even when a long name is cut.
    if (gethostname(name, sizeof name - 1) == 0)
        hostName_ = name;
    if (const char* path = getenv("PATH"))
        path_ = path;
    char directory[256] = {0};
    // When getcwd fails, the default "NULL" stays.
    if (getcwd(directory, sizeof directory))
        currentDirectory_ = directory;
}

std::string HostInfo::getOsVersion() const
{
    return osVersionText(readOsVersionRecord());
}
