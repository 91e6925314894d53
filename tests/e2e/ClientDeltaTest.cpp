// korvcli running a compare pair with delta processing enabled through the
// server and two korvagent managers: the first run compares every row, a run
// based on it (-rd) skips the rows of the unchanged table.
#include "ClientRunTest.h"

namespace e2etest {

class ClientDeltaTest : public ClientRunTest {
protected:
    std::vector<std::string> layout() const override { return {"J", "G1=d1:U:delta"}; }
};

TEST_P(ClientDeltaTest, ARunBasedOnTheFirstSkipsTheUnchangedTable)
{
    ClientResult first = korvcli({"-j", "J", "-g", "G1", "-c", "d1", "-w"});
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find(line("Number of Rows Compared", "1000")), std::string::npos) << first.out;
    const RunNumbers base = printedRunId(first.out);
    ASSERT_NE(base.run, 0) << first.out;
    proxy_->clear();

    ClientResult second = korvcli({"-j", "J", "-g", "G1", "-c", "d1", "-rdN", std::to_string(base.run), "-w"});
    EXPECT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find(line("Job Completion Status", "IN SYNC")), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(line("Number of Rows Compared", "0")), std::string::npos) << second.out;
    EXPECT_EQ(elementText(request("RunJobModify"), "delta-run-id"), std::to_string(base.run));
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientDeltaTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
