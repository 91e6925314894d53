#include <gtest/gtest.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ProgramRun.h"

namespace {

// A port nobody listens on right now.
int freePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

class ServiceModeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A root the server accepts, listening on a free loopback port, with
        // copies of the program and its catalog in server/bin.
        bin_ = temp_.path() + "/server/bin";
        const std::string command = std::string("KORV_BUILD_DIR='") + KORV_TEST_BUILD_DIR + "' bash '" +
                                    KORVESSA_NEW_ROOT + "' '" + temp_.path() + "' --port " +
                                    std::to_string(freePort()) + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(fileExists(bin_ + "/korvessa"));
    }

    TempFolder temp_;
    std::string bin_;
};

TEST_P(ServiceModeTest, StopSignalEndsTheServiceWithTheStatusReportsLogged)
{
    // Started as the service manager would: from another folder, by full path.
    ProgramRun service(temp_.path(), {"-name", "Comp/1", "-root", temp_.path(), "-start_service"},
                       bin_ + "/korvessa");
    // Once the configuration is read the log moves to the root's logs folder.
    const std::string log = temp_.path() + "/shared/logs/korvessa.log";
    ASSERT_TRUE(waitForText(log, "status: running")) << service.output();
    service.signal(GetParam());
    EXPECT_EQ(service.wait(20000), 0);

    const std::string output = service.output();
    EXPECT_NE(output.find("Service 'Comp/1' status: start pending (controls accepted 0, exit code 0, check point 0, "
                          "wait hint 10000)"),
              std::string::npos)
        << output;
    const std::string text = readFile(log);
    const size_t running = text.find("KORVESSA INFO    000000 Service 'Comp/1' status: running (controls accepted 3");
    const size_t stopping = text.find("Service 'Comp/1' status: stop pending");
    const size_t stopped = text.find("Service 'Comp/1' status: stopped");
    ASSERT_NE(running, std::string::npos) << text;
    ASSERT_NE(stopping, std::string::npos) << text;
    ASSERT_NE(stopped, std::string::npos) << text;
    EXPECT_LT(running, stopping);
    EXPECT_LT(stopping, stopped);
    // The last report comes after the logger is gone.
    EXPECT_NE(output.rfind("Service 'Comp/1' status: stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(StopSignals, ServiceModeTest, ::testing::Values(SIGTERM, SIGINT));

TEST(ServiceModeStart, RelativeRootMeansTheFolderItWasGivenFrom)
{
    // Started from the root's parent folder with the root's bare name; the
    // service changes to its program's folder before it reads the root.
    TempFolder temp;
    const std::string command = std::string("KORV_BUILD_DIR='") + KORV_TEST_BUILD_DIR + "' bash '" +
                                KORVESSA_NEW_ROOT + "' '" + temp.path() + "/root' --port " +
                                std::to_string(freePort()) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ProgramRun service(temp.path(), {"-name", "rel", "-root", "root", "-start_service"},
                       temp.path() + "/root/server/bin/korvessa");
    ASSERT_TRUE(waitForText(temp.path() + "/root/shared/logs/korvessa.log", "status: running")) << service.output();
    service.signal(SIGTERM);
    EXPECT_EQ(service.wait(20000), 0) << service.output();
}

TEST(ServiceModeStart, FailedChangeOfDirectoryIsReportedWithANonZeroStatus)
{
    TempFolder temp;
    ProgramRun service(temp.path(), {"-name", "x", "-root", "/r", "-start_service"}, "/nonexistent/dir/korvessa");
    EXPECT_EQ(service.wait(), 1);
    EXPECT_EQ(service.output(), "Cannot change directory to '/nonexistent/dir'\n");
}

}  // namespace
