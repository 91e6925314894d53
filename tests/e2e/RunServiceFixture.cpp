/*
 * Sets up the sample environment for the run tests and wraps the run-service calls they share.
 * SetUp extends the definition-service setup: it creates the sample folder, fills a source and a
 * target database by script, and starts one manager per database, reading each manager's port from
 * its output. It then defines the sample job through the service with those ports and opens a meta
 * session. TearDown stops the base first, then each manager that was started. The helpers cover
 * prepare, runJob, startJob, isRunning, waitForEnd and cancel, and finishedById flattens finished
 * statistics, turning absent numbers into -1 and absent strings into "".
 */
#include "RunServiceFixture.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "FileText.h"

namespace e2etest {

namespace {

// A null optional number becomes none, -1 by default, so an absent value stays distinct from 0.
template <class T> long long valueOr(const T* p, long long none = -1)
{
    return p ? static_cast<long long>(*p) : none;
}

// A null string becomes "".
std::string textOf(const char* p)
{
    return p ? p : "";
}

} // namespace

// Error output is kept out of the captured output, so its first line is the manager's "port <n>".
// Returns 0 when no line appears within the wait or the line does not parse. For example, output
// "port 40123\n" gives 40123.
int startManager(std::unique_ptr<ChildRun>& run, const std::string& database, const std::string& logDir)
{
    ChildOptions options;
    options.mergeErrors = false;
    run = std::make_unique<ChildRun>(
        KORVAGENT_PATH, std::vector<std::string>{"--port", "0", "--database", database, "--log-dir", logDir}, options);
    // The manager prints "port <n>" once it listens.
    if (!waitForText(run->outputPath(), "\n", 20000))
        return 0;
    unsigned port = 0;
    // Parses from the start of the whole output; on a mismatch port stays 0.
    sscanf(run->output().c_str(), "port %u", &port);
    return static_cast<int>(port);
}

void RunServiceTest::SetUp()
{
    DefinitionServiceTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    data_ = folder_.makeDir("sample");
    folder_.makeDir("sample/logs");
    sourceDb_ = data_ + "/source.db";
    targetDb_ = data_ + "/target.db";
    makeTables();
    // makeTables asserts inside its own body, which returns only from makeTables, so SetUp must
    // check for a fatal failure itself.
    if (HasFatalFailure())
        return;
    sourcePort_ = startManager(sourceManager_, sourceDb_, data_ + "/logs");
    targetPort_ = startManager(targetManager_, targetDb_, data_ + "/logs");
    // Both managers are started before either is asserted. TearDown then stops whichever of them
    // exists.
    ASSERT_NE(sourcePort_, 0) << "source manager did not start";
    ASSERT_NE(targetPort_, 0) << "target manager did not start";

    // The arguments are the script, the WSDL, the service URL with a trailing slash, the password
    // file and two ports, followed by the parts from layout() and definitionOptions().
    std::vector<std::string> args = {KORV_SAMPLE_DEFINITIONS,
                                     KORV_WSDL,
                                     url_ + "/",
                                     root() + "/shared/conf/password.txt",
                                     std::to_string(definitionPort(true, sourcePort_)),
                                     std::to_string(definitionPort(false, targetPort_))};
    for (const std::string& part : layout())
        args.push_back(part);
    for (const std::string& option : definitionOptions())
        args.push_back(option);
    ChildResult definitions = runChild("/usr/bin/python3", args, {}, 120000);
    ASSERT_EQ(definitions.status, 0) << definitions.output;
    meta_ = metaSessionStart();
    // Every helper call depends on this meta session.
    ASSERT_NE(meta_, 0u);
}

void RunServiceTest::makeTables()
{
    ChildResult tables = runChild("/usr/bin/python3", {KORV_SAMPLE_TABLES, sourceDb_, targetDb_}, {}, 120000);
    ASSERT_EQ(tables.status, 0) << tables.output;
}

void RunServiceTest::TearDown()
{
    // A manager that was never started, for example when SetUp stopped early, is null and skipped.
    // Each other manager gets SIGTERM and is then waited for.
    DefinitionServiceTest::TearDown();
    for (auto* manager : {&sourceManager_, &targetManager_}) {
        if (*manager) {
            (*manager)->signal(SIGTERM);
            (*manager)->wait(30000);
        }
    }
}

Answer RunServiceTest::answerOf(int status, const Call& call)
{
    Answer answer;
    answer.status = status;
    if (status != SOAP_OK) {
        answer.codes = call.faultCodes();
        answer.params = call.firstParams();
    }
    return answer;
}

// The name is copied into a local string because the call takes a non-const char*. Returns handle
// 0 on failure.
uint64_t RunServiceTest::prepare(const std::string& job, Answer* answer)
{
    Call c = call();
    qv__RunJobPrepareResponse r;
    std::string name = job;
    Answer a = answerOf(soap_call_qv__RunJobPrepare(c.soap(), c.url(), nullptr, &name[0], r), c);
    if (answer)
        *answer = a;
    else
        EXPECT_EQ(a.status, SOAP_OK) << "RunJobPrepare " << job;
    return a.status == SOAP_OK ? r.run_job_handle : 0;
}

Answer RunServiceTest::runJob(uint64_t handle, RunNumbers* runId)
{
    Call c = call();
    qv__RunJobResponse r;
    Answer a = answerOf(soap_call_qv__RunJob(c.soap(), c.url(), nullptr, handle, r), c);
    // The run numbers are filled only on success; otherwise the caller's value is left as it was.
    if (runId && a.status == SOAP_OK)
        *runId = {r.run_id.run_id, r.run_id.group_num, r.run_id.compare_pair_num};
    return a;
}

// A refused prepare passes handle 0 to runJob. The failure then shows as the first fault code, or
// -1 when none came back.
RunNumbers RunServiceTest::startJob(const std::string& job)
{
    RunNumbers runId;
    Answer a = runJob(prepare(job), &runId);
    EXPECT_EQ(a.status, SOAP_OK) << (a.codes.empty() ? -1 : a.codes[0]);
    EXPECT_NE(runId.run, 0);
    return runId;
}

// Asks about the run with group and pair numbers 0. A faulted call is reported, and the response's
// status is returned anyway.
bool RunServiceTest::isRunning(int run)
{
    Call c = call();
    qv__RunId id = wireRunId(run, 0, 0);
    qv__RunJobRunningResponse r;
    EXPECT_EQ(soap_call_qv__RunJobRunning(c.soap(), c.url(), nullptr, &id, r), SOAP_OK);
    return r.status;
}

// Polls every 100 ms, counting the timeout by sleeps rather than by clock, so call time adds to
// it. For timeoutMs 1000 that is 10 polls. Returns true as soon as the run is not running.
bool RunServiceTest::waitForEnd(int run, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (!isRunning(run))
            return true;
        usleep(100 * 1000);
    }
    return false;
}

Answer RunServiceTest::cancel(const RunNumbers& runId)
{
    Call c = call();
    qv__RunId id = wireRunId(runId.run, runId.group, runId.pair);
    qv__RunJobCancelResponse r;
    // Preset to false so that a faulted call reports false in statusElement.
    r.status = false;
    Answer a = answerOf(soap_call_qv__RunJobCancel(c.soap(), c.url(), nullptr, &id, r), c);
    a.statusElement = r.status;
    return a;
}

// depth is passed through unchanged. After a refused call the list is empty; the failure is
// reported here unless answer is given.
std::vector<Finished> RunServiceTest::finishedById(const RunNumbers& runId, int depth, Answer* answer)
{
    Call c = call();
    qv__RunId id = wireRunId(runId.run, runId.group, runId.pair);
    qv__FinishedStatsGetByIdResponse r;
    Answer a = answerOf(soap_call_qv__FinishedStatsGetById(c.soap(), c.url(), nullptr, &id, depth, r), c);
    if (answer)
        *answer = a;
    else
        EXPECT_EQ(a.status, SOAP_OK);
    std::vector<Finished> items;
    for (int i = 0; a.status == SOAP_OK && i < r.stats.__size; ++i) {
        const qv__FinishedStats& s = r.stats.__ptr[i];
        Finished f;
        f.type = s.type;
        f.status = s.status;
        f.id = s.id;
        f.runId = {s.run_id.run_id, s.run_id.group_num, s.run_id.compare_pair_num};
        f.name = textOf(s.name);
        f.reportFile = textOf(s.report_file_name);
        f.oosxmlDirectory = textOf(s.oosxml_directory);
        f.oosxmlFile = textOf(s.oosxml_file_name);
        f.pairsTotal = static_cast<int>(valueOr(s.compare_pairs_total));
        f.pairsWithOOS = static_cast<int>(valueOr(s.compare_pairs_with_oos));
        f.pairsWithNoOOS = static_cast<int>(valueOr(s.compare_pairs_with_no_oos));
        f.pairsWithErrors = static_cast<int>(valueOr(s.compare_pairs_with_errors));
        f.pairsCancelled = static_cast<int>(valueOr(s.compare_pairs_cancelled));
        f.rowsCompared = valueOr(s.row_comparisons_total);
        f.rowsOOS = valueOr(s.rows_with_oos);
        f.rowsCorrect = valueOr(s.rows_correct);
        f.inserts = valueOr(s.num_inserts);
        f.deletes = valueOr(s.num_deletes);
        f.updates = valueOr(s.num_updates);
        f.deltaRunId = s.delta_run_id;
        items.push_back(f);
    }
    return items;
}

// Reads the service log under the root's shared/logs folder.
std::string RunServiceTest::logText() const
{
    return readRootFile("shared/logs/korvessa.log");
}

} // namespace e2etest
