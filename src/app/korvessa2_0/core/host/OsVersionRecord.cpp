/*
 * Copies the platform host description into an OsVersionRecord, then turns that record into the
 * text the banner prints.
 */
#include "app/korvessa2_0/core/host/OsVersionRecord.h"

#include "platform/os/HostDescription.h"

OsVersionRecord readOsVersionRecord()
{
    const HostDescription host = describeHost();
    OsVersionRecord record;
    record.known = host.known;
    record.sysname = host.systemName;
    record.release = host.release;
    record.version = host.version;
    record.machine = host.machine;
    return record;
}

std::string osVersionText(const OsVersionRecord& record)
{
    if (!record.known || record.sysname.empty())
        return "Cannot determine the OS version.";
    std::string text = record.sysname;
    if (!record.release.empty())
        text += " " + record.release;
    if (!record.machine.empty())
        text += " " + record.machine;
    // The version line is always added, even when the version is empty; sysname Linux, release
    // 5.4, machine x86_64 and version #1 give "Linux 5.4 x86_64\nVersion #1".
    text += "\nVersion " + record.version;
    return text;
}
