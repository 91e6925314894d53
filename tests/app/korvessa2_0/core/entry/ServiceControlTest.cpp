/*
 * Drives the service control handler directly in this process and checks two results: the number
 * serviceState() returns and the status lines captured from standard output. The name and state
 * are process-wide, so each test sets the name again and reports running before sending controls.
 * The expected lines all include the name set at the start.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/korvessa2_0/core/entry/ServiceControl.h"

namespace {

TEST(ServiceControl, PauseAndContinueOnlyChangeTheReportedState)
{
    setServiceName("Comp/1");
    testing::internal::CaptureStdout();
    reportServiceRunning();
    // Pause moves the state to 7. Interrogate only asks for a report, so the state stays 7.
    // Continue brings back 4, the value reportServiceRunning set.
    serviceControlHandler(SERVICE_CONTROL_PAUSE);
    EXPECT_EQ(serviceState(), 7u);
    serviceControlHandler(SERVICE_CONTROL_INTERROGATE);
    EXPECT_EQ(serviceState(), 7u);
    serviceControlHandler(SERVICE_CONTROL_CONTINUE);
    EXPECT_EQ(serviceState(), 4u);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Service 'Comp/1' status: paused"), std::string::npos) << output;
}

TEST(ServiceControl, UnknownControlIsReportedAndLeavesTheStatus)
{
    setServiceName("Comp/1");
    testing::internal::CaptureStdout();
    reportServiceRunning();
    // 77 is no known control code. The handler logs it with the name in brackets and leaves the
    // state at the running value.
    serviceControlHandler(77);
    EXPECT_EQ(serviceState(), 4u);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(" [Comp/1] Unrecognized opcode 77\n"), std::string::npos) << output;
}

TEST(ServiceControl, StopReportsStopPendingThenStoppedAndWakesTheWaiter)
{
    setServiceName("Svc");
    testing::internal::CaptureStdout();
    reportServiceRunning();
    serviceControlHandler(SERVICE_CONTROL_STOP);
    waitForServiceStop(); // returns at once: the stop was handled
    EXPECT_EQ(serviceState(), 1u);
    const std::string output = testing::internal::GetCapturedStdout();
    // Stopped must follow stop pending, so the second search starts at the pending position.
    const size_t pending = output.find("Service 'Svc' status: stop pending");
    ASSERT_NE(pending, std::string::npos) << output;
    EXPECT_NE(output.find("Service 'Svc' status: stopped", pending), std::string::npos) << output;
}

TEST(ServiceControl, ServiceNameIsKeptToTwoHundredCharacters)
{
    // A 250-character name is kept to its first 200. A non-empty name means the process runs as a
    // service, and an empty one clears that.
    setServiceName(std::string(250, 's'));
    EXPECT_EQ(std::string(serviceName()), std::string(200, 's'));
    EXPECT_TRUE(isRunningAsService());
    setServiceName("");
    EXPECT_FALSE(isRunningAsService());
}

} // namespace
