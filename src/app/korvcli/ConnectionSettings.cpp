/*
 * Fills in the endpoint and password the command line left empty, from the server's installation
 * as seen from the working directory. The configuration directory is the current one when
 * korvessa.cfg lies here, otherwise the "path" named in korvessa.loc plus "/shared/conf"; the port
 * comes from korvessa.cfg there and the password from password.txt beside it. Each failure is
 * printed, and resolveConnectionSettings answers whether both values ended up set.
 */
#include "app/korvcli/ConnectionSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/korvcli/ConfigPairReader.h"
#include "platform/os/PasswordFile.h"

namespace {

const char* const kLocalConfig = "./korvessa.cfg";
const char* const kLocalLocation = "./korvessa.loc";
const char* const kConfigName = "korvessa.cfg";
const char* const kLocationName = "korvessa.loc";
const char* const kPortKey = "server.listen_port";

bool exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

void cannotDetermine()
{
    printf("Cannot determine runtime environment.\n");
}

// The configuration directory of the installation, or false after printing why
// it cannot be found.
bool findConfigDirectory(std::string& directory)
{
    // A local korvessa.cfg wins even when korvessa.loc is present too.
    if (exists(kLocalConfig)) {
        directory = ".";
        return true;
    }
    if (!exists(kLocalLocation)) {
        cannotDetermine();
        printf("Could not find %s or %s in current directory.\n", kConfigName, kLocationName);
        return false;
    }
    FILE* file = fopen(kLocalLocation, "r");
    if (!file) {
        printf("Could not open %s (%s)\n", kLocalLocation, strerror(errno));
        return false;
    }
    bool found = false;
    std::string key, value;
    // Only the first "path" line counts and the loop ends there; "path  D:\korv\" gives
    // "D:/korv/shared/conf".
    while (!found && readConfigPair(kLocalLocation, file, key, value) == 1) {
        if (key == "path") {
            normalizeInstallPath(value);
            directory = value + "/shared/conf";
            found = true;
        }
    }
    fclose(file);
    if (!found) {
        cannotDetermine();
        printf("'path' missing from %s\n", kLocationName);
    }
    return found;
}

// The endpoint "localhost:<port>" from the configuration's listening port.
void readUrl(const std::string& directory, std::string& url)
{
    std::string path = directory + "/" + kConfigName;
    FILE* file = fopen(path.c_str(), "r");
    if (!file) {
        printf("Could not open %s (%s)\n", path.c_str(), strerror(errno));
        return;
    }
    std::string key, value;
    // The first server.listen_port line ends the loop; a value of 8080 gives "localhost:8080".
    while (url.empty() && readConfigPair(path.c_str(), file, key, value) == 1) {
        if (key == kPortKey)
            url = "localhost:" + value;
    }
    fclose(file);
    if (url.empty()) {
        cannotDetermine();
        printf("'%s' missing from %s\n", kPortKey, path.c_str());
    }
}

// The password through the reader the server uses too, so that a file the
// server accepts is never refused here; only the client's message texts differ.
void readPassword(const std::string& directory, std::string& password)
{
    std::string path = directory + "/password.txt";
    PasswordFileResult result = readPasswordFile(path, password);
    // Each status other than Ok only prints the file's name and a reason, never the password;
    // whether a password was obtained is judged by resolveConnectionSettings.
    switch (result.status) {
    case PasswordFileStatus::Ok:
        break;
    case PasswordFileStatus::OpenFailed:
        printf("Could not open %s (%s)\n", path.c_str(), strerror(result.error));
        break;
    case PasswordFileStatus::Empty:
        printf("%s: read failed\n", path.c_str());
        break;
    case PasswordFileStatus::LineEndOnly:
        printf("%s: no password in the file (%s)\n", path.c_str(), passwordFileReason(result).c_str());
        break;
    default:
        printf("%s: read failed (%s)\n", path.c_str(), passwordFileReason(result).c_str());
        break;
    }
}

} // namespace

bool ConnectionSettings::resolveConnectionSettings()
{
    // Both given on the command line: no installation file is opened.
    if (!url_.empty() && !password_.empty())
        return true;
    std::string directory;
    // A value given on the command line is kept and only empty fields are read, so "-url" alone
    // still reads the password file.
    if (findConfigDirectory(directory)) {
        if (url_.empty())
            readUrl(directory, url_);
        if (password_.empty())
            readPassword(directory, password_);
    }
    fflush(stdout);
    return !url_.empty() && !password_.empty();
}
