// korvcli through the service where no comparison result is needed: the
// shortest road, run options, refusals, session failures and shutdown.
#include "ClientRunTest.h"

#include <sqlite3.h>

namespace e2etest {

TEST_P(ClientRunTest, RunWithoutWaitingMakesTheShortestRoad)
{
    // Without -w korvcli starts job J and returns at once: it prints only the connecting line and
    // the run id, whose group and pair numbers are 0.
    ClientResult r = korvcli({"-j", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    RunNumbers id = printedRunId(r.out);
    ASSERT_NE(id.run, 0) << r.out;
    EXPECT_EQ(r.out, connecting() + "Run ID: (" + std::to_string(id.run) + ", 0, 0)\n");
    EXPECT_EQ(r.err, "");
    // The proxy records these seven operations in this order, so korvcli makes no call that waits
    // for or reads the run's result.
    EXPECT_EQ(proxy_->operations(),
              (std::vector<std::string>{"SessionStart", "MetaSessionStart", "JobGet", "RunJobPrepare", "RunJob",
                                        "MetaSessionStop", "SessionStop"}));
    // The run still reaches its end on the server after korvcli has exited.
    EXPECT_TRUE(waitForEnd(id.run));
}

TEST_P(ClientRunTest, RunOptionsGoInTheirOrder)
{
    ClientResult r =
        korvcli({"-j", "J", "-g", "G1", "-c", "p1", "-rP", "P1", "-rN", "2", "-rD", "5", "+rC", "-rOb", "-rOs", "100"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string modify = request("RunJobModify");
    std::vector<std::string> sent;
    // Each name element is paired with the value element that follows it, so the list keeps the
    // order in which the request carries the options.
    std::regex option("<qv:name[^>]*>(\\w+)</qv:name><qv:value[^>]*>([^<]*)</qv:value>");
    for (std::sregex_iterator i(modify.begin(), modify.end(), option), end; i != end; ++i)
        sent.push_back((*i)[1].str() + "=" + (*i)[2].str());
    // The six options appear in the order the command line gives them: -rP, -rN, -rD, +rC, -rOb,
    // -rOs.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "qvNameTypeRunOptionsProfileOverride=P1", "qvNameTypeProfileGeneralMaxParallelCompares=2",
                        "qvNameTypeCOOSConfirmDelaySecs=5", "qvNameTypeDoCOOSStep=true",
                        "qvNameTypeProfileGeneralOOSFormat=binary", "qvNameTypeProfileGeneralOOSXMLChunkSize=100"}))
        << modify;
    // Every one of the six options is marked as not the default.
    EXPECT_EQ(countText(modify, "qv:is-default=\"false\""), 6) << modify;
    RunNumbers id = printedRunId(r.out);
    EXPECT_TRUE(waitForEnd(id.run));

    r = korvcli({"-j", "J", "-rO", "-w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // With -rO the waited-for run prints none of the statistics lines that begin with "Number of".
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
        {{"-j", "nosuch"}, "qv:JobGet() failed: Job 'nosuch' does not exist (qv:ErrObjDoesNotExist)\n"},
    };
    // Each refusal ends korvcli with exit code 3, whether the named object is missing or the job
    // lookup fails.
    for (const auto& c : cases) {
        ClientResult r = korvcli(c.args);
        EXPECT_EQ(r.exitCode, 3) << c.args[1] << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // The proxy's record is cleared so the next check sees only the calls of the next run.
    proxy_->clear();
    ClientResult r = korvcli({"-j", "J", "-c", "p1"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, connecting() + "-c requires -g\n");
    // korvcli refuses -c without -g before it makes any call.
    EXPECT_TRUE(proxy_->operations().empty());
}

TEST_P(ClientRunTest, SessionFailuresQueriesAndShutdown)
{
    // A bad password makes SessionStart fail with exit code 5, and korvcli prints a hint about
    // where the password is kept.
    ClientResult r = korvcli({"-j", "J", "-p", "wrong"});
    EXPECT_EQ(r.exitCode, 5) << r.out;
    EXPECT_EQ(r.out, connecting() +
                         "qv:SessionStart() failed: Bad password (qv:ErrBadPassword)\n"
                         "The service password is the first line of password.txt in the server's shared/conf: run "
                         "korvcli in that folder, or give the password with -p PASSWORD.\n");
    r = korvcli({"-query", "show sessions"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The query's effect is checked in the server log, which must show a "Session MGR" entry
    // within 20 seconds.
    EXPECT_TRUE(waitForText(root() + "/shared/logs/korvessa.log", "Session MGR", 20000));
    // Shutdown comes last because the server process must then exit with status 0 within 60
    // seconds.
    r = korvcli({"-shutdown"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(server_->wait(60000), 0);
}

// A run whose history the repository refuses is no completion for korvcli:
// it waits for the run's end, the finished-run call answers with the reason,
// and korvcli prints that fault instead of a completion status and exits 5
// (a failed service call).
TEST_P(ClientRunTest, ARunWhoseHistoryWasNotSavedIsNoCompletion)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root() + "/data/korvessa.db").c_str(), &db), SQLITE_OK);
    // The trigger aborts every insert into GROUP_RUNS, so the run's history cannot be stored.
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER refuse_groups BEFORE INSERT ON GROUP_RUNS "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
                                nullptr, nullptr, nullptr);
    // The database is closed before korvcli runs, and only then is the trigger's creation checked.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);

    const ClientResult r = korvcli({"-j", "J", "-w"});
    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
    const RunNumbers run = printedRunId(r.out);
    // The run id is still printed, so the failure comes later, from the finished-run call.
    EXPECT_NE(run.run, 0) << r.out;
    EXPECT_NE(r.out.find("qv:FinishedStatsGetById() failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The history of run " + std::to_string(run.run) +
                         " could not be saved: Execute failed: refused by the test"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Job Completion Status"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientRunTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
