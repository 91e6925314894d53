// korvcli waiting for whole runs compared through two korvagent managers and
// reporting their statistics and outcome.
#include "ClientRunTest.h"

namespace e2etest {

TEST_P(ClientRunTest, WholeJobWaitsAndReportsTheJob)
{
    ClientResult r = korvcli({"-j", "J", "-w"});
    // The client exits 4 here, where one of the two pairs ends with out-of-sync rows and the job
    // WITH OOS; the in-sync run below exits 0.
    EXPECT_EQ(r.exitCode, 4) << r.out;
    for (const auto& expected :
         {line("Number of Compare Pairs", "2"), line("Number of Compare Pairs With Errors", "0"),
          line("Number of Compare Pairs With OOS", "1"), line("Number of Compare Pairs With No OOS", "1"),
          line("Number of Compare Pairs Cancelled", "0"), line("Job Completion Status", "WITH OOS")})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    // The start time must be printed as date and time down to the second, e.g. "Start Time:
    // 2024-01-31 12:05:09", and end the line.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Start Time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n")))
        << r.out;
    EXPECT_NE(r.out.find(root() + "/data/rpt/J/"), std::string::npos) << r.out;
    // A whole-job run prints only job totals, so no per-pair row counts appear.
    EXPECT_EQ(r.out.find("Number of Rows Compared"), std::string::npos) << "no pair lines for a whole job";
}

TEST_P(ClientRunTest, OnePairRunSendsItsSelectionAndReportsThePair)
{
    ClientResult r = korvcli({"-j", "J", "-g", "G1", "-c", "p1", "-w"});
    EXPECT_EQ(r.exitCode, 4) << r.out;
    // The counts must add up: 9983 in sync plus 22 out of sync is 10005 compared, and 7 inserts, 5
    // deletes and 10 updates make the 22.
    for (const auto& expected :
         {line("Number of Compare Pairs", "1"), line("Number of Rows Compared", "10005"),
          line("Number of Rows In Sync", "9983"), line("Number of Rows With Errors", "0"),
          line("Number of Rows Out Of Sync", "22"), line("Number of Inserts Out Of Sync", "7"),
          line("Number of Deletes Out Of Sync", "5"), line("Number of Updates Out Of Sync", "10")})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_NE(r.out.find("WITH OOS"), std::string::npos);
    // The captured RunJobModify must carry the pair selection flag with exactly one pair id, delta
    // processing on without any option asking for it, and no run-options element.
    std::string modify = request("RunJobModify");
    EXPECT_NE(modify.find("qvRunFlagRunPairs"), std::string::npos) << modify;
    EXPECT_EQ(elementText(modify, "delta-processing-enabled"), "true") << modify;
    EXPECT_EQ(modify.find("run-options"), std::string::npos) << modify;
    EXPECT_EQ(countText(modify, "<qv:compare-pair-id"), 1) << modify;

    // Clearing the captured requests lets request() see only the next run's calls.
    proxy_->clear();
    r = korvcli({"-j", "J", "-g", "G2", "-c", "q1", "-w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(line("Job Completion Status", "IN SYNC")), std::string::npos) << r.out;
    proxy_->clear();
    // -rd0 must turn delta processing off in the request sent to the server.
    r = korvcli({"-j", "J", "-g", "G2", "-c", "q1", "-rd0", "-w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(elementText(request("RunJobModify"), "delta-processing-enabled"), "false");
}

TEST_P(ClientRunTest, CancelledRunEndsCancelledAndHidesThePassword)
{
    // The password file ends with a newline that is not part of the password.
    std::string password = readRootFile("shared/conf/password.txt");
    if (!password.empty() && password.back() == '\n')
        password.pop_back();
    std::vector<std::string> args = {"-url", address_, "-j", "J",  "-g", "G1",    "-c",
                                     "p1",   "-rTs",   "1",  "-w", "-p", password};
    ChildRun client(KORVCLI_PROGRAM, args, inConf());
    ASSERT_TRUE(waitForText(client.outputPath(), "Run ID: (", 60000)) << client.output();
    // /proc/<pid>/cmdline holds the arguments as other processes see them; the password given with
    // -p must no longer be there.
    std::string cmdline = readFile("/proc/" + std::to_string(client.pid()) + "/cmdline");
    EXPECT_EQ(cmdline.find(password), std::string::npos);
    RunNumbers id = printedRunId(client.output());
    ASSERT_NE(id.run, 0);
    // Group and pair 0 cancel the whole job while the client is still waiting.
    ASSERT_EQ(cancel({id.run, 0, 0}).status, SOAP_OK);
    // A cancelled run exits 4 as well, so only the printed status tells it apart from an
    // out-of-sync one.
    EXPECT_EQ(client.wait(180000), 4) << client.output();
    EXPECT_NE(client.output().find(line("Job Completion Status", "CANCELLED")), std::string::npos) << client.output();
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientRunTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
