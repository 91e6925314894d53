// The whole road of one compare pair from its definition: job J1 with group G1
// and pair p1 stored in an SQLite repository, the run plan prepared and its
// run files created (Work), the pair's statistics scheduled, and the plan's
// work item compared on a kit thread against korvagent on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ComparisonFixture.h"
#include "FileText.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/run/plan/Work.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "support/TestDatabases.h"

namespace {

// Fixture that stores the definitions in a fresh SQLite repository and builds the Persistence and
// ServerConfig singletons that Work reads. TearDown deletes both singletons and the repository
// file, so each test starts without them.
class PlannedComparison : public ComparisonFixture {
protected:
    void SetUp() override
    {
        ComparisonFixture::SetUp();
        std::string why;
        // On failure the fatal assertion returns from SetUp before the singletons or definitions
        // are made, and repository_ may stay empty.
        ASSERT_TRUE(korvtest::createSqliteRepository(repository_, why)) << why;
        // Every later step reaches this singleton through Persistence::getInstance(), including
        // define() and the Work under test.
        Persistence::instance(2, DBTypeSarvexQtl, "", "", "", repository_, "");
        ASSERT_TRUE(Persistence::instance()->isValid());
        // The config's only line points the server's data directory into the fixture's directory,
        // so run files land there.
        const std::string config = dir_.write("korvessa.cfg", "server.korvessa_data " + dir_.file("data") + "\n");
        // The variable is set only around readFile. The result is kept in read and checked after
        // unsetenv, so the variable is removed even when reading fails and cannot reach later
        // tests.
        setenv("KORVESSA_AVAILABLE_MEMORY", "2147483648", 1);
        ServerConfig* cfg = ServerConfig::instance("", config);
        const bool read = cfg->readFile();
        unsetenv("KORVESSA_AVAILABLE_MEMORY");
        ASSERT_TRUE(read) << cfg->getErrorText();
        // Runs last, once both singletons are valid, because every create() below stores through
        // the Persistence instance.
        define();
    }
    void TearDown() override
    {
        // Deletes in the reverse of SetUp's creation order: config first, then persistence.
        delete ServerConfig::getInstance();
        delete Persistence::getInstance();
        // Skips removal when SetUp never got a repository path.
        if (!repository_.empty())
            std::remove(repository_.c_str());
        ComparisonFixture::TearDown();
    }

    // Connections src and targ on the two managers, profile jp, group G1 with
    // pair p1 over table T, job J1.
    void define()
    {
        DBConnection c(*Persistence::getInstance());
        // One connection per side, each pointing at the fixture's manager port on loopback.
        for (const auto& side : {std::make_pair("src", sourcePort()), std::make_pair("targ", targetPort())}) {
            QVConnection connection(c);
            connection.setName(side.first);
            connection.setMgrName("127.0.0.1");
            connection.setPort(side.second);
            connection.setType("sarvex");
            connection.setAttribute(QVConnection::Username, "user");
            ASSERT_EQ(0, connection.create()) << side.first;
        }
        QVProfile profile(c);
        profile.setName("jp");
        ASSERT_EQ(0, profile.create());
        QVGroup group(c);
        group.setName("G1");
        group.getSrcConnection().setName("src");
        group.getTargConnection().setName("targ");
        ASSERT_EQ(0, group.create());
        // Attaches the pair built by tablePair to connection c so that create() can store it. The
        // pair is enabled so the plan includes it.
        QVComparePair pair = tablePair("T");
        pair.setDBConnection(c);
        pair.setId(0);
        pair.setEnabled(true);
        ASSERT_EQ(0, pair.create());
        QVJob job(c);
        job.setName("J1");
        job.getSrcConnection().setName("src");
        job.getTargConnection().setName("targ");
        job.getProfile().setName("jp");
        // The group is given to the job by name only; it must already exist, which is why G1 is
        // created above.
        QVGroup member(c);
        member.setName("G1");
        job.addGroup(member);
        ASSERT_EQ(0, job.create());
    }

    std::string repository_;
};

TEST_F(PlannedComparison, ThePlansWorkItemComparesThePair)
{
    RunOptions options;
    Work work(options);
    // J1 holds group G1, and G1 holds the single pair p1, so the plan is expected to yield exactly
    // one work item.
    work.prepare("J1");
    ASSERT_EQ(0, work.createRunFiles()) << work.getFileError();
    ASSERT_EQ(1u, work.getWorkItems().size());
    WorkItem item = work.getWorkItems().front();
    item.getComparePairInfo().getStatsHandle().setState(1);

    const Execution e = execute(item);
    EXPECT_EQ(RunState::state_finished, e.state);
    EXPECT_EQ(0, e.errors);
    EXPECT_EQ(10005u, e.rowsCompared);
    // The 22 out-of-sync rows are checked two ways: here as a total, and in the next line as
    // per-optype counts from the OOS file, where 0 + 10 + 5 + 7 = 22.
    EXPECT_EQ(22u, e.outOfSync);
    const ComparePairInfo& info = item.getComparePairInfo();
    EXPECT_EQ((std::vector<int>{0, 10, 5, 7}), optypeCounts(info.getOosFileName()));
    const std::string pairReport = readFile(info.getReportFileName());
    EXPECT_NE(std::string::npos, pairReport.find("Comparisons performed: 10005")) << pairReport;
    EXPECT_NE(std::string::npos, pairReport.find("Comparison terminated normally.\n"));
    const std::string jobReport = readFile(work.getJobInfo().getReportFileName());
    // The job report carries a per-pair completion line naming the group and the pair.
    EXPECT_NE(std::string::npos, jobReport.find("Completed with 22 out-of-sync. Group (G1), Compare Pair (p1)."))
        << jobReport;
    expectNothingLeft();
}

} // namespace
