#pragma once
#include <string>

// What the banner and the reports print of the host description.
struct OsVersionRecord {
    bool known = false;
    std::string sysname;
    std::string release;
    std::string version;
    std::string machine;
};

// The record of the running system; known is false when uname fails.
OsVersionRecord readOsVersionRecord();

// The description the banner and the reports print: "<system> <release> <machine>",
// a line break, then "Version <version>"; "Cannot determine the OS version."
// when the record is unknown.
std::string osVersionText(const OsVersionRecord& record);
