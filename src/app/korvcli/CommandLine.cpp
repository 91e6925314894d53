/*
 * Turns argv into a CommandLine by looking each element up in one option table and running its
 * action, then picks a single action and maps its result to the process's exit code. Options with
 * an argument consume the next element; a refused element stops parsing, and help and version stop
 * it early so later elements are never examined. runClient decides in a fixed order: version, then
 * usage, then a refused line, then the combination checks, then the connection settings, and only
 * then opens a session for shutdown, query or a job.
 */
#include "app/korvcli/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "app/korvcli/ClientSession.h"
#include "app/korvcli/RunOutcome.h"
#include "app/korvcli/StartJob.h"
#include "app/korvcli/UsageTexts.h"

namespace {

// What an option does with its argument (null for options without one).
using OptionAction = bool (*)(CommandLine&, const char*);

// One row of the option table; parseCommandLine matches name exactly and, for a row with
// argumentMessage, hands the action the next argv element.
struct Option {
    const char* name;
    const char* argumentMessage; // null: the option takes no argument
    // Set for options that only make sense together with -job; the line's runFlag records that one
    // was accepted.
    bool runFlag;
    // The option ends the pass, so anything after it, even an unknown flag, is never read.
    bool stopsParsing;
    OptionAction action;
};

using P = PartitionOption;

// Both spellings of the password option; their argument is wiped from argv once the action has
// run.
bool isPasswordOption(const Option& option)
{
    return strcmp(option.name, "-password") == 0 || strcmp(option.name, "-p") == 0;
}

// line.job is set only when the run request accepts the name, so a refused name leaves no job
// marked.
bool setJob(CommandLine& line, const char* name)
{
    if (!line.run.setJob(name))
        return false;
    line.job = true;
    return true;
}

// Searched in order, first exact match wins; names are compared whole, so "-rO" and "-rOb" are
// separate rows and a prefix never matches. Long and short spellings such as -job and -j are
// separate rows with the same action.
const Option kOptions[] = {
    {"-shutdown", nullptr, false, false, [](CommandLine& l, const char*) { return l.shutdown = true; }},
    {"-query", "-query requires a query\n", false, false,
     [](CommandLine& l, const char* a) {
         l.queryText = a;
         return l.query = true;
     }},
    {"-job", "-job or -j requires a job name\n", false, false, setJob},
    {"-j", "-job or -j requires a job name\n", false, false, setJob},
    {"-g", "-g requires a group name\n", true, false, [](CommandLine& l, const char* a) { return l.run.setGroup(a); }},
    {"-c", "-c requires a compare pair name\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setComparePair(a); }},
    {"-help", nullptr, false, true, [](CommandLine& l, const char*) { return l.help = true; }},
    {"-version", nullptr, false, true, [](CommandLine& l, const char*) { return l.version = true; }},
    {"-v", nullptr, false, true, [](CommandLine& l, const char*) { return l.version = true; }},
    {"-rP", "-rP requires a profile name\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setProfile(a); }},
    {"-rR", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setReviewOos(); }},
    {"-rO", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setOosXmlOnly(); }},
    {"-rN", "-rN requires a number\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setThreadCount(a); }},
    {"-rD", "-rD requires a number\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setCoosDelay(a); }},
    {"-rd0", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setNoDeltaBase(); }},
    {"-rdN", "-rdN requires a number\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setDeltaRunId(a); }},
    {"-rC", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setCoosMode(false); }},
    {"+rC", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setCoosMode(true); }},
    {"-rOb", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setOosFormat('b'); }},
    {"-rOx", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setOosFormat('x'); }},
    {"-rO2", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setOosFormat('2'); }},
    {"-rO0", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setOosFormat('0'); }},
    {"-rOs", "-rOs requires a number\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setOosXmlChunkRows(a); }},
    {"-rTi", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setTraceRowHash(); }},
    {"-rTc", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setTraceCoos(); }},
    {"-rTs", "-rTs requires a number\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setServerTrace(a); }},
    {"-pS", "-pS requires a partition name\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::SourceName, a); }},
    {"-pSq", "-pSq requires a SQL predicate\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::SourcePredicate, a); }},
    {"-pSA1", "-pSA1 requires a an ASCII start key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::SourceAsciiStart, a); }},
    {"-pSA2", "-pSA2 requires a an ASCII ending key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::SourceAsciiEnd, a); }},
    {"-pSH1", "-pSH1 requires a hexadecimal start key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::SourceHexStart, a); }},
    {"-pSH2", "-pSH2 requires a hexadecimal ending key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::SourceHexEnd, a); }},
    {"-pT", "-pT requires a partition name\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::TargetName, a); }},
    {"-pTq", "-pTq requires a SQL predicate\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::TargetPredicate, a); }},
    {"-pTA1", "-pTA1 requires an ASCII start key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::TargetAsciiStart, a); }},
    {"-pTA2", "-pTA2 requires an ASCII ending key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::TargetAsciiEnd, a); }},
    {"-pTH1", "-pTH1 requires a hexadecimal start key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::TargetHexStart, a); }},
    {"-pTH2", "-pTH2 requires a hexadecimal ending key\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPartition(P::TargetHexEnd, a); }},
    {"-pq", "-pq requires a SQL predicate\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPredicateBoth(a); }},
    {"-w", nullptr, true, false, [](CommandLine& l, const char*) { return l.run.setPollInterval(); }},
    {"-wp", "-wp requires a number\n", true, false,
     [](CommandLine& l, const char* a) { return l.run.setPollInterval(a); }},
    {"-helprun", nullptr, false, false, [](CommandLine& l, const char*) { return l.helpRun = true; }},
    {"-url", "-url requires a URL\n", false, false,
     [](CommandLine& l, const char* a) {
         l.settings.setUrl(a);
         return true;
     }},
    {"-u", "-url requires a URL\n", false, false,
     [](CommandLine& l, const char* a) {
         l.settings.setUrl(a);
         return true;
     }},
    {"-password", "-password requires a password\n", false, false,
     [](CommandLine& l, const char* a) {
         // setPassword copies the text into the settings' string, which is what lets
         // parseCommandLine wipe argv afterwards.
         l.settings.setPassword(a);
         return true;
     }},
    {"-p", "-password requires a password\n", false, false,
     [](CommandLine& l, const char* a) {
         l.settings.setPassword(a);
         return true;
     }},
    {"-debug", nullptr, false, false, [](CommandLine& l, const char*) { return l.debug = true; }},
};

// Null when no row has exactly this name; parseCommandLine then refuses the element.
const Option* findOption(const char* element)
{
    for (const Option& option : kOptions)
        if (strcmp(option.name, element) == 0)
            return &option;
    return nullptr;
}

} // namespace

int exitCodeOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::BadFlags:
    case RunOutcome::NotFound:
        return 3;
    case RunOutcome::ServiceFailure:
        return 5;
    case RunOutcome::FinishedInSync:
    case RunOutcome::Submitted:
        return 0;
    case RunOutcome::FinishedWithErrors:
    case RunOutcome::FinishedWithOos:
    case RunOutcome::Cancelled:
    case RunOutcome::UnknownStatus:
        return 4;
    }
    // Reached only for a value outside the listed enumerators, which is treated like an unknown
    // status.
    return 4;
}

bool requireOptionArgument(const char* argument, const char* message)
{
    // An element that looks like the next option, such as "-g -j", is refused rather than taken as
    // the argument, so no argument can start with a sign; a missing or empty element is refused
    // the same way.
    if (!argument || !*argument || *argument == '-' || *argument == '+') {
        printf("%s", message);
        return false;
    }
    return true;
}

void printUsage(bool help, bool helpRun)
{
    if (!help && !helpRun)
        return;
    // The main text always comes first; with helpRun the run-flags text follows, so "-helprun"
    // alone prints both.
    for (int i = 0; i < kMainUsageLineCount; ++i)
        printf("%s\n", kMainUsageLines[i]);
    printf("\n");
    if (helpRun) {
        for (int i = 0; i < kRunFlagsUsageLineCount; ++i)
            printf("%s\n", kRunFlagsUsageLines[i]);
        printf("\n");
    }
}

void parseCommandLine(int argc, char** argv, CommandLine& line)
{
    // Starts at 1 because argv[0] is the program; the pass stops at the first unknown flag,
    // missing argument or refused action, with line.refused set.
    for (int i = 1; i < argc; ++i) {
        const Option* option = findOption(argv[i]);
        if (!option) {
            printf("Unrecognized command line flag '%s'\n", argv[i]);
            printf("%s\n", kUsageHint);
            line.refused = true;
            return;
        }
        const char* argument = nullptr;
        if (option->argumentMessage) {
            // next is null when the option is the last element, as with a trailing "-job", and
            // requireOptionArgument refuses that.
            const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!requireOptionArgument(next, option->argumentMessage)) {
                line.refused = true;
                return;
            }
            // i moves past the argument so the loop does not read it as an option; from here
            // argv[i] is the argument itself.
            argument = argv[++i];
        }
        bool accepted = option->action(line, argument);
        // Placed before the refusal return so a password never stays in argv; i already points at
        // the password, not at "-p".
        if (isPasswordOption(*option))
            memset(argv[i], 0, strlen(argv[i]));
        if (!accepted) {
            line.refused = true;
            return;
        }
        if (option->runFlag)
            line.runFlag = true;
        if (option->stopsParsing)
            return;
    }
}

int runClient(int argc, char** argv)
{
    CommandLine line;
    parseCommandLine(argc, argv, line);
    // Stays 1 for the branches that only print a message: run flags without -job, no action at
    // all, and more than one action.
    int exitCode = 1;
    // Order matters: "-helprun -bogus" sets helpRun before the refusal, so usage is printed and
    // the exit code is 0, while "-bogus -v" is refused before -v is read and exits 1.
    if (line.version) {
        printf("%s\n", kClientVersionLine);
        exitCode = 0;
    } else if (line.help || line.helpRun) {
        printUsage(line.help, line.helpRun);
        exitCode = 0;
    } else if (line.refused) {
        exitCode = 1;
    } else if (line.runFlag && !line.job) {
        printf("Run job command line flags require -job or -j\n");
    } else if (!line.shutdown && !line.query && !line.job) {
        printf("You must specify one of -shutdown or -job.\n");
    } else if (int(line.shutdown) + int(line.query) + int(line.job) > 1) {
        printf("Illegal combination of command line flags.\n");
    } else if (!line.settings.resolveConnectionSettings()) {
        exitCode = 2;
    } else {
        // One setting for the whole process, made before the first service call.
        ClientSession::setFaultFields(line.debug);
        printf("Connecting to: %s\n", line.settings.getUrl());
        fflush(stdout);
        // A false answer from shutdownServer or runAdminQuery becomes 5, the same code a failed
        // service call gives a job run.
        if (line.shutdown)
            exitCode = shutdownServer(line.settings) ? 0 : 5;
        else if (line.query)
            exitCode = runAdminQuery(line.settings, line.queryText.c_str()) ? 0 : 5;
        else
            exitCode = exitCodeOf(startJob(line.run, line.settings));
    }
    fflush(stdout);
    return exitCode;
}
