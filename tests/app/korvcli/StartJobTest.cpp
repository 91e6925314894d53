// A job run through the service against a canned peer: the calls in their
// order, what RunJobModify carries, and the printed statistics with the outcome.
#include <gtest/gtest.h>

#include "CannedHttpServer.h"
#include "ChildRun.h"
#include "TempDir.h"
#include "app/korvcli/CommandLine.h"
#include "app/korvcli/RunStatisticsReport.h"
#include "app/korvcli/StartJob.h"

namespace {

// Builds the authorization and meta-session handle elements that reply() attaches to every canned
// response.
std::string handles(int authorization, int metaSession)
{
    return "<qv:authorization-handle>" + std::to_string(authorization) +
           "</qv:authorization-handle><qv:metaSession-handle>" + std::to_string(metaSession) +
           "</qv:metaSession-handle>";
}

// Wraps content in the operation's response element, with fixed handles 1 and 2. For example,
// reply("RunJobPrepare", "<qv:run-job-handle>99</qv:run-job-handle>") yields a
// RunJobPrepareResponse element holding that handle.
std::string reply(const std::string& operation, const std::string& content = "")
{
    return CannedHttpServer::soapResponse(
        "<qv:" + operation + "Response>" + content + "</qv:" + operation + "Response>", handles(1, 2));
}

// Job J has two groups, G1 and G2, in that order, and handle 1.
const std::string kJob = "<qv:job><qv:job><qv:name>J</qv:name><qv:num-groups>2</qv:num-groups></qv:job>"
                         "<qv:handle>1</qv:handle><qv:groups><qv:item><qv:name>G1</qv:name></qv:item>"
                         "<qv:item><qv:name>G2</qv:name></qv:item></qv:groups></qv:job>";

// Group G1 holds pairs p0 with id 4 and p1 with id 7. The one-pair test expects id 7 to reach
// RunJobModify when -p1 is chosen.
const std::string kGroup = "<qv:group><qv:group><qv:name>G1</qv:name></qv:group><qv:handle>1</qv:handle>"
                           "<qv:compare-pairs><qv:item><qv:name>p0</qv:name><qv:id>4</qv:id></qv:item>"
                           "<qv:item><qv:name>p1</qv:name><qv:id>7</qv:id></qv:item></qv:compare-pairs></qv:group>";

// Builds one stats item carrying the given attributes and a fixed start time. The status indexes
// names, so it must be 0 to 3: 0 is in sync, 1 with OOS, 2 with errors, 3 cancelled.
std::string stats(const std::string& attributes, int status)
{
    static const char* const names[] = {"qvFinishedStatusCompletedInSync", "qvFinishedStatusCompletedWithOOS",
                                        "qvFinishedStatusCompletedWithErrors", "qvFinishedStatusCancelled"};
    return "<qv:stats><qv:item " + attributes + "><qv:name>x</qv:name><qv:status>" + names[status] +
           "</qv:status><qv:start-time>2026-12-13T10:11:12Z</qv:start-time></qv:item></qv:stats>";
}

// The element names of the request bodies, in order.
std::vector<std::string> operations(const CannedHttpServer& server)
{
    // Holds one name per recorded request, in the order the server received them.
    std::vector<std::string> names;
    for (const std::string& request : server.requests()) {
        // 19 is the length of "<SOAP-ENV:Body><qv:", so the operation name begins right after that
        // offset.
        size_t body = request.find("<SOAP-ENV:Body><qv:");
        // The name ends at the first space, '>' or '/'. For example, "<qv:JobGet>" yields
        // "JobGet", and a tag with attributes or a self-closing tag ends at the space or slash.
        size_t end = request.find_first_of(" >/", body + 19);
        // A request with no such body element is recorded as "?".
        names.push_back(body == std::string::npos ? "?" : request.substr(body + 19, end - body - 19));
    }
    return names;
}

// Points the client at the canned server's local port with password "pw".
ConnectionSettings settingsFor(const CannedHttpServer& server)
{
    ConnectionSettings settings;
    // The URL is host and port only, as the -url flag takes it in the program test below.
    std::string url = "localhost:" + std::to_string(server.port());
    settings.setUrl(url.c_str());
    settings.setPassword("pw");
    return settings;
}

} // namespace

// A run with no group, pair, profile or poll interval needs only seven calls. There is no
// GroupGet, ProfileGet, RunJobDescribe, RunJobModify or polling, and no statistics are fetched.
TEST(StartJob, WholeJobWithoutWaitingMakesTheShortestRoad)
{
    // The replies are listed in the order the test then expects the calls.
    CannedHttpServer server({reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob),
                             reply("RunJobPrepare", "<qv:run-job-handle>99</qv:run-job-handle>"),
                             reply("RunJob", "<qv:run-id><qv:run-id>12</qv:run-id><qv:group-num>0</qv:group-num>"
                                             "<qv:compare-pair-num>0</qv:compare-pair-num></qv:run-id>"),
                             reply("MetaSessionStop"), reply("SessionStop")});
    RunRequest request;
    request.setJob("J");
    testing::internal::CaptureStdout();
    RunOutcome outcome = startJob(request, settingsFor(server));
    std::string out = testing::internal::GetCapturedStdout();
    // Without waiting, the outcome is only that the run was submitted.
    EXPECT_EQ(outcome, RunOutcome::Submitted);
    // The run id is printed as the triple of run-id, group-num and compare-pair-num from the
    // RunJob reply: 12, 0, 0.
    EXPECT_EQ(out, "Run ID: (12, 0, 0)\n");
    EXPECT_EQ(operations(server),
              (std::vector<std::string>{"SessionStart", "MetaSessionStart", "JobGet", "RunJobPrepare", "RunJob",
                                        "MetaSessionStop", "SessionStop"}));
    // Request 4 is RunJob, and it must carry the run-job handle 99 from the RunJobPrepare reply.
    EXPECT_NE(server.requests()[4].find(">99</qv:run-job-handle>"), std::string::npos);
}

TEST(StartJob, OnePairRunSendsItsSelectionAndOptionsThenReportsBothLevels)
{
    // Job-level stats with status 1, with OOS, for one pair.
    const std::string jobStats = stats("qv:report-file-name=\"/r/job.rpt\" qv:compare-pairs-total=\"1\" "
                                       "qv:compare-pairs-with-oos=\"1\"",
                                       1);
    // Pair-level stats with status 1. The row counts agree: 9983 in sync plus 22 out of sync is
    // 10005, and the 22 split into 7 inserts, 5 deletes and 10 updates.
    const std::string pairStats =
        stats("qv:report-file-name=\"/r/p1.rpt\" qv:row-comparisons-total=\"10005\" qv:rows-correct=\"9983\" "
              "qv:rows-with-oos=\"22\" qv:num-inserts=\"7\" qv:num-deletes=\"5\" qv:num-updates=\"10\"",
              1);
    // Fifteen replies. The first RunJobRunning says true, so the client polls again until false.
    // Then it asks for stats twice, job level first and pair level second.
    CannedHttpServer server(
        {reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob), reply("GroupGet", kGroup),
         reply("ProfileGet"), reply("RunJobPrepare", "<qv:run-job-handle>99</qv:run-job-handle>"),
         reply("RunJobDescribe", "<qv:job><qv:job-id>12</qv:job-id><qv:groups><qv:item><qv:name>G0</qv:name>"
                                 "<qv:group-id>2</qv:group-id></qv:item><qv:item><qv:name>G1</qv:name>"
                                 "<qv:group-id>3</qv:group-id></qv:item></qv:groups></qv:job>"),
         reply("RunJobModify"),
         reply("RunJob", "<qv:run-id><qv:run-id>12</qv:run-id><qv:group-num>0</qv:group-num>"
                         "<qv:compare-pair-num>0</qv:compare-pair-num></qv:run-id>"),
         reply("RunJobRunning", "<qv:status>true</qv:status>"), reply("RunJobRunning", "<qv:status>false</qv:status>"),
         reply("FinishedStatsGetById", jobStats), reply("FinishedStatsGetById", pairStats), reply("MetaSessionStop"),
         reply("SessionStop")});
    RunRequest request;
    request.setJob("J");
    request.setGroup("G1");
    request.setComparePair("p1");
    request.setProfile("P1");
    request.setThreadCount("2");
    request.setCoosDelay("5");
    request.setCoosMode(true);
    request.setOosFormat('b');
    request.setOosXmlChunkRows("100");
    // With a poll interval set, the client waits on the run, which is why this test sees
    // RunJobRunning and FinishedStatsGetById calls where the first test does not.
    request.setPollInterval("1");
    testing::internal::CaptureStdout();
    RunOutcome outcome = startJob(request, settingsFor(server));
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(outcome, RunOutcome::FinishedWithOos);
    std::vector<std::string> ops = operations(server);
    // ASSERT guards the indexing into requests() at 7 and 12 below; the printed output is shown on
    // failure.
    ASSERT_EQ(ops.size(), 15u) << out;
    // Call 7 follows SessionStart, MetaSessionStart, JobGet, GroupGet, ProfileGet, RunJobPrepare
    // and RunJobDescribe.
    const std::string& modify = server.requests()[7];
    EXPECT_EQ(ops[7], "RunJobModify");
    // The options in their fixed order, each marked as no default.
    std::vector<size_t> at;
    // Records where each option name first appears in the RunJobModify body.
    for (const char* option : {"qvNameTypeRunOptionsProfileOverride", "qvNameTypeProfileGeneralMaxParallelCompares",
                               "qvNameTypeCOOSConfirmDelaySecs", "qvNameTypeDoCOOSStep",
                               "qvNameTypeProfileGeneralOOSFormat", "qvNameTypeProfileGeneralOOSXMLChunkSize"})
        at.push_back(modify.find(option));
    for (size_t i = 0; i < at.size(); ++i) {
        // ASSERT stops before a missing option's npos position is compared below.
        ASSERT_NE(at[i], std::string::npos) << i << modify;
        if (i > 0) {
            // Each option must appear after the one before it, so the order is fixed, not just
            // their presence.
            EXPECT_LT(at[i - 1], at[i]);
        }
    }
    // setOosFormat('b') must reach the request as the value "binary".
    EXPECT_NE(modify.find(">binary<"), std::string::npos);
    EXPECT_NE(modify.find(">qvRunFlagRunPairs<"), std::string::npos) << modify;
    // 3 is G1's group id in the RunJobDescribe reply (G0 is 2), not its handle 1 from GroupGet.
    EXPECT_NE(modify.find(">3</qv:group-id>"), std::string::npos) << "the run's group id of G1";
    // 7 is p1's id in kGroup; p0 would have sent 4.
    EXPECT_NE(modify.find(">7</qv:compare-pair-id>"), std::string::npos);
    EXPECT_NE(modify.find(">true</qv:delta-processing-enabled>"), std::string::npos);
    // Call 12 is the pair-level stats request. Its group-num 1 is G1's position in the
    // RunJobDescribe list, where G0 comes first.
    EXPECT_NE(server.requests()[12].find(">1</qv:group-num>"), std::string::npos) << "pair 1 of group 1";

    // The stats carry no stop time, so it prints as "invalid". Counts absent from the attributes
    // print 0, and the OOSXML directory and file name print empty. Status 1 prints as WITH OOS.
    const std::string expectedTail = "                          Job Start Time: 2026-12-13 10:11:12\n"
                                     "                           Job Stop Time: invalid\n"
                                     "                     Job Report Filename: /r/job.rpt\n"
                                     "                 Number of Compare Pairs: 1\n"
                                     "     Number of Compare Pairs With Errors: 0\n"
                                     "        Number of Compare Pairs With OOS: 1\n"
                                     "     Number of Compare Pairs With No OOS: 0\n"
                                     "       Number of Compare Pairs Cancelled: 0\n"
                                     "            Compare Pair Report Filename: /r/p1.rpt\n"
                                     "                 Number of Rows Compared: 10005\n"
                                     "                  Number of Rows In Sync: 9983\n"
                                     "              Number of Rows With Errors: 0\n"
                                     "              Number of Rows Out Of Sync: 22\n"
                                     "           Number of Inserts Out Of Sync: 7\n"
                                     "           Number of Deletes Out Of Sync: 5\n"
                                     "           Number of Updates Out Of Sync: 10\n"
                                     "           Compare Pair OOSXML Directory: \n"
                                     "            Compare Pair OOSXML Filename: \n"
                                     "                   Job Completion Status: WITH OOS\n";
    // The whole stdout must match exactly: the run id line, then the job and pair reports.
    EXPECT_EQ(out, "Run ID: (12, 0, 0)\n" + expectedTail);
}

// The program waits for a whole job and exits by how the run finished: 0 only
// in sync; 4 with out-of-sync rows, with errors or cancelled.
TEST(StartJob, TheProgramExitsByTheFinishedStatusOfAWaitedRun)
{
    // Each finished status index, the completion text it prints, and the program's expected exit
    // code.
    const struct {
        int status;
        const char* printed;
        int exitCode;
    } cases[] = {{0, "IN SYNC", 0}, {1, "WITH OOS", 4}, {2, "WITH ERRORS", 4}, {3, "CANCELLED", 4}};
    // One temporary directory serves as the child's working directory for all cases.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        // A new server for each case, so each child talks to its own port and its own reply list.
        CannedHttpServer server({reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob),
                                 reply("RunJobPrepare", "<qv:run-job-handle>99</qv:run-job-handle>"),
                                 reply("RunJob", "<qv:run-id><qv:run-id>12</qv:run-id><qv:group-num>0</qv:group-num>"
                                                 "<qv:compare-pair-num>0</qv:compare-pair-num></qv:run-id>"),
                                 reply("RunJobRunning", "<qv:status>false</qv:status>"),
                                 reply("FinishedStatsGetById", stats("qv:compare-pairs-total=\"1\"", c.status)),
                                 reply("MetaSessionStop"), reply("SessionStop")});
        ChildOptions options;
        options.workDir = dir.path();
        // Runs the built program as a child process. -j names the job and -wp 1 makes it wait, so
        // it reaches RunJobRunning and the stats.
        const ChildResult run = runChild(
            KORVCLI_PROGRAM, {"-url", "localhost:" + std::to_string(server.port()), "-p", "pw", "-j", "J", "-wp", "1"},
            options);
        // Searched for rather than compared whole, since the child prints the run id and the full
        // report around this line.
        EXPECT_NE(run.output.find(std::string("Job Completion Status: ") + c.printed + "\n"), std::string::npos)
            << run.output;
        // The child's exit status must be 0 only for in sync and 4 for every other finish.
        EXPECT_EQ(run.status, c.exitCode) << run.output;
    }
}

// Every way a waited run can finish has its exit code; a finished status the
// client does not know (the service's reading refuses one on the wire) counts
// as a run that did not finish in sync.
TEST(StartJob, EveryFinishedOutcomeHasItsExitCode)
{
    const struct {
        RunOutcome outcome;
        int exitCode;
    } cases[] = {{RunOutcome::FinishedInSync, 0},
                 {RunOutcome::FinishedWithOos, 4},
                 {RunOutcome::FinishedWithErrors, 4},
                 {RunOutcome::Cancelled, 4},
                 {RunOutcome::UnknownStatus, 4}};
    for (const auto& c : cases) {
        // The enum's integer value labels any failure.
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // Checks the mapping directly, including UnknownStatus, which no canned reply can produce.
        EXPECT_EQ(exitCodeOf(c.outcome), c.exitCode);
    }
}

TEST(StartJob, NamesThatDoNotExistEndWithNotFound)
{
    // One not-found case: the replies before the stop calls, the setters to apply, and the single
    // line expected on stdout.
    struct Case {
        const char* name;
        std::vector<std::string> responses;
        std::function<void(RunRequest&)> flags;
        const char* printed;
    };
    const Case cases[] = {
        {"group",
         {reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob)},
         [](RunRequest& r) {
             // G9 is not among kJob's groups, so the failure comes right after JobGet, with no
             // GroupGet.
             r.setGroup("G9");
             r.setComparePair("p1");
         },
         "Group 'G9' not found\n"},
        {"pair",
         {reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob), reply("GroupGet", kGroup)},
         [](RunRequest& r) {
             r.setGroup("G1");
             // kGroup holds only p0 and p1, so the name is refused after GroupGet.
             r.setComparePair("nosuch");
         },
         "Compare pair 'nosuch' not found\n"},
        {"profile",
         {reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob),
          CannedHttpServer::faultResponse("ErrObjDoesNotExist")},
         [](RunRequest& r) { r.setProfile("nosuch"); },
         "Profile 'nosuch' not found\n"},
        {"keys on an SQL table",
         {reply("SessionStart"), reply("MetaSessionStart"), reply("JobGet", kJob), reply("GroupGet", kGroup)},
         [](RunRequest& r) {
             r.setGroup("G1");
             r.setComparePair("p1");
             // Ascii start keys are refused once the group reply is in, before any profile or run
             // call is made.
             r.setPartition(PartitionOption::SourceAsciiStart, "k");
         },
         "You cannot specify ascii/hex keys for SQL tables\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the case's replies, so the stop replies can be appended without touching the
        // const table.
        std::vector<std::string> responses = c.responses;
        responses.push_back(reply("MetaSessionStop"));
        responses.push_back(reply("SessionStop"));
        // The session stop replies are always present, since the client is expected to close the
        // session even after a not-found.
        CannedHttpServer server(responses);
        RunRequest request;
        request.setJob("J");
        c.flags(request);
        testing::internal::CaptureStdout();
        RunOutcome outcome = startJob(request, settingsFor(server));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome, RunOutcome::NotFound);
        EXPECT_EQ(out, c.printed);
        // The last call must be SessionStop, showing the session was closed after the failure.
        EXPECT_EQ(operations(server).back(), "SessionStop") << "the session is closed";
    }
}

TEST(RunStatisticsReport, TimestampsAreWrittenAsReceived)
{
    // Zero-initialized, so fields not set below, such as the weekday, hold 0.
    struct tm time = {};
    // tm_year counts from 1900, so 126 is the year 2026.
    time.tm_year = 126;
    // tm_mon counts from 0, so 0 prints as month 01.
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    EXPECT_EQ(formatTimestamp(&time), "2026-01-02 03:04:05");
    // A null time prints as an empty string rather than failing.
    EXPECT_EQ(formatTimestamp(nullptr), "");
}
