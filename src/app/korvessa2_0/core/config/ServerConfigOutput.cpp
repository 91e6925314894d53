// The output directories below the data directory: oos, rpt and oosxml.

#include "app/korvessa2_0/core/config/ServerConfig.h"

#include "app/korvessa2_0/core/config/ConfigLog.h"
#include "app/korvessa2_0/core/config/Hierarchy.h"
#include "app/korvessa2_0/run/RunID.h"

// Creates the data directory first and then its oos, rpt and oosxml levels, each through a
// Hierarchy built with a zero RunID and empty fields. It logs and returns false at the first one
// that cannot be created. An empty data directory fails before anything is created; readFileLocked
// fills it with root + "/data" when the file leaves it out.
bool ServerConfig::createOutputDirectories()
{
    if (dataDirectory_.empty()) {
        configLog(Logger::Error, "%s is not defined", "server.korvessa_data");
        return false;
    }
    const RunID none(0, 0, 0);
    Hierarchy data("", "", none, "", "", "", 0);
    if (!data.createDirectories()) {
        configLog(Logger::Error, "%s '%s' does not exist or is not a directory. Error (%s)", "server.korvessa_data",
                  data.getDirectory().c_str(), data.getLastError().c_str());
        return false;
    }
    // The levels are created in this order, and a failure stops the loop, leaving any levels
    // already created in place.
    for (const char* level : {"oos", "rpt", "oosxml"}) {
        Hierarchy dir(level, "", none, "", "", "", 0);
        if (!dir.createDirectories()) {
            configLog(Logger::Error, "Could not create directory '%s'. Error (%s)", dir.getDirectory().c_str(),
                      dir.getLastError().c_str());
            return false;
        }
    }
    return true;
}
