// korvcli against the real server through a recording proxy: job J with group
// G1 (p1 over the differing tables) and G2 (q1 over the identical ones) and
// profile P1, made through the service; korvcli runs in the root's shared/conf
// and finds its settings there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "RecordingProxy.h"
#include "RunServiceFixture.h"

namespace e2etest {

struct ClientResult {
    int exitCode = -1;
    std::string out, err;
};

class ClientRunTest : public RunServiceTest {
protected:
    std::vector<std::string> layout() const override { return {"J", "G1=p1:T", "G2=q1:U"}; }
    std::vector<std::string> definitionOptions() const override { return {"--profile", "P1"}; }

    void SetUp() override
    {
        RunServiceTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        proxy_ = std::make_unique<RecordingProxy>(port_);
        ASSERT_NE(proxy_->port(), 0);
        address_ = "localhost:" + std::to_string(proxy_->port());
    }
    void TearDown() override
    {
        proxy_.reset();
        RunServiceTest::TearDown();
    }

    ChildOptions inConf() const
    {
        ChildOptions options;
        options.workDir = root() + "/shared/conf";
        options.mergeErrors = false;
        return options;
    }
    // korvcli through the proxy, with its settings from shared/conf.
    ClientResult korvcli(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-url", address_});
        ChildResult r = runChild(KORVCLI_PROGRAM, args, inConf(), 300000);
        return {r.status, r.output, r.errors};
    }
    std::string connecting() const { return "Connecting to: " + address_ + "\n"; }
    // The run id korvcli printed, as RunNumbers.
    static RunNumbers printedRunId(const std::string& out)
    {
        RunNumbers id;
        std::smatch m;
        if (std::regex_search(out, m, std::regex("Run ID: \\((\\d+), (\\d+), (\\d+)\\)")))
            id = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
        return id;
    }
    // The request of the first call of that operation the proxy saw.
    std::string request(const std::string& operation)
    {
        for (const std::string& r : proxy_->requests())
            if (operationOf(r) == operation)
                return r;
        return std::string();
    }

    std::unique_ptr<RecordingProxy> proxy_;
    std::string address_;
};

// The lines of the job's statistics, as korvcli prints them: labels right-
// aligned to 40 characters.
std::string line(const std::string& label, const std::string& value)
{
    char text[256];
    snprintf(text, sizeof text, "%40s: %s\n", label.c_str(), value.c_str());
    return text;
}

TEST_P(ClientRunTest, RunWithoutWaitingMakesTheShortestRoad)
{
    ClientResult r = korvcli({"-j", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    RunNumbers id = printedRunId(r.out);
    ASSERT_NE(id.run, 0) << r.out;
    EXPECT_EQ(r.out, connecting() + "Run ID: (" + std::to_string(id.run) + ", 0, 0)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(proxy_->operations(),
              (std::vector<std::string>{"SessionStart", "MetaSessionStart", "JobGet", "RunJobPrepare", "RunJob",
                                        "MetaSessionStop", "SessionStop"}));
    EXPECT_TRUE(waitForEnd(id.run));
}

TEST_P(ClientRunTest, WholeJobWaitsAndReportsTheJob)
{
    ClientResult r = korvcli({"-j", "J", "-w"});
    EXPECT_EQ(r.exitCode, 4) << r.out;
    for (const auto& expected :
         {line("Number of Compare Pairs", "2"), line("Number of Compare Pairs With Errors", "0"),
          line("Number of Compare Pairs With OOS", "1"), line("Number of Compare Pairs With No OOS", "1"),
          line("Number of Compare Pairs Cancelled", "0"), line("Job Completion Status", "WITH OOS")})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Start Time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n")))
        << r.out;
    EXPECT_NE(r.out.find(root() + "/data/rpt/J/"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Number of Rows Compared"), std::string::npos) << "no pair lines for a whole job";
}

TEST_P(ClientRunTest, OnePairRunSendsItsSelectionAndReportsThePair)
{
    ClientResult r = korvcli({"-j", "J", "-g", "G1", "-c", "p1", "-w"});
    EXPECT_EQ(r.exitCode, 4) << r.out;
    for (const auto& expected :
         {line("Number of Compare Pairs", "1"), line("Number of Rows Compared", "10005"),
          line("Number of Rows In Sync", "9983"), line("Number of Rows With Errors", "0"),
          line("Number of Rows Out Of Sync", "22"), line("Number of Inserts Out Of Sync", "7"),
          line("Number of Deletes Out Of Sync", "5"), line("Number of Updates Out Of Sync", "10")})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_NE(r.out.find("WITH OOS"), std::string::npos);
    std::string modify = request("RunJobModify");
    EXPECT_NE(modify.find("qvRunFlagRunPairs"), std::string::npos) << modify;
    EXPECT_NE(modify.find("<qv:delta-processing-enabled>true"), std::string::npos) << modify;
    EXPECT_EQ(modify.find("run-options"), std::string::npos) << modify;
    EXPECT_EQ(countText(modify, "<qv:compare-pair-id>"), 1) << modify;

    proxy_->clear();
    r = korvcli({"-j", "J", "-g", "G2", "-c", "q1", "-w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(line("Job Completion Status", "IN SYNC")), std::string::npos) << r.out;
    proxy_->clear();
    r = korvcli({"-j", "J", "-g", "G2", "-c", "q1", "-rd0", "-w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(request("RunJobModify").find("<qv:delta-processing-enabled>false"), std::string::npos);
}

TEST_P(ClientRunTest, RunOptionsGoInTheirOrder)
{
    ClientResult r =
        korvcli({"-j", "J", "-g", "G1", "-c", "p1", "-rP", "P1", "-rN", "2", "-rD", "5", "+rC", "-rOb", "-rOs", "100"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string modify = request("RunJobModify");
    std::vector<std::string> sent;
    std::regex option("<qv:name>(\\w+)</qv:name><qv:value>([^<]*)</qv:value>");
    for (std::sregex_iterator i(modify.begin(), modify.end(), option), end; i != end; ++i)
        sent.push_back((*i)[1].str() + "=" + (*i)[2].str());
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "qvNameTypeRunOptionsProfileOverride=P1", "qvNameTypeProfileGeneralMaxParallelCompares=2",
                        "qvNameTypeCOOSConfirmDelaySecs=5", "qvNameTypeDoCOOSStep=true",
                        "qvNameTypeProfileGeneralOOSFormat=binary", "qvNameTypeProfileGeneralOOSXMLChunkSize=100"}))
        << modify;
    EXPECT_EQ(countText(modify, "is-default=\"false\""), 6) << modify;
    RunNumbers id = printedRunId(r.out);
    EXPECT_TRUE(waitForEnd(id.run));

    r = korvcli({"-j", "J", "-rO", "-w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Number of"), std::string::npos) << r.out;
}

TEST_P(ClientRunTest, RefusalsNameWhatIsWrong)
{
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-j", "J", "-rP", "nosuch"}, "Profile 'nosuch' not found\n"},
        {{"-j", "J", "-g", "G9", "-c", "p1"}, "Group 'G9' not found\n"},
        {{"-j", "J", "-g", "G1", "-c", "nosuch"}, "Compare pair 'nosuch' not found\n"},
        {{"-j", "J", "-g", "G1", "-c", "p1", "-pS", "nosuch"}, "Source partition 'nosuch' not found\n"},
        {{"-j", "J", "-g", "G1", "-c", "p1", "-pSA1", "k"}, "You cannot specify ascii/hex keys for SQL tables\n"},
        {{"-j", "nosuch"}, "err_code=2"},
    };
    for (const auto& c : cases) {
        ClientResult r = korvcli(c.args);
        EXPECT_EQ(r.exitCode, 3) << c.args[1] << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    proxy_->clear();
    ClientResult r = korvcli({"-j", "J", "-c", "p1"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, connecting() + "-c requires -g\n");
    EXPECT_TRUE(proxy_->operations().empty());
}

TEST_P(ClientRunTest, CancelledRunEndsCancelledAndHidesThePassword)
{
    std::string password = readRootFile("shared/conf/password.txt");
    if (!password.empty() && password.back() == '\n')
        password.pop_back();
    std::vector<std::string> args = {"-url", address_, "-j", "J",  "-g", "G1",    "-c",
                                     "p1",   "-rTs",   "1",  "-w", "-p", password};
    ChildRun client(KORVCLI_PROGRAM, args, inConf());
    ASSERT_TRUE(waitForText(client.outputPath(), "Run ID: (", 60000)) << client.output();
    std::string cmdline = readFile("/proc/" + std::to_string(client.pid()) + "/cmdline");
    EXPECT_EQ(cmdline.find(password), std::string::npos);
    RunNumbers id = printedRunId(client.output());
    ASSERT_NE(id.run, 0);
    ASSERT_EQ(cancel({id.run, 0, 0}).status, SOAP_OK);
    EXPECT_EQ(client.wait(180000), 4) << client.output();
    EXPECT_NE(client.output().find(line("Job Completion Status", "CANCELLED")), std::string::npos) << client.output();
}

TEST_P(ClientRunTest, SessionFailuresQueriesAndShutdown)
{
    ClientResult r = korvcli({"-j", "J", "-p", "wrong"});
    EXPECT_EQ(r.exitCode, 5) << r.out;
    EXPECT_NE(r.out.find("err_code=7"), std::string::npos) << r.out;
    r = korvcli({"-query", "show sessions"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(waitForText(root() + "/shared/logs/korvessa.log", "Session MGR", 20000));
    r = korvcli({"-shutdown"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(server_->wait(60000), 0);
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientRunTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
