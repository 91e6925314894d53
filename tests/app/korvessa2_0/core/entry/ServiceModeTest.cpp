#include <gtest/gtest.h>
#include <signal.h>
#include <string>

#include "ChildRun.h"
#include "FileText.h"
#include "ServerRoot.h"
#include "TempDir.h"

namespace {

class ServiceModeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A root the server accepts, listening on a free loopback port, with
        // copies of the program and its catalog in server/bin.
        bin_ = temp_.path() + "/server/bin";
        ASSERT_EQ("", servertest::makeRoot(temp_.path(), freePort()));
        ASSERT_TRUE(fileExists(bin_ + "/korvessa"));
    }

    TempDir temp_{"korv-service"};
    std::string bin_;
};

TEST_P(ServiceModeTest, StopSignalEndsTheServiceWithTheStatusReportsLogged)
{
    // Started as the service manager would: from another folder, by full path.
    ChildOptions asManager;
    asManager.workDir = temp_.path();
    asManager.argv0 = bin_ + "/korvessa";
    ChildRun service(KORVESSA_BIN, {"-name", "Comp/1", "-root", temp_.path(), "-start_service"}, asManager);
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
    TempDir temp{"korv-service"};
    ASSERT_EQ("", servertest::makeRoot(temp.path() + "/root", freePort()));
    ChildOptions asManager;
    asManager.workDir = temp.path();
    asManager.argv0 = temp.path() + "/root/server/bin/korvessa";
    ChildRun service(KORVESSA_BIN, {"-name", "rel", "-root", "root", "-start_service"}, asManager);
    ASSERT_TRUE(waitForText(temp.path() + "/root/shared/logs/korvessa.log", "status: running")) << service.output();
    service.signal(SIGTERM);
    EXPECT_EQ(service.wait(20000), 0) << service.output();
}

TEST(ServiceModeStart, FailedChangeOfDirectoryIsReportedWithANonZeroStatus)
{
    TempDir temp{"korv-service"};
    ChildOptions asManager;
    asManager.workDir = temp.path();
    asManager.argv0 = "/nonexistent/dir/korvessa";
    ChildRun service(KORVESSA_BIN, {"-name", "x", "-root", "/r", "-start_service"}, asManager);
    EXPECT_EQ(service.wait(), 1);
    EXPECT_EQ(service.output(), "Cannot change directory to '/nonexistent/dir'\n");
}

} // namespace
