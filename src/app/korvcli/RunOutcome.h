#pragma once
// What became of a job run started from the command line; main turns it into
// the process's exit code.
enum class RunOutcome {
    BadFlags = 0, // run-flag rules broken
    ServiceFailure = 1, // a session, submission, wait or statistics call failed
    NotFound = 2, // job, group, compare pair, profile or partition check failed
    FinishedWithErrors = 3, // finished status 2
    FinishedInSync = 4, // finished status 0, or an out-of-sync XML run finished
    FinishedWithOos = 5, // finished status 1
    Cancelled = 6, // finished status 3
    Submitted = 7, // submitted, not waited for
    UnknownStatus = 8 // finished with a status outside 0..3
};
