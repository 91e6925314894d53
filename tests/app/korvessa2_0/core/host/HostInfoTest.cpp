// Host information and the operating system description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/core/host/OsVersionRecord.h"

namespace {

struct OsCase {
    const char* name;
    OsVersionRecord record;
    const char* text;
};

OsVersionRecord record(bool known, const char* sysname, const char* release, const char* version, const char* machine)
{
    OsVersionRecord r;
    r.known = known;
    r.sysname = sysname;
    r.release = release;
    r.version = version;
    r.machine = machine;
    return r;
}

} // namespace

TEST(OsVersionTextTest, DescribesTheRecord)
{
    const OsCase cases[] = {
        {"unknown", record(false, "Linux", "6.1.0", "#1 SMP", "x86_64"), "Cannot determine the OS version."},
        {"no system name", record(true, "", "6.1.0", "#1 SMP", "x86_64"), "Cannot determine the OS version."},
        {"full", record(true, "Linux", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian", "x86_64"),
         "Linux 6.1.0-18-amd64 x86_64\nVersion #1 SMP PREEMPT_DYNAMIC Debian"},
        {"no release", record(true, "Linux", "", "#7", "aarch64"), "Linux aarch64\nVersion #7"},
        {"no machine", record(true, "FreeBSD", "14.0", "GENERIC", ""), "FreeBSD 14.0\nVersion GENERIC"},
        {"no version", record(true, "Linux", "6.1", "", "x86_64"), "Linux 6.1 x86_64\nVersion "},
    };
    for (const OsCase& c : cases)
        EXPECT_EQ(c.text, osVersionText(c.record)) << c.name;
}

TEST(OsVersionTextTest, RunningSystemIsKnown)
{
    const OsVersionRecord running = readOsVersionRecord();
    ASSERT_TRUE(running.known);
    const std::string text = osVersionText(running);
    EXPECT_EQ(0u, text.find(running.sysname + " " + running.release));
    EXPECT_NE(std::string::npos, text.find("\nVersion "));
}

TEST(HostInfoTest, MissingPathIsShownAsNull)
{
    const char* saved = std::getenv("PATH");
    const std::string path = saved ? saved : "";
    unsetenv("PATH");
    EXPECT_EQ("NULL", HostInfo::instance()->getPath());
    HostInfo::destroyInstance();
    setenv("PATH", path.c_str(), 1);

    HostInfo* host = HostInfo::instance();
    EXPECT_EQ(host, HostInfo::instance());
    EXPECT_EQ(path, host->getPath());
    EXPECT_FALSE(host->getHostName().empty());
    EXPECT_EQ(0, host->getPort());
    HostInfo::destroyInstance();
    EXPECT_EQ(nullptr, HostInfo::getInstance());
}
