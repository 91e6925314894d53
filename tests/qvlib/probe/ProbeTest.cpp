/*
 * Runs the qvprobe program as a child process with QVSERRLOG set to /dev/null and error output
 * kept out of the captured text, then checks each case's exit status and standard output. Status 2
 * comes with empty output for an unknown name or too few arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildRun.h"

namespace {

struct ProbeRun {
    int status = -1;
    std::string out;
};

ProbeRun probe(const std::vector<std::string>& args)
{
    ChildOptions options;
    options.setEnv = {"QVSERRLOG=/dev/null"};
    options.mergeErrors = false;
    const ChildResult result = runChild(QVPROBE_PATH, args, options);
    return {result.status, result.output};
}

} // namespace

TEST(Probe, RunsFunctionsFromTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // For elapsed, 3725 seconds is 1 hour, 2 minutes and 5 seconds, printed as 01:02:05.
    const Case cases[] = {
        {{"elapsed", "3725"}, 0, "01:02:05\n"},
        {{"memdump", "hex:41 00 42", "4"}, 0, "00000000: 41 00 42    |A.B |\n(28 characters)\n"},
        {{"jts2elements", "210866760000000000"}, 0, "day 2440588: 1970-01-01 00:00:00.000000\n"},
        {{"wildcard", "*a?c", "abxabc"}, 0, "0\n"},
        {{"paramstr", "A\\t1\\tB\\t2\\t", "B"}, 0, "1 [2]\n"},
        {{"snprintf", "4", "abcdef"}, 0, "-1 [abcd########]\n"},
        {{"nosuch"}, 2, ""},
        {{"elapsed"}, 2, ""},
    };
    for (const Case& c : cases) {
        ProbeRun r = probe(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

TEST(Probe, SecondAssertionEndsIt)
{
    // Two failures are requested: the first message must appear and returned must not, so the
    // process ends before the loop finishes.
    ProbeRun r = probe({"assert", "x > 0", "f.cpp", "1", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Assertion <x > 0> failed at line 1 in f.cpp"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("returned"), std::string::npos);
}
