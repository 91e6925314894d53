// Where the server is installed: the configuration file to read and the root,
// conf and logs directories, from -root, -c or the location file korvessa.loc.

#include "app/korvessa2_0/core/config/ServerConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "qvlib/qvlog/msgContext.h"

namespace {

// Looked up first in the working directory and, under a root, as conf/korvessa.cfg.
const char* const CONFIG_FILE_NAME = "korvessa.cfg";
const char* const LOCATION_FILE_NAME = "korvessa.loc";

// Only presence is tested: stat succeeds for a file or a directory alike. A failed stat leaves
// errno set for lastErrorText.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Reads the current errno, so it is only meaningful right after the failing call, before anything
// else can change errno.
std::string lastErrorText()
{
    return CErrorContext::GetErrorContext()->GetOSErrorText(static_cast<uint32_t>(errno));
}

// For a root "/opt/k" this gives "/opt/k/shared/conf"; logsUnder gives "/opt/k/shared/logs".
std::string confUnder(const std::string& root)
{
    return root + "/shared/conf";
}
std::string logsUnder(const std::string& root)
{
    return root + "/shared/logs";
}

} // namespace

// Sources are tried in a fixed order: a root already set, then a config path already set, then
// korvessa.cfg in the working directory, then the path in korvessa.loc. On false the error text is
// set. On true configFilePath_ and the root, conf and logs directories are all filled.
bool ServerConfig::locateDirectories()
{
    if (!rootDirectory_.empty()) {
        // The root is used as given; -c is ignored under a root.
        confDirectory_ = confUnder(rootDirectory_);
        logsDirectory_ = logsUnder(rootDirectory_);
        // In this branch the conf and logs fields are assigned before the check, so they stay
        // changed even when false is returned.
        configFilePath_ = confDirectory_ + "/" + CONFIG_FILE_NAME;
        if (!exists(configFilePath_)) {
            setErrorText("Could not open root directory.\n'" + configFilePath_ +
                         "' does not exist or could not be opened. Error (" + lastErrorText() + ")");
            return false;
        }
        return true;
    }

    // A config path without a root makes the working directory stand in for root, conf and logs
    // alike.
    if (!configFilePath_.empty()) {
        if (!exists(configFilePath_)) {
            setErrorText("Could not locate root directory.\n'" + configFilePath_ +
                         "' does not exist or could not be opened. Error (" + lastErrorText() + ")");
            return false;
        }
        rootDirectory_ = confDirectory_ = logsDirectory_ = ".";
        return true;
    }

    // A korvessa.cfg in the working directory wins over korvessa.loc, which is then never read.
    if (exists(CONFIG_FILE_NAME)) {
        configFilePath_ = CONFIG_FILE_NAME;
        rootDirectory_ = confDirectory_ = logsDirectory_ = ".";
        return true;
    }
    if (!exists(LOCATION_FILE_NAME)) {
        setErrorText(std::string("Could not locate root directory.\n'") + LOCATION_FILE_NAME +
                     "' does not exist or could not be opened. Error (" + lastErrorText() + ")");
        return false;
    }
    FILE* loc = std::fopen(LOCATION_FILE_NAME, "r");
    if (!loc) {
        setErrorText(std::string("Could not locate root directory.\n'") + LOCATION_FILE_NAME +
                     "' could not be opened. Error (" + lastErrorText() + ")");
        return false;
    }
    bool linesOk = true;
    // The prefix "path" keeps only keys that begin with it. A NUL byte or an overlong line sets
    // the error text and clears linesOk.
    EntryMap map = readLines(loc, "path", LOCATION_FILE_NAME, &linesOk);
    std::string path;
    // The result is 1 when the key is there and 0 when it is not. With acceptsDefault false, a
    // value of "default" is taken literally as a path.
    int found = getString(map, "path", &path, false);
    // The file is closed before any of the returns below, so no error path leaves it open.
    std::fclose(loc);
    if (!linesOk)
        return false;
    if (found != 1) {
        setErrorText(std::string("Could not locate root directory.\n'") + LOCATION_FILE_NAME +
                     "' missing 'path' variable.");
        return false;
    }
    // Normalizing comes before the suffixes are added. "C:\k\" becomes "C:/k", so conf becomes
    // "C:/k/shared/conf" rather than holding mixed or doubled separators.
    normalizePath(path);
    if (!exists(path)) {
        setErrorText("Could not locate root directory.\nDirectory '" + path +
                     "' does not exist or is not a directory. Error (" + lastErrorText() + ")");
        return false;
    }
    // Conf and logs are checked one at a time, so the message names the directory that is missing.
    std::string conf = confUnder(path);
    std::string logs = logsUnder(path);
    if (!exists(conf)) {
        setErrorText("Could not locate conf directory.\nDirectory '" + conf +
                     "' does not exist or is not a directory. Error (" + lastErrorText() + ")");
        return false;
    }
    if (!exists(logs)) {
        setErrorText("Could not locate logs directory.\nDirectory '" + logs +
                     "' does not exist or is not a directory. Error (" + lastErrorText() + ")");
        return false;
    }
    std::string file = conf + "/" + CONFIG_FILE_NAME;
    if (!exists(file)) {
        setErrorText("Could not locate root directory.\nFile '" + file +
                     "' does not exist. or could not be opened. Error (" + lastErrorText() + ")");
        return false;
    }
    // This branch writes the fields only after every check has passed, so a failure here leaves
    // them as they were.
    configFilePath_ = file;
    rootDirectory_ = path;
    confDirectory_ = conf;
    logsDirectory_ = logs;
    return true;
}

// Both separators are accepted and written as '/'; doubled separators are
// collapsed, except a single leading pair; one trailing separator goes, but a
// lone "/" stays the file-system root.
void ServerConfig::normalizePath(std::string& path)
{
    // An empty path is left as it is. Trace "//srv//k/": the leading pair gives "/" (first doubled
    // pair at 0), then "srv" gives "/srv", and the second pair makes doubled 2, giving "/srv/k/".
    // No leading slash is put back, and the trailing one goes, leaving "/srv/k".
    if (path.empty())
        return;
    auto isSep = [](char c) { return c == '/' || c == '\\'; };
    std::string out;
    // The extra character makes room for the leading '/' that may be inserted below.
    out.reserve(path.size() + 1);
    int doubled = 0;
    size_t firstDoubledAt = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        // Separators are taken in pairs, so a run of three reads as one pair plus one single:
        // "a///b" becomes "a//b".
        if (isSep(path[i]) && i + 1 < path.size() && isSep(path[i + 1])) {
            if (doubled++ == 0)
                firstDoubledAt = i;
            out += '/';
            i += 2;
        } else {
            out += isSep(path[i]) ? '/' : path[i];
            ++i;
        }
    }
    // The leading pair is restored only when it is the one and only doubled pair. "//srv/k" stays
    // "//srv/k", but "//srv//k" becomes "/srv/k".
    if (doubled == 1 && firstDoubledAt == 0)
        out.insert(out.begin(), '/');
    // The size check keeps a lone "/" and removes just one trailing separator.
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    path = out;
}

// Each '/' or '\' becomes two backslash characters, so "a/b" turns into a, two backslashes, b. The
// reserve of twice the size covers a path made only of separators.
void ServerConfig::escapePath(std::string& path)
{
    std::string out;
    out.reserve(path.size() * 2);
    for (char c : path) {
        if (c == '/' || c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    path = out;
}
