#include "app/korvessa2_0/core/host/OsVersionRecord.h"

#include <sys/utsname.h>

OsVersionRecord readOsVersionRecord()
{
    OsVersionRecord record;
    struct utsname names;
    if (uname(&names) != 0)
        return record;
    record.known = true;
    record.sysname = names.sysname;
    record.release = names.release;
    record.version = names.version;
    record.machine = names.machine;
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
    text += "\nVersion " + record.version;
    return text;
}
