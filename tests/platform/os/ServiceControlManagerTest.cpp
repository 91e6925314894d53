/*
 * Tests the service control manager, which keeps one record file per service in a folder named by
 * an environment variable. It also tests the systemd unit text made from a record and the event
 * log that reports to the system logger. The ServiceFolder fixture points that variable at a
 * nested path under a fresh temporary directory, so each fixture test starts with no folder:
 * open(true) creates it, open(false) only finds it. Unit text is checked by searching for exact
 * lines and, where the tool is installed, by systemd-analyze verify. The event log test runs in a
 * child process with its own mount namespace, so it can put a socket at /dev/log without touching
 * the host.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "RunWithoutPrivileges.h"
#include "TempDir.h"
#include "platform/os/ServiceControlManager.h"
#include "platform/os/SystemdUnit.h"

namespace {

class ServiceFolder : public ::testing::Test {
protected:
    // The variable is overwritten on every SetUp and points two levels below the temporary
    // directory, so creating the folder must also make the missing parents a and b.
    void SetUp() override { setenv("KORVESSA_SERVICE_DIR", (root_ + "/a/b/services").c_str(), 1); }
    // Gives the owner full access to the root again after a test has changed its mode.
    void TearDown() override { chmod(root_.c_str(), 0700); }

    static ServiceRecord record(const std::string& name, const std::string& display)
    {
        ServiceRecord r;
        r.serviceName = name;
        r.displayName = display;
        r.description = "Korvessa 3.0 Server";
        // The binary path is a quoted program followed by arguments, the service name among them;
        // the round trip compares it verbatim.
        r.binaryPathName = "\"/k/server/bin/korvessa\" -name \"" + name + "\" -root \"/k\" -start_service";
        return r;
    }

    TempDir dir_{"korv-services"};
    // dir_ is declared before root_, so it is constructed first and root_ can copy its path.
    std::string root_ = dir_.path();
};

TEST_F(ServiceFolder, OpenForChangeCreatesTheFolderAndReadingDoesNot)
{
    ServiceControlManager reader;
    // Before any writer, the folder does not exist, so a read-only open fails instead of creating
    // it.
    EXPECT_FALSE(reader.open(false));
    ServiceControlManager writer;
    EXPECT_TRUE(writer.open(true));
    EXPECT_EQ(ServiceControlManager::folder(), root_ + "/a/b/services");
    EXPECT_TRUE(reader.open(false));
}

TEST_F(ServiceFolder, RecordsRoundTripAndNamesCompareWithoutCase)
{
    ServiceControlManager manager;
    ASSERT_TRUE(manager.open(true));
    ServiceRecord written = record("Comp_1", "Comp/1");
    written.autoStart = false;
    ASSERT_EQ(manager.create(written), ServiceControlManager::Outcome::Done);
    ServiceRecord read;
    // Lookup ignores case, so 'comp_1' finds 'Comp_1', but the stored name keeps its original
    // case.
    ASSERT_TRUE(manager.read("comp_1", read));
    EXPECT_EQ(read.serviceName, "Comp_1");
    EXPECT_EQ(read.displayName, "Comp/1");
    EXPECT_EQ(read.binaryPathName, written.binaryPathName);
    EXPECT_FALSE(read.autoStart);
    EXPECT_EQ(manager.create(record("COMP_1", "Other")), ServiceControlManager::Outcome::ServiceExists);
    // A display name equal to an existing service name, ignoring case, is also refused: comp_1
    // matches the service name Comp_1, not its display name Comp/1.
    EXPECT_EQ(manager.create(record("Other", "comp_1")), ServiceControlManager::Outcome::DisplayNameExists);
    EXPECT_EQ(manager.remove("COMP_1"), ServiceControlManager::Outcome::Done);
    // Removing the same service a second time reports NoSuchService.
    EXPECT_EQ(manager.remove("Comp_1"), ServiceControlManager::Outcome::NoSuchService);
}

TEST_F(ServiceFolder, ReadOnlyFolderGivesAccessDenied)
{
    ServiceControlManager manager;
    ASSERT_TRUE(manager.open(true));
    // The unprivileged writer must reach the folder.
    for (const char* folder : {"", "/a", "/a/b"})
        chmod((root_ + folder).c_str(), 0755);
    // Mode 0555 on the services folder blocks creating a record file, but root would ignore the
    // mode; hence the create runs without privileges.
    chmod((root_ + "/a/b/services").c_str(), 0555);
    // The lambda returns an empty string on success and a message otherwise, so a failing EXPECT
    // shows the reason.
    EXPECT_EQ("", runWithoutPrivileges([&]() -> std::string {
                  return manager.create(record("X", "X")) == ServiceControlManager::Outcome::AccessDenied
                             ? ""
                             : "a read-only folder was written to";
              }));
    // The mode is restored so that teardown can remove the folder.
    chmod((root_ + "/a/b/services").c_str(), 0755);
}

TEST(ServiceName, OnlyNamesSystemdLoadsAreValid)
{
    // Refused: the empty name, the dot names, path separators, quotes, whitespace, percent,
    // dollar, star, comma and non-ASCII bytes.
    for (const char* bad :
         {"", ".", "..", "a/b", "a\\b", "a\"b", "tab\there", "Sp ace", "Pct%", "a$b", "x*", "caf\xc3\xa9", "a,b"})
        EXPECT_FALSE(ServiceControlManager::isValidServiceName(bad)) << bad;
    // A name of 248 characters is one over the limit; 247 is accepted below.
    EXPECT_FALSE(ServiceControlManager::isValidServiceName(std::string(248, 'n')));
    // '...' passes while '.' and '..' fail, so only those two dot names are special.
    for (const std::string& good :
         {std::string("Comp_1"), std::string("x.y"), std::string("a:b@c-d"), std::string("..."), std::string(247, 'n')})
        EXPECT_TRUE(ServiceControlManager::isValidServiceName(good)) << good;
}

TEST(SystemdUnit, DescriptionEscapesSpecifiers)
{
    ServiceRecord r;
    r.serviceName = "S";
    r.displayName = "100%";
    r.description = "Korvessa 3.0 Server";
    r.binaryPathName = "\"/k\" -start_service";
    const std::string unit = systemdUnitText(r);
    // A percent sign starts a systemd specifier, so the display name's 100% is written as 100%%.
    // The Description line is the record's description followed by the display name in
    // parentheses.
    EXPECT_NE(unit.find("Description=Korvessa 3.0 Server (100%%)\n"), std::string::npos) << unit;
    // ExecStart carries the binary path unchanged, quotes included.
    EXPECT_NE(unit.find("ExecStart=\"/k\" -start_service\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nLimitCORE=infinity\n"), std::string::npos) << "crashes leave a memory image";
}

// What systemd itself says of the unit the installer writes: every key known,
// the command line readable, the program found.
TEST(SystemdUnit, PassesSystemdAnalyzeVerify)
{
    // system returns nonzero when command -v finds no such program, and the test is then skipped
    // rather than failed.
    if (system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    TempDir dir("korv-unit");
    // A stub script, made executable, so that verify finds a real program at the ExecStart path.
    const std::string program = dir.write("korvessa", "#!/bin/sh\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // Both values of autoStart are verified, each one written over the same unit file.
    for (bool autoStart : {true, false}) {
        ServiceRecord r;
        r.serviceName = "Korv_1";
        r.displayName = "Korv 1 100%";
        r.description = "Korvessa 3.0 Server";
        r.binaryPathName = "\"" + program + "\" -name \"Korv 1\" -root \"" + dir.path() + "\" -start_service";
        r.autoStart = autoStart;
        const std::string unit = dir.write("Korv_1.service", systemdUnitText(r));
        // stderr is merged into the pipe, so any warning from verify lands in said.
        const std::string command = "systemd-analyze verify '" + unit + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            said += buffer;
        // pclose gives the command's exit status. Both a zero status and empty output are
        // required.
        EXPECT_EQ(pclose(pipe), 0) << said;
        EXPECT_EQ(said, "") << systemdUnitText(r);
    }
}

TEST(SystemdUnit, OrdersAfterTheNetworkAndRestartsOnFailure)
{
    ServiceRecord r;
    r.serviceName = "S";
    r.displayName = "S";
    r.description = "Korvessa 3.0 Server";
    r.binaryPathName = "\"/k\" -start_service";
    const std::string unit = systemdUnitText(r);
    // Keys before [Service] belong to the unit section: After and Wants must come before it, and
    // Restart after it.
    const size_t service = unit.find("[Service]");
    ASSERT_NE(service, std::string::npos);
    // Ordering only: the local database service is neither required nor pulled in.
    EXPECT_LT(unit.find("\nAfter=network-online.target mariadb.service\n"), service) << unit;
    EXPECT_LT(unit.find("\nWants=network-online.target\n"), service) << unit;
    EXPECT_EQ(unit.find("Requires="), std::string::npos) << unit;
    EXPECT_GT(unit.find("\nRestart=on-failure\n"), service) << unit;
    // The service runs under the account the service manager gives it.
    EXPECT_EQ(unit.find("User="), std::string::npos) << unit;
}

} // namespace

#include "platform/os/EventLog.h"

namespace {

// In a child process with a mount namespace of its own, /dev is an empty
// folder: first there is no system log at all, then a datagram socket at
// /dev/log stands in for the system logger and the child prints what it got.
TEST(EventLog, ReportingNeverFailsTheCaller)
{
    const ChildResult child = runInChild([] {
        // Exit 77 tells the parent to skip. A private mount namespace needs privilege, so an
        // unprivileged user namespace is tried as a fallback before giving up.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 77;
        // Making / private first keeps the tmpfs over /dev from propagating to the host; the fresh
        // tmpfs leaves /dev empty.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
            return 77;
        // No logger listens: the entry is lost, the caller goes on.
        EventLog::report("QVS ER", EventLog::Error, 1, "lost entry");

        // A datagram socket bound at /dev/log receives what the event log sends there, one entry
        // per datagram.
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "/dev/log");
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 3;
        // recv gives up after 5 s, so a missing entry makes the child return 4 instead of hanging.
        timeval wait = {5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // Event ids are printed in decimal: 1000 + 0x20640000 appears as 543425512, and 0x20640001
        // below as 543424513.
        EventLog::report("QVS ER", EventLog::Information, 1000 + 0x20640000UL, "information entry");
        EventLog::report("QVS ER", EventLog::Error, 0x20640001UL, "error entry with 100% in it");
        // A null source and null text are accepted: the entry uses a default source name, id 0 and
        // an empty text.
        EventLog::report(nullptr, EventLog::Warning, 0, nullptr);
        for (int i = 0; i < 3; ++i) {
            char entry[1024];
            // One byte is held back for the terminator added below.
            const ssize_t n = recv(fd, entry, sizeof entry - 1, 0);
            if (n <= 0)
                return 4;
            entry[n] = '\0';
            std::printf("%s\n", entry);
        }
        return 0;
    });
    if (child.status == 77)
        GTEST_SKIP() << "no mount namespace here to stand in a system log";
    ASSERT_EQ(0, child.status) << child.output << child.errors;
    std::istringstream lines(child.output);
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);)
        entries.push_back(line);
    ASSERT_EQ(3u, entries.size()) << child.output;
    // "<facility * 8 + severity>time source[pid]: [event id] text", daemon facility.
    const struct {
        const char* priority;
        const char* source;
        const char* text;
    } expected[] = {
        {"<30>", " QVS ER[", "]: [543425512] information entry"},
        {"<27>", " QVS ER[", "]: [543424513] error entry with 100% in it"},
        {"<28>", " korvessa[", "]: [0] "},
    };
    // Priority is facility times 8 plus severity. Daemon facility 3 with information 6 gives <30>,
    // with error 3 gives <27>, and with warning 4 gives <28>. The priority must open the entry,
    // the source can be anywhere because a time stamp comes before it, and the text must end the
    // entry.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(entries[i]);
        EXPECT_EQ(0u, entries[i].find(expected[i].priority));
        EXPECT_NE(std::string::npos, entries[i].find(expected[i].source));
        const std::string tail = expected[i].text;
        ASSERT_GE(entries[i].size(), tail.size());
        EXPECT_EQ(tail, entries[i].substr(entries[i].size() - tail.size()));
    }
}

} // namespace
