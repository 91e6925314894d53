// The run request's setters: a table of setter sequences, the text each step
// prints and the values it leaves.
#include <gtest/gtest.h>

#include <functional>

#include "app/korvcli/RunRequest.h"

namespace {

using Step = std::function<bool(RunRequest&)>;

// One row of the table. Its steps run in order on a fresh RunRequest. Every step before the last
// must return true. The last step's return value and printed text are then compared with
// lastAccepted and printed.
struct Case {
    const char* name;
    std::vector<Step> steps;
    // The expected return of the final step only; earlier steps must all return true.
    bool lastAccepted;
    const char* printed; // by the last step
    // Runs after the last step on the request as that step left it, so it can check what a refused
    // setter still stores; a null check means no field is checked.
    std::function<void(const RunRequest&)> check;
};

using P = PartitionOption;

// Builds a step that calls setPartition with this option and text. The lambda captures both by
// value, so the text pointer must outlive the step; every call here passes a string literal.
Step part(P option, const char* text)
{
    return [=](RunRequest& r) { return r.setPartition(option, text); };
}

// Each entry is a case name, its steps, the last step's expected acceptance, its exact stdout, and
// an optional check. Worked numbers: "0x10" gives 16 and "010" gives 8, so -rN reads C-style base
// prefixes. "0" is refused but still stored as 0, while "12abc" leaves -1. For -rdN, "0xFFFFFFFF"
// fits and "0x100000000" is refused with 0 left stored.
const std::vector<Case>& cases()
{
    // A function-local static, built on the first call and reused by every later call.
    static const std::vector<Case> table = {
        {"rR then rO",
         {[](RunRequest& r) { return r.setReviewOos(); }, [](RunRequest& r) { return r.setOosXmlOnly(); }},
         false,
         "-rR cannot be specified with -rO\n",
         nullptr},
        {"rO then rR",
         {[](RunRequest& r) { return r.setOosXmlOnly(); }, [](RunRequest& r) { return r.setReviewOos(); }},
         false,
         "-rO cannot be specified with -rR\n",
         nullptr},
        {"rO twice",
         {[](RunRequest& r) { return r.setOosXmlOnly(); }, [](RunRequest& r) { return r.setOosXmlOnly(); }},
         false,
         "-rO already specified\n",
         nullptr},
        {"rOb twice",
         {[](RunRequest& r) { return r.setOosFormat('b'); }, [](RunRequest& r) { return r.setOosFormat('b'); }},
         false,
         "-rOb cannot be specified with -rOx, -rO2, or -rO0\n",
         [](const RunRequest& r) { EXPECT_EQ(r.oosFormat, 1); }},
        {"rOx after rO0",
         {[](RunRequest& r) { return r.setOosFormat('0'); }, [](RunRequest& r) { return r.setOosFormat('x'); }},
         false,
         "-rOx cannot be specified with -rOb, -rO2, or -rO0\n",
         [](const RunRequest& r) { EXPECT_EQ(r.oosFormat, 4); }},
        {"rN zero stored and refused",
         {[](RunRequest& r) { return r.setThreadCount("0"); }},
         false,
         "-rN requires a number greater than 0\n",
         [](const RunRequest& r) { EXPECT_EQ(r.threadCount, 0); }},
        {"rN trailing garbage",
         {[](RunRequest& r) { return r.setThreadCount("12abc"); }},
         false,
         "Error reading number '12abc'-rN requires a number\n",
         [](const RunRequest& r) { EXPECT_EQ(r.threadCount, -1); }},
        {"rN hexadecimal",
         {[](RunRequest& r) { return r.setThreadCount("0x10"); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.threadCount, 16); }},
        {"rN octal",
         {[](RunRequest& r) { return r.setThreadCount("010"); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.threadCount, 8); }},
        {"rN beyond int",
         {[](RunRequest& r) { return r.setThreadCount("2147483648"); }},
         false,
         "Error reading number '2147483648'-rN requires a number\n",
         nullptr},
        {"rN twice",
         {[](RunRequest& r) { return r.setThreadCount("3"); }, [](RunRequest& r) { return r.setThreadCount("4"); }},
         false,
         "-rN already specified\n",
         [](const RunRequest& r) { EXPECT_EQ(r.threadCount, 3); }},
        {"rdN largest",
         {[](RunRequest& r) { return r.setDeltaRunId("0xFFFFFFFF"); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.deltaRunId, 0xFFFFFFFFu); }},
        {"rdN beyond 32 bits",
         {[](RunRequest& r) { return r.setDeltaRunId("0x100000000"); }},
         false,
         "Error reading number '0x100000000'-rdN requires a number\n",
         [](const RunRequest& r) { EXPECT_EQ(r.deltaRunId, 0u); }},
        {"rdN negative",
         {[](RunRequest& r) { return r.setDeltaRunId("-1"); }},
         false,
         "Error reading number '-1'-rdN requires a number\n",
         nullptr},
        {"rTs hexadecimal",
         {[](RunRequest& r) { return r.setServerTrace("0x10"); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.serverTraceFlags, 16u); }},
        {"pSA1 then pSA2",
         {part(P::SourceAsciiStart, "a"), part(P::SourceAsciiEnd, "z")},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.sourceAsciiEndKey, "z"); }},
        {"pSA1 then pSH2",
         {part(P::SourceAsciiStart, "a"), part(P::SourceHexEnd, "ff")},
         false,
         "-pSH2 not allowed with -pS, -pSq, -pSA1, -pSA2, or -pq\n",
         nullptr},
        {"pS then pSA1",
         {part(P::SourceName, "p1"), part(P::SourceAsciiStart, "a")},
         false,
         "-pSA1 not allowed with -pS, -pSq, -pSH1, -pSH2, or -pq\n",
         nullptr},
        {"pSH1 then pSq",
         {part(P::SourceHexStart, "00"), part(P::SourcePredicate, "x > 1")},
         false,
         "-pSq not allowed with -pS, -pSA1, -pSA2, -pSH1, -pSH2, or -pq\n",
         nullptr},
        {"pT twice", {part(P::TargetName, "a"), part(P::TargetName, "b")}, false, "-pT already specified\n", nullptr},
        {"source and target sides apart",
         {part(P::SourceName, "a"), part(P::TargetAsciiStart, "k")},
         true,
         "",
         nullptr},
        {"pT then pq",
         {part(P::TargetName, "a"), [](RunRequest& r) { return r.setPredicateBoth("x = 1"); }},
         false,
         "-pq, -pS, -pSq, -PT or -Ptq already specified\n",
         nullptr},
        {"pTH1 then pq",
         {part(P::TargetHexStart, "0a"), [](RunRequest& r) { return r.setPredicateBoth("x = 1"); }},
         false,
         "-pq not allowed with -pSA1, -pSA2, -pSH1, -pSH2, -pTA1, -pTa2, -pTH1, or -pTH2\n",
         nullptr},
        {"pq then pSq",
         {[](RunRequest& r) { return r.setPredicateBoth("x = 1"); }, part(P::SourcePredicate, "y")},
         false,
         "-pSq already specified\n",
         [](const RunRequest& r) { EXPECT_EQ(r.targetPredicate, "x = 1"); }},
        {"pq then pT",
         {[](RunRequest& r) { return r.setPredicateBoth("x = 1"); }, part(P::TargetName, "p")},
         false,
         "-pT not allowed with -pTq, -pTA1, -pTA2, -pTH1, -pTH2, or -pq\n",
         nullptr},
        {"w then wp",
         {[](RunRequest& r) { return r.setPollInterval(); }, [](RunRequest& r) { return r.setPollInterval("500"); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.pollInterval, 500); }},
        {"w alone",
         {[](RunRequest& r) { return r.setPollInterval(); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.pollInterval, 60); }},
        {"job twice",
         {[](RunRequest& r) { return r.setJob("a"); }, [](RunRequest& r) { return r.setJob("b"); }},
         false,
         "-job or -j already specified.\n",
         [](const RunRequest& r) { EXPECT_EQ(r.jobName, "a"); }},
        {"rC then +rC",
         {[](RunRequest& r) { return r.setCoosMode(false); }, [](RunRequest& r) { return r.setCoosMode(true); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.coosMode, 1); }},
        {"rd0",
         {[](RunRequest& r) { return r.setNoDeltaBase(); }},
         true,
         "",
         [](const RunRequest& r) { EXPECT_EQ(r.deltaMode, -1); }},
    };
    // Returns a reference to the static table, so no copy of the cases is made.
    return table;
}

} // namespace

TEST(RunRequest, SetterSequences)
{
    // Every case runs inside this single test, one after another.
    for (const Case& c : cases()) {
        // Adds the case name to any failure message raised while this scope lasts.
        SCOPED_TRACE(c.name);
        // A new request for each case, so no setter state carries from one case into the next.
        RunRequest request;
        // Runs every step except the last, so a one-step case skips this loop entirely. Each case
        // in the table has at least one step, which the call to back() below relies on.
        for (size_t i = 0; i + 1 < c.steps.size(); ++i) {
            // Captures the earlier steps' output separately, so it never mixes into the last
            // step's text and is shown if a step is refused.
            testing::internal::CaptureStdout();
            bool accepted = c.steps[i](request);
            std::string earlier = testing::internal::GetCapturedStdout();
            // ASSERT returns from the whole test body, so a refused earlier step also stops every
            // case after it.
            ASSERT_TRUE(accepted) << earlier;
        }
        testing::internal::CaptureStdout();
        bool accepted = c.steps.back()(request);
        // The exact text the last step printed, compared whole with the expected string, newline
        // included.
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(accepted, c.lastAccepted);
        EXPECT_EQ(printed, c.printed);
        // Only cases that name a check go on to inspect the request's fields.
        if (c.check)
            c.check(request);
    }
}
