// korvcli running delta pair d1 over bases that cannot let rows stay out,
// with the profile settings a user changes between runs: a base that stopped
// at its input row limit, and one whose differences were in sync by the time
// its confirm step looked. Neither covered every row its agents read as
// equal, so a run after it reads both sides whole, whether the plan picks the
// base or -rdN names it. A base that did cover them, and every run that left
// the unchanged tables out after it, lets the next run leave them out too.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

#include "ClientDeltaTest.h"

namespace e2etest {
namespace {

const char* const kRowLimit = "lim"; // compares the first 100 rows only
const char* const kSlowConfirm = "slow"; // confirms differences 10 s after finding them

// Changes the label of the target's rows first..first+39.
std::string changeForty(int first)
{
    return "UPDATE U SET label = label || ' changed' WHERE id BETWEEN " + std::to_string(first) + " AND " +
           std::to_string(first + 39);
}

} // namespace

class ClientDeltaBaseTest : public ClientDeltaTest {
protected:
    void SetUp() override
    {
        ClientDeltaTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        createProfile(kRowLimit, {{qvNameTypeInitCompRptLimitInputRows, "100"}});
        createProfile(kSlowConfirm, {{qvNameTypeDoCOOSStep, "true"}, {qvNameTypeCOOSConfirmDelaySecs, "10"}});
    }

    void createProfile(const char* name, const std::vector<std::pair<qv__NameTypes, const char*>>& settings)
    {
        Call create = call();
        qv__Profile profile;
        soap_default_qv__Profile(create.soap(), &profile);
        profile.profile.name = const_cast<char*>(name);
        std::vector<qv__NameValuePair> attributes(settings.size());
        for (size_t i = 0; i < settings.size(); ++i) {
            soap_default_qv__NameValuePair(create.soap(), &attributes[i]);
            attributes[i].name = settings[i].first;
            attributes[i].value = const_cast<char*>(settings[i].second);
        }
        profile.attributes.__ptr = attributes.data();
        profile.attributes.__size = static_cast<int>(attributes.size());
        qv__ProfileCreateResponse r;
        ASSERT_EQ(soap_call_qv__ProfileCreate(create.soap(), create.url(), nullptr, &profile, r), SOAP_OK) << name;
    }

    // The d1 pair of a whole-job run.
    Finished pairOf(const RunNumbers& run, const std::string& pair)
    {
        for (const Finished& f : finishedById({run.run, 0, 0}, 3))
            if (f.type == 2 && f.name == pair)
                return f;
        ADD_FAILURE() << "run " << run.run << " has no pair " << pair;
        return Finished();
    }

public:
    // The whole job under the row-limit profile, over a target whose 40
    // changed rows lie past the first 100: in sync as far as it looked.
    RunNumbers baseUnderRowLimit()
    {
        const ClientResult base = korvcli({"-j", "J", "-rP", kRowLimit, "-rN", "2", "-w"});
        EXPECT_EQ(base.exitCode, 0) << base.out;
        const RunNumbers id = printedRunId(base.out);
        const Finished d1 = pairOf(id, "d1");
        EXPECT_EQ(d1.rowsCompared, 100) << base.out;
        EXPECT_EQ(counts(d1), std::vector<long long>({0, 0, 0}));
        return id;
    }

    // d1 under the slow-confirm profile, over a target whose first 40 rows
    // differ: the target is repaired once the initial compare has ended, so
    // the confirm step finds them all in sync. The target then goes back to
    // what the base read.
    RunNumbers baseConfirmedInSyncLater()
    {
        std::set<std::filesystem::path> before = reports();
        ChildRun base(KORVCLI_PROGRAM, {"-url", address_, "-j", "J", "-g", "G1", "-c", "d1", "-rP", kSlowConfirm, "-w"},
                      inConf());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool compared = false;
        while (!compared && base.running() && std::chrono::steady_clock::now() < deadline) {
            for (const std::filesystem::path& p : reports())
                if (!before.count(p) &&
                    readFile(p.string()).find("*** Summarizing Initial Row Comparison Step ***") != std::string::npos)
                    compared = true;
            if (!compared)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(compared) << "the base's initial compare never ended while it ran\n" << base.output();
        write(targetDb_, {"UPDATE U SET label = 'label ' || id WHERE id BETWEEN 1 AND 40"});
        EXPECT_EQ(base.wait(120000), 0) << base.output();
        const RunNumbers id = printedRunId(base.output());
        const Finished d1 = pairOf(id, "d1");
        EXPECT_EQ(d1.rowsOOS, 0) << "no persistent out-of-sync rows";
        const std::vector<std::string> confirm = reportCounts(readFile(d1.reportFile));
        EXPECT_NE(std::find(confirm.begin(), confirm.end(), "Rows in-sync-after-in-flight: 40"), confirm.end())
            << readFile(d1.reportFile);
        write(targetDb_, {changeForty(1)});
        return id;
    }

protected:
    std::set<std::filesystem::path> reports() const
    {
        std::set<std::filesystem::path> found;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator i(root() + "/data/rpt", ec), end; !ec && i != end;
             i.increment(ec))
            if (i->is_regular_file())
                found.insert(i->path());
        return found;
    }
};

// Each base left the target 40 rows apart from the source; every run after
// it gives the full comparison's answer.
TEST_P(ClientDeltaBaseTest, ABaseThatDidNotSeeEveryRowEqualLetsNoRowsStayOut)
{
    const struct {
        const char* name;
        int firstChanged;
        RunNumbers (ClientDeltaBaseTest::*base)();
        std::string why; // a pattern: the rows a cut-off agent read depend on when it was stopped
    } cases[] = {
        {"row limit", 901, &ClientDeltaBaseTest::baseUnderRowLimit,
         "compared 100 rows of the \\d+ source and \\d+ target rows its agents read"},
        {"in sync after in flight", 1, &ClientDeltaBaseTest::baseConfirmedInSyncLater,
         "found 40 rows out of sync that were in sync when confirmed"},
    };
    const std::vector<long long> forty = {0, 0, 40};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreU();
        write(targetDb_, {changeForty(c.firstChanged)});
        const RunNumbers base = (this->*c.base)();
        ASSERT_NE(base.run, 0);

        // The whole job, its plan choosing d1's base.
        const ClientResult job = korvcli({"-j", "J", "-rN", "2", "-w"});
        EXPECT_EQ(job.exitCode, 4) << job.out;
        const RunNumbers jobRun = printedRunId(job.out);
        for (const char* pair : {"d1", "f1"}) {
            SCOPED_TRACE(pair);
            const Finished f = pairOf(jobRun, pair);
            EXPECT_EQ(counts(f), forty);
            EXPECT_EQ(f.rowsCompared, 1000);
        }

        // d1 alone, -rdN naming the base: it stays the run's base, read whole.
        const PairRun named = runPair("d1", {"-rdN", std::to_string(base.run)});
        EXPECT_EQ(named.client.exitCode, 4) << named.client.out;
        EXPECT_EQ(counts(named.stats), forty) << named.client.out;
        EXPECT_EQ(named.stats.rowsCompared, 1000);
        EXPECT_EQ(named.stats.deltaRunId, base.run);
        EXPECT_TRUE(
            std::regex_search(named.report, std::regex("\nDelta processing: the base run " + std::to_string(base.run) +
                                                       " " + c.why + ": both sides are read whole\\.\n")))
            << named.report;
        EXPECT_EQ(rowsSkipped(named.report), std::make_pair(0LL, 0LL)) << named.report;
    }
}

// After an in-sync base, each whole-job run that left both unchanged sides
// of d1 out is the next one's base.
TEST_P(ClientDeltaBaseTest, UnchangedTablesKeepSkippingRunAfterRun)
{
    restoreU();
    const PairRun base = runPair("d1");
    ASSERT_EQ(base.client.exitCode, 0) << base.client.out;
    int previous = base.id.run;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const ClientResult job = korvcli({"-j", "J", "-rN", "2", "-w"});
        EXPECT_EQ(job.exitCode, 0) << job.out;
        const RunNumbers run = printedRunId(job.out);
        const Finished d1 = pairOf(run, "d1");
        EXPECT_EQ(d1.deltaRunId, previous);
        EXPECT_EQ(d1.rowsCompared, 0);
        const std::string report = readFile(d1.reportFile);
        EXPECT_EQ(rowsSkipped(report), std::make_pair(1000LL, 1000LL)) << report;
        previous = run.run;
    }
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientDeltaBaseTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
