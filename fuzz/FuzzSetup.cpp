// Set-up shared by the fuzz targets, run once before the first input.
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every rejected input writes an error to the library's error log; a run
    // of minutes would fill a disk. Unless told otherwise, the log is dropped:
    // a finding is what libFuzzer keeps, not the log.
    setenv("QVSERRLOG", "/dev/null", 0);
    return 0;
}
