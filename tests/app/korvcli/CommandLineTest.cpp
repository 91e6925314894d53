// The client's command line as a user meets it: the program run as a child with
// an argument list, its whole output and its exit code. No server is needed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildRun.h"
#include "TempDir.h"

#ifndef KORVCLI_PROGRAM
#error KORVCLI_PROGRAM names the built program
#endif
#ifndef KORVCLI_GOLDEN_DIR
#error KORVCLI_GOLDEN_DIR names the folder of expected usage texts
#endif

namespace fs = std::filesystem;

namespace {

// Holds the exit code and the two output streams of one run, kept apart.
struct ClientRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs korvcli with args in workDir; standard output and error apart.
ClientRun runClient(const std::vector<std::string>& args, const fs::path& workDir)
{
    ChildOptions options;
    options.workDir = workDir.string();
    // Keeping standard error apart lets each case require that nothing was written to it.
    options.mergeErrors = false;
    const ChildResult result = runChild(KORVCLI_PROGRAM, args, options);
    return {result.status, result.output, result.errors};
}

// Reads an expected text from the golden folder as raw bytes, so line ends are compared exactly.
std::string golden(const char* name)
{
    std::ifstream in(fs::path(KORVCLI_GOLDEN_DIR) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ClientCommandLine, ArgumentListsGiveTheirTextAndExitCode)
{
    const std::string version = "Sarvex Amberfield Korvessa Command Line Interface - Version 3.0.0.2 - Build 001\n";
    const std::string unknown = "Unrecognized command line flag '-bogus'\n"
                                "Use -help for the options, -helprun for the run flags.\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    };
    // Exit code 0 is for version and help, 1 for flag errors and 2 when no runtime environment is
    // found. Flags are taken in order: -v before -bogus prints the version, while the reverse
    // prints the error. -helprun -bogus prints the unrecognized-flag lines and then the run help,
    // still exiting 0. -h is rejected like any unknown flag, and the last two cases show the
    // settings are looked up only after the flags pass.
    const Case cases[] = {
        {{}, "You must specify one of -shutdown or -job.\n", 1},
        {{"-v", "-bogus"}, version, 0},
        {{"-bogus", "-v"}, unknown, 1},
        {{"-h"}, "Unrecognized command line flag '-h'\nUse -help for the options, -helprun for the run flags.\n", 1},
        {{"-help", "-bogus"}, golden("help.txt"), 0},
        {{"-helprun"}, golden("helprun.txt"), 0},
        {{"-helprun", "-bogus"}, unknown + golden("helprun.txt"), 0},
        {{"-g", "G"}, "Run job command line flags require -job or -j\n", 1},
        {{"-w"}, "Run job command line flags require -job or -j\n", 1},
        {{"-shutdown", "-j", "J"}, "Illegal combination of command line flags.\n", 1},
        {{"-query", "q", "-shutdown"}, "Illegal combination of command line flags.\n", 1},
        {{"-j", "J", "-j", "K"}, "-job or -j already specified.\n", 1},
        {{"-j", "J", "-wp", "-5"}, "-wp requires a number\n", 1},
        {{"-j", "J", "-rN", "12abc"}, "Error reading number '12abc'-rN requires a number\n", 1},
        {{"-j", "J", "-rN", "0"}, "-rN requires a number greater than 0\n", 1},
        {{"-j"}, "-job or -j requires a job name\n", 1},
        {{"-j", "J", "-pSA1"}, "-pSA1 requires a an ASCII start key\n", 1},
        {{"-j", "J", "-rOx", "-rO2"}, "-rO2 cannot be specified with -rOb, -rOx, or -rO0\n", 1},
        {{"-j", "J"},
         "Cannot determine runtime environment.\n"
         "Could not find korvessa.cfg or korvessa.loc in current directory.\n",
         2},
        {{"-shutdown", "-url", "localhost:1"},
         "Cannot determine runtime environment.\n"
         "Could not find korvessa.cfg or korvessa.loc in current directory.\n",
         2},
    };
    // One empty folder serves all cases: with no settings files in it, every case that gets past
    // the flags ends at the runtime environment message.
    TempDir dir;
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        // The joined arguments name the failing case in the trace.
        SCOPED_TRACE(joined);
        ClientRun run = runClient(c.args, dir.path());
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, "") << "the client writes to standard output only";
    }
}

TEST(ClientCommandLine, FlagRulesOfAJobRunStopBeforeAnyConnection)
{
    // Settings complete on the command line; nothing listens on the port, so a
    // connection attempt would print a fault instead of the rule's message.
    const std::vector<std::string> base = {"-url", "localhost:1", "-p", "pw", "-j", "J"};
    struct Case {
        std::vector<std::string> extra;
        std::string message;
    };
    // Each case breaks one rule of a job run: -c or -g alone, -rd0 without -c, or -rd0 together
    // with -rdN.
    const Case cases[] = {
        {{"-c", "p1"}, "-c requires -g\n"},
        {{"-g", "G1"}, "-g requires -c\n"},
        {{"-rd0"}, "-rd0 and -rdN require -c\n"},
        {{"-g", "G1", "-c", "p1", "-rd0", "-rdN", "5"}, "-rd0 and -rdN are not allowed together.\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(c.message);
        ClientRun run = runClient(args, dir.path());
        // The connecting line comes first, so these rules are checked after the settings resolve
        // but before any call; they exit with code 3.
        EXPECT_EQ(run.out, "Connecting to: localhost:1\n" + c.message);
        EXPECT_EQ(run.exitCode, 3);
    }
}

TEST(ClientCommandLine, NoServerOnThePortSaysWhatToDoAndExitsFive)
{
    TempDir dir;
    // The flags give url and password, so no settings file is needed; a refused connection exits
    // with code 5.
    ClientRun run = runClient({"-url", "localhost:1", "-p", "pw", "-query", "show sessions"}, dir.path());
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out, "Connecting to: localhost:1\n"
                       "qv:SessionStart() failed: nothing listens at localhost:1 (connection refused)\n"
                       "Start the server there, or name its host and port with -url HOST:PORT (without -url, "
                       "korvcli takes the port from server.listen_port in korvessa.cfg).\n");

    // -debug adds the fault's fields and the runtime's report after them.
    run = runClient({"-url", "localhost:1", "-p", "pw", "-debug", "-query", "show sessions"}, dir.path());
    // The -debug run must fail the same way, with the same first two lines.
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out.rfind("Connecting to: localhost:1\n"
                            "qv:SessionStart() failed: nothing listens at localhost:1 (connection refused)\n",
                            0),
              0u)
        << run.out;
    // For a refused connection, the fault's fields show an empty detail; only that line is
    // checked.
    EXPECT_NE(run.out.find("SOAP_ENV_Fault/SOAP_ENV__Detail=nil\n"), std::string::npos) << run.out;
}

// With no server on the port, a shutdown fails with the exit code of a
// query that fails so.
TEST(ClientCommandLine, NoServerOnThePortFailsAShutdownAsAQuery)
{
    TempDir dir;
    for (const std::vector<std::string>& action :
         {std::vector<std::string>{"-query", "show sessions"}, std::vector<std::string>{"-shutdown"}}) {
        SCOPED_TRACE(action.front());
        std::vector<std::string> args = {"-url", "localhost:1", "-p", "pw"};
        args.insert(args.end(), action.begin(), action.end());
        // Only the exit code is compared here; the printed text is covered by the test above.
        EXPECT_EQ(runClient(args, dir.path()).exitCode, 5);
    }
}
