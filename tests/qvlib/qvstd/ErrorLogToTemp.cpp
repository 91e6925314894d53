// Sends the library's error log of a test program to a temporary file, so
// that messages raised by the tests never land in the working directory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
struct ErrorLogToTemp {
    std::string path;
    pid_t owner = getpid();   // forked children leave the file to the test program
    ErrorLogToTemp()
    {
        if (std::getenv("QVSERRLOG") != nullptr)
            return;
        path = "/tmp/qvserr-test-" + std::to_string(getpid()) + ".log";
        setenv("QVSERRLOG", path.c_str(), 1);
    }
    ~ErrorLogToTemp()
    {
        if (!path.empty() && getpid() == owner)
            std::remove(path.c_str());
    }
} errorLogToTemp;
}  // namespace
