/*
 * Registers services as pairs of files in one folder: a record of Key=Value lines and a systemd
 * unit built from it. open must run first, because it sets folder_, from which every path and
 * folder listing is built. Lookups list the .record files and match the name before the suffix
 * without regard to case, so the stored file name identifies a service. create checks the texts,
 * writes the record and then the unit, and removes the record again when the unit fails. Each
 * failure keeps its errno for osError.
 */
#include "platform/os/ServiceControlManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/os/SystemdUnit.h"

namespace {

// Each record file is named as the service plus this suffix; lookups recover the name by cutting
// the suffix off.
const char* const recordSuffix = ".record";
const char* const unitSuffix = ".service";
const size_t maxNameLength = 256;
const size_t maxServiceNameLength = 255 - 8; // less ".service"

// Newline, carriage return and tab all count; bytes from 0x80 up pass because c is unsigned.
bool hasControlCharacter(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Creates a folder and its missing parents.
bool makeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // The search starts at index 1 so an absolute path's leading slash gives no empty part: for
    // "/a/b/c" the loop makes "/a" and "/a/b", and the last mkdir makes "/a/b/c".
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is accepted even when the path is a file; open's later stat rejects a final path
        // that is not a folder.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// An unreadable file gives an empty text, which ServiceRecord::parse rejects because it holds no
// ServiceName line.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a new file; fails when it exists. Returns 0 or the errno.
int writeNewFile(const std::string& path, const std::string& text)
{
    // O_EXCL makes the open fail with EEXIST when the file exists, so an existing file is never
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop resumes at the first unwritten byte; an
    // EINTR is retried.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved before close and unlink can change it, and the partly written file is
            // removed.
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return error;
        }
        written += static_cast<size_t>(n);
    }
    // close can report a delayed write failure, so it is checked like a write.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return error;
    }
    return 0;
}

std::vector<std::string> recordFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, so lookups find nothing.
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (endsWith(name, recordSuffix))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

} // namespace

std::string ServiceControlManager::folder()
{
    // An unset or empty variable falls back to the default folder.
    const char* configured = std::getenv("KORVESSA_SERVICE_DIR");
    return configured && *configured ? configured : "/etc/korvessa/services";
}

bool ServiceControlManager::open(bool forChange)
{
    // folder_ is set even when the checks below fail.
    folder_ = folder();
    if (forChange && !makeFolder(folder_))
        return false;
    struct stat info;
    if (stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Listing and opening files needs read and search rights; a change also needs write rights to
    // create and unlink.
    return access(folder_.c_str(), forChange ? (R_OK | W_OK | X_OK) : (R_OK | X_OK)) == 0;
}

// The name becomes the systemd unit "<name>.service", so it takes only what
// systemd takes in a unit name, and fits its 255 characters with the suffix.
bool ServiceControlManager::isValidServiceName(const std::string& serviceName)
{
    if (serviceName.empty() || serviceName.size() > maxServiceNameLength || serviceName == "." || serviceName == "..")
        return false;
    // A '/' is rejected, so the name cannot leave the folder when it is joined into a path.
    for (unsigned char c : serviceName) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' ||
                             c == '_' || c == '.' || c == '@' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::string ServiceControlManager::findRecordFile(const std::string& serviceName) const
{
    if (!isValidServiceName(serviceName))
        return std::string();
    for (const std::string& name : recordFiles(folder_)) {
        // Cutting the suffix leaves the registered name, so "Sync.record" matches a request for
        // "sync".
        if (sameName(name.substr(0, name.size() - std::string(recordSuffix).size()), serviceName))
            return name;
    }
    return std::string();
}

std::string ServiceControlManager::recordPath(const std::string& serviceName) const
{
    return folder_ + "/" + serviceName + recordSuffix;
}

std::string ServiceControlManager::unitPath(const std::string& serviceName) const
{
    return folder_ + "/" + serviceName + unitSuffix;
}

bool ServiceControlManager::exists(const std::string& serviceName) const
{
    return !findRecordFile(serviceName).empty();
}

bool ServiceControlManager::read(const std::string& serviceName, ServiceRecord& record) const
{
    const std::string file = findRecordFile(serviceName);
    // The matched file is read, not one built from serviceName, so a request in another case finds
    // the stored record.
    return !file.empty() && ServiceRecord::parse(readText(folder_ + "/" + file), record);
}

ServiceControlManager::Outcome ServiceControlManager::failure(int error)
{
    // A later success never clears osError_.
    osError_ = error;
    return error == EACCES || error == EPERM || error == EROFS ? Outcome::AccessDenied : Outcome::OtherError;
}

ServiceControlManager::Outcome ServiceControlManager::create(const ServiceRecord& record)
{
    if (!isValidServiceName(record.serviceName))
        return Outcome::InvalidServiceName;
    // Record and unit are line-based, and the command line is quoted.
    if (record.displayName.empty() || record.displayName.size() > maxNameLength ||
        hasControlCharacter(record.displayName) || hasControlCharacter(record.description) ||
        hasControlCharacter(record.binaryPathName))
        return Outcome::InvalidParameter;
    // This runs before the display-name scan, so a taken service name reports ServiceExists even
    // when the display name clashes too.
    if (exists(record.serviceName))
        return Outcome::ServiceExists;
    // A display name clashes when it equals, in any case, another record's service name or display
    // name; records that fail to parse are skipped.
    for (const std::string& file : recordFiles(folder_)) {
        ServiceRecord other;
        if (ServiceRecord::parse(readText(folder_ + "/" + file), other) &&
            (sameName(other.serviceName, record.displayName) || sameName(other.displayName, record.displayName)))
            return Outcome::DisplayNameExists;
    }
    // EEXIST here means a file appeared at this exact path after the exists check; it is reported
    // as ServiceExists.
    if (const int error = writeNewFile(recordPath(record.serviceName), record.toText()))
        return error == EEXIST ? Outcome::ServiceExists : failure(error);
    ::unlink(unitPath(record.serviceName).c_str());
    // A leftover unit was unlinked just before, because writeNewFile never replaces one; when the
    // unit fails, the record is removed so no service is left without its unit.
    if (const int error = writeNewFile(unitPath(record.serviceName), systemdUnitText(record))) {
        ::unlink(recordPath(record.serviceName).c_str());
        return failure(error);
    }
    return Outcome::Done;
}

ServiceControlManager::Outcome ServiceControlManager::remove(const std::string& serviceName)
{
    const std::string file = findRecordFile(serviceName);
    if (file.empty())
        return Outcome::NoSuchService;
    // The unit name comes from the stored file, so a request for "sync" removes "Sync.service".
    const std::string registeredName = file.substr(0, file.size() - std::string(recordSuffix).size());
    // The record goes first: once it is gone, the service no longer exists for lookups even if
    // removing the unit fails.
    if (::unlink((folder_ + "/" + file).c_str()) != 0)
        return failure(errno);
    // A unit that is already gone (ENOENT) is not a failure.
    if (::unlink(unitPath(registeredName).c_str()) != 0 && errno != ENOENT)
        return failure(errno);
    return Outcome::Done;
}
