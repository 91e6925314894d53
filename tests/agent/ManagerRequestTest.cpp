// The manager's START request parser and the options it passes on.
#include "agent/AgentManager.h"
#include "agent/AgentOptions.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Each case is one START request and its expected outcome; the second case shows a session name
// may hold '.', '$' and '-', and that a "trace" word after it, among extra spaces, sets the trace
// flag.
TEST(StartRequest, FieldsAndParams)
{
    struct Case {
        std::string request;
        bool ok;
        std::string session;
        bool trace;
    } cases[] = {
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1\t", true, "s1", false},
        {"KORVESSA\tSTART\tKORVAGT\tCPU\t2\tPRI\t150\tNAME\t$AG1\tPARAMS\tkorvessafile run.7$x-y trace  debugme \t",
         true, "run.7$x-y", true},
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1", false, "", false}, // no final TAB
        {"KORVESSA\tSTART\tOTHER\tPARAMS\tkorvessafile s1\t", false, "", false}, // another program
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile a/b\t", false, "", false}, // path characters
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile " + std::string(201, 'a') + "\t", false, "", false},
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tother s1\t", false, "", false},
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1 rm\t", false, "", false},
        {"KORVESSA\tSTART\tKORVAGT\tCPU\t2\t", false, "", false}, // no PARAMS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        std::string session, error;
        bool trace = false;
        EXPECT_EQ(parseStartRequest(c.request, &session, &trace, &error), c.ok) << error;
        // For a refused request only the return value is checked, so the parser need not fill
        // session or trace when it fails.
        if (!c.ok)
            continue;
        EXPECT_EQ(session, c.session);
        EXPECT_EQ(trace, c.trace);
    }
}

// The mapping size: a byte count from 0 up, refused when malformed or past
// the bound, and handed on to every agent the manager starts.
TEST(Options, MmapBytesParsedAndPassedOn)
{
    struct Case {
        const char* value;
        bool ok;
        int64_t bytes;
    } cases[] = {
        {"0", true, 0},   {"268435456", true, 268435456}, {"1099511627776", true, kMaxMmapBytes},
        {"-1", false, 0}, {"1099511627777", false, 0},    {"12x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Seven entries, matching the count passed to parseOptions; the value under test is always
        // the last argument.
        const char* argv[] = {"korvagent", "--port", "0", "--database", "a.db", "--mmap-bytes", c.value};
        AgentOptions options;
        std::string error;
        // The error text is printed on a mismatch so a wrong refusal shows its reason.
        EXPECT_EQ(parseOptions(7, const_cast<char**>(argv), &options, &error), c.ok) << error;
        if (!c.ok) {
            // Every refusal, the empty value included, must name the option in its message.
            EXPECT_NE(error.find("--mmap-bytes"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.mmapBytes, c.bytes);
        // The agent must get the value as the same text it was given: "1099511627776", equal to
        // kMaxMmapBytes, goes on as that string.
        const std::vector<std::string> args = agentArguments(options, "korvagent", "s1", false, "127.0.0.1", 3);
        const auto at = std::find(args.begin(), args.end(), "--mmap-bytes");
        ASSERT_TRUE(at != args.end() && at + 1 != args.end());
        EXPECT_EQ(at[1], c.value);
    }
    AgentOptions defaults;
    EXPECT_EQ(defaults.mmapBytes, 0); // pread unless asked
}

} // namespace
