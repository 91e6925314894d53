// The run-job operations where nothing gets to run: an unknown job, a job
// whose group has no compare pairs, unknown handles and run ids. Definitions
// are made through the service by the zeep script.
#include <gtest/gtest.h>

#include "DefinitionServiceFixture.h"

namespace {

using deftest::Call;

// Result of one SOAP call. status defaults to SOAP_OK, so a default Answer reads as a success;
// codes and params are filled only for a failed call.
struct Answer {
    int status = SOAP_OK;
    std::vector<int> codes;
    std::vector<std::string> params;
};

// Fault codes and first params are read only when the call failed. On success both stay empty, so
// a check that expects a non-empty code list also fails when a call wrongly succeeds.
Answer answerOf(int status, const Call& call)
{
    Answer a;
    a.status = status;
    if (status != SOAP_OK) {
        a.codes = call.faultCodes();
        a.params = call.firstParams();
    }
    return a;
}

// Adds job E on top of the definition service, then opens the meta session that every helper below
// calls through.
class RunJobOperationsTest : public deftest::DefinitionServiceTest {
protected:
    void SetUp() override
    {
        DefinitionServiceTest::SetUp();
        // A fatal failure or a skip in the base setup leaves no service to define against, so the
        // script is not run.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Job E of group G1 without compare pairs; the managers are never asked.
        ChildResult made = runChild("/usr/bin/python3",
                                    {KORV_SAMPLE_DEFINITIONS, KORV_WSDL, url_ + "/",
                                     root() + "/shared/conf/password.txt", "1", "2", "E", "G1="},
                                    {}, 120000);
        // The definitions must be in place before any test prepares E; on failure the script's
        // output is shown.
        ASSERT_EQ(made.status, 0) << made.output;
        // Each helper builds its Call from this session through session().
        meta_ = metaSessionStart();
    }
    Call session() { return call(meta_); }
    // Returns the run-job handle that Describe, Modify, ListNext and RunJob then take. A failed
    // prepare is reported but does not stop the test.
    uint64_t prepare(const char* job)
    {
        Call c = session();
        qv__RunJobPrepareResponse r;
        EXPECT_EQ(soap_call_qv__RunJobPrepare(c.soap(), c.url(), nullptr, const_cast<char*>(job), r), SOAP_OK);
        return r.run_job_handle;
    }
    // The request arrays point into the by-value vectors, which live until the call returns. An
    // empty vector is sent as null rather than as an empty array. The command line is copied out
    // only on success, so after a refused call commandLine keeps its earlier content.
    Answer modify(uint64_t handle, std::vector<qv__NameValuePair> options, std::vector<qv__RunFlags> flags,
                  std::vector<std::string>* commandLine = nullptr)
    {
        Call c = session();
        qv__ArrayOfNameValuePair optionArray;
        optionArray.__ptr = options.data();
        optionArray.__size = static_cast<int>(options.size());
        qv__ArrayOfRunFlags flagArray;
        flagArray.__ptr = flags.data();
        flagArray.__size = static_cast<int>(flags.size());
        qv__RunJobModifyResponse r;
        Answer a = answerOf(soap_call_qv__RunJobModify(c.soap(), c.url(), nullptr, handle,
                                                       options.empty() ? nullptr : &optionArray, nullptr,
                                                       flags.empty() ? nullptr : &flagArray, nullptr, false, r),
                            c);
        if (commandLine && a.status == SOAP_OK)
            *commandLine = deftest::stringsOf(r.command_line);
        return a;
    }
    Answer runJob(uint64_t handle)
    {
        Call c = session();
        qv__RunJobResponse r;
        return answerOf(soap_call_qv__RunJob(c.soap(), c.url(), nullptr, handle, r), c);
    }
    // Asks for up to n pairs and returns only their names.
    std::vector<std::string> listNext(uint64_t handle, int n)
    {
        Call c = session();
        qv__RunJobListNextResponse r;
        EXPECT_EQ(soap_call_qv__RunJobListNext(c.soap(), c.url(), nullptr, handle, n, r), SOAP_OK);
        return deftest::namesOf(r.compare_pairs);
    }

    uint64_t meta_ = 0;
};

// Builds one run option from a raw option id. value is stored as the pointer itself, so the char
// array must outlive the request. is_default stays null unless a flag is given.
qv__NameValuePair option(int id, char* value, bool* isDefault = nullptr)
{
    qv__NameValuePair entry;
    entry.name = static_cast<qv__NameTypes>(id);
    entry.value = value;
    entry.is_default = isDefault;
    return entry;
}

// Job E has one group and no pairs. Describe reports this, several option and flag sets are
// accepted with their command lines, an unknown profile is refused, and running is refused.
TEST_P(RunJobOperationsTest, JobWithoutComparePairsIsDescribedModifiedAndRefused)
{
    uint64_t handle = prepare("E");
    ASSERT_NE(handle, 0u);
    {
        Call c = session();
        qv__RunJobDescribeResponse r;
        ASSERT_EQ(soap_call_qv__RunJobDescribe(c.soap(), c.url(), nullptr, handle, r), SOAP_OK);
        ASSERT_TRUE(r.job.job);
        EXPECT_STREQ(r.job.job->name, "E");
        EXPECT_EQ(r.job.job->num_groups, 1);
        EXPECT_NE(r.job.job_id, 0);
        ASSERT_TRUE(r.job.groups);
        ASSERT_EQ(r.job.groups->__size, 1);
        const qv__RunCompareGroup& g = r.job.groups->__ptr[0];
        EXPECT_STREQ(g.name, "G1");
        EXPECT_NE(g.group_id, 0);
        EXPECT_EQ(g.num_compare_pairs, 0);
        ASSERT_TRUE(g.source_conn && g.target_conn);
        EXPECT_STREQ(g.source_conn->name, "source");
        EXPECT_STREQ(g.source_conn->mgr_name, "127.0.0.1");
        EXPECT_EQ(g.target_conn->port, 2);
        EXPECT_STREQ(g.target_conn->type, "sarvex");
        ASSERT_TRUE(g.target_conn->description);
        // The description field is present but empty, not null.
        EXPECT_STREQ(g.target_conn->description, "");
        EXPECT_EQ(g.compare_pairs, nullptr);
    }
    std::vector<std::string> commandLine;
    char nosuch[] = "nosuch";
    char dollarDefault[] = "$default";
    bool yes = true;
    const struct {
        std::vector<qv__NameValuePair> options;
        std::vector<qv__RunFlags> flags;
        std::string line;
    } accepted[] = {
        {{}, {qvRunFlagAll}, "korvcli -job E"},
        {{}, {qvRunFlagFailed, qvRunFlagCancelled, qvRunFlagNoOOS, qvRunFlagWithOOS}, "korvcli -job E"},
        {{}, {qvRunFlagNoOOS}, "This execution cannot be done on the command line"},
        {{option(1805, nosuch, &yes), option(1806, nosuch, &yes)}, {}, "korvcli -job E"},
        {{option(1803, nosuch)}, {}, "This execution cannot be done on the command line"},
        {{}, {qvRunFlagRunPairs}, "This execution cannot be done on the command line"},
        // The override runs with its profile, not the job's, so the line names
        // it (quoted for the shell); a later request without run options
        // keeps the override and so the option.
        {{option(1806, dollarDefault)}, {qvRunFlagAll}, "korvcli -job E -rP '$default'"},
        {{}, {qvRunFlagAll}, "korvcli -job E -rP '$default'"},
    };
    // Every case is applied to the same handle in order, so each sees the state the earlier ones
    // left. The last two cases depend on this, and ASSERT stops at the first refused case. The
    // expected line is printed to name the failing case.
    for (const auto& c : accepted) {
        ASSERT_EQ(modify(handle, c.options, c.flags, &commandLine).status, SOAP_OK) << c.line;
        EXPECT_EQ(commandLine, std::vector<std::string>{c.line});
    }
    // Option 1806 names a profile. An unknown name is refused with code 2, and its params give
    // "Profile" and the value.
    Answer a = modify(handle, {option(1806, nosuch)}, {});
    EXPECT_EQ(a.codes, std::vector<int>{2});
    EXPECT_EQ(a.params, (std::vector<std::string>{"Profile", "nosuch"}));

    // The first RunJob on a job without pairs is refused with 183. The second gets 4 and "Run
    // Job", the same answer an unknown handle gets below, so the handle does not survive the
    // refused run.
    a = runJob(handle);
    EXPECT_EQ(a.codes, std::vector<int>{183});
    a = runJob(handle);
    EXPECT_EQ(a.codes, std::vector<int>{4});
    EXPECT_EQ(a.params, std::vector<std::string>{"Run Job"});
}

// An unknown job name still yields a handle. Describe echoes the name with job_id 0 and no groups,
// the opened list is empty, and RunJob is refused like job E.
TEST_P(RunJobOperationsTest, UnknownJobPreparesAnEmptyPlan)
{
    uint64_t handle = prepare("nosuch");
    ASSERT_NE(handle, 0u);
    Call c = session();
    qv__RunJobDescribeResponse r;
    ASSERT_EQ(soap_call_qv__RunJobDescribe(c.soap(), c.url(), nullptr, handle, r), SOAP_OK);
    ASSERT_TRUE(r.job.job);
    EXPECT_STREQ(r.job.job->name, "nosuch");
    EXPECT_EQ(r.job.job_id, 0);
    EXPECT_EQ(r.job.groups, nullptr);
    {
        Call open = session();
        qv__RunJobListOpenResponse opened;
        ASSERT_EQ(soap_call_qv__RunJobListOpen(open.soap(), open.url(), nullptr, handle, opened), SOAP_OK);
    }
    // Reading an opened but empty list succeeds and yields no names.
    EXPECT_TRUE(listNext(handle, 10).empty());
    EXPECT_EQ(runJob(handle).codes, std::vector<int>{183});
}

// Handle operations on a handle that prepare never returned fault with code 4. Queries on a run id
// that was never started answer SOAP_OK with a false status instead.
TEST_P(RunJobOperationsTest, UnknownHandlesAndRunIds)
{
    const uint64_t unknown = 0x12345678ull;
    {
        Call c = session();
        qv__RunJobDescribeResponse r;
        EXPECT_EQ(soap_call_qv__RunJobDescribe(c.soap(), c.url(), nullptr, unknown, r), SOAP_FAULT);
        EXPECT_EQ(c.faultCodes(), std::vector<int>{4});
        EXPECT_EQ(c.firstParams(), std::vector<std::string>{"Run Job"});
    }
    {
        Call c = session();
        qv__RunJobListNextResponse r;
        EXPECT_EQ(soap_call_qv__RunJobListNext(c.soap(), c.url(), nullptr, unknown, 5, r), SOAP_FAULT);
        EXPECT_EQ(c.faultCodes(), std::vector<int>{4});
    }
    // Modify checks the handle as well, even with flags that are accepted on a valid handle.
    EXPECT_EQ(modify(unknown, {}, {qvRunFlagAll}).codes, std::vector<int>{4});
    qv__RunId id;
    id.run_id = 4242;
    {
        Call c = session();
        qv__RunJobRunningResponse r;
        // Running is asked only by run_id; the group and pair fields are not set here.
        ASSERT_EQ(soap_call_qv__RunJobRunning(c.soap(), c.url(), nullptr, &id, r), SOAP_OK);
        EXPECT_FALSE(r.status);
    }
    {
        Call c = session();
        qv__RunJobCancelResponse r;
        ASSERT_EQ(soap_call_qv__RunJobCancel(c.soap(), c.url(), nullptr, &id, r), SOAP_OK);
        EXPECT_FALSE(r.status);
    }
}

// Each test runs twice, with parameter false named Sqlite and true named MariaDb.
INSTANTIATE_TEST_SUITE_P(Repository, RunJobOperationsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace
