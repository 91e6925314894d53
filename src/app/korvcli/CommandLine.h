#pragma once
// The client's command line: one pass from left to right into the action
// markers, the connection settings and the run request, then the decision on
// exactly one action and its exit code.

#include <string>

#include "app/korvcli/ConnectionSettings.h"
#include "app/korvcli/RunOutcome.h"
#include "app/korvcli/RunRequest.h"

struct CommandLine {
    bool shutdown = false;
    bool query = false;
    bool job = false;
    bool help = false;
    bool helpRun = false;
    bool version = false;
    bool runFlag = false;
    bool debug = false; // "-debug": failed calls print the whole fault
    bool refused = false; // parsing stopped at a refused element
    std::string queryText;
    ConnectionSettings settings;
    RunRequest run;
};

// Refuses (printing message) an option argument that is absent, empty, or
// starts with "-" or "+".
bool requireOptionArgument(const char* argument, const char* message);

// The main usage text when either marker is set; the run-flags text after it
// when helpRun is set.
void printUsage(bool help, bool helpRun);

// Reads argv[1..argc-1]. A password given on the command line is wiped from
// argv as soon as it has been copied, so process listings do not show it.
void parseCommandLine(int argc, char** argv, CommandLine& line);

// The exit code of a job run's outcome: 0 submitted or in sync, 3 refused,
// 4 finished otherwise (a status the client does not know included), 5 a
// failed service call.
int exitCodeOf(RunOutcome outcome);

// Parses, carries out the one action and answers the process's exit code.
int runClient(int argc, char** argv);

// The line after "Unrecognized command line flag": where the options are listed.
constexpr const char* kUsageHint = "Use -help for the options, -helprun for the run flags.";

constexpr const char* kClientVersionLine =
    "Sarvex Amberfield Korvessa Command Line Interface - Version 3.0.0.2 - Build 001";
