// Sends the library's error log of a test program to a file of the program's
// temporary folder, so that messages raised by the tests never land in the
// working directory. Linked through korv_test_error_log.
#include <cstdlib>
#include <string>

#include "ProcessTempFolder.h"

namespace {
const bool errorLogToTemp = [] {
    if (std::getenv("QVSERRLOG") == nullptr)
        setenv("QVSERRLOG", (processTempFolder() + "/qvserr.log").c_str(), 1);
    return true;
}();
} // namespace
