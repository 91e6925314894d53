/*
 * Installs and removes the server as a system service from the command line. installService checks
 * the options and the root directory, then builds a service record whose command line starts the
 * server with -name, -root and -start_service, and asks ServiceControlManager to create it.
 * removeService turns the name into a service name and asks the manager to remove it. Every result
 * is written as a message to standard output rather than returned.
 */
#include "app/korvessa2_0/core/entry/ServiceInstaller.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "app/korvessa2_0/core/entry/ProductInfo.h"
#include "platform/os/ServiceControlManager.h"

namespace {

using Outcome = ServiceControlManager::Outcome;

void say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The format attribute lets the compiler check sayf's arguments against its format string as it
// does for printf.
void sayf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void sayf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

} // namespace

// Slashes of both kinds become underscores; for example, "k/a\b" gives "k_a_b".
std::string serviceNameOf(const std::string& name)
{
    std::string serviceName = name;
    for (char& c : serviceName) {
        if (c == '/')
            c = '_';
    }
    for (char& c : serviceName) {
        if (c == '\\')
            c = '_';
    }
    return serviceName;
}

// The program path, the name and the root are each quoted so that spaces inside them survive. For
// example, root /opt/k and name svc give "/opt/k/server/bin/<program>" -name "svc" -root "/opt/k"
// -start_service.
std::string serviceCommandLine(const std::string& name, const std::string& root)
{
    return "\"" + root + "/server/bin/" + ProductInfo::programFileName + "\" -name \"" + name + "\" -root \"" + root +
           "\" -start_service";
}

void installService(const EntryOptions& options)
{
    if (!options.haveName || !options.haveRoot) {
        say("-install_service requires '-name <service_name> -root <korvessa_root>'\n");
        return;
    }
    // The unit runs from the file-system root: its root must be absolute and,
    // to be of any use, exist.
    const std::string root = absoluteFromCurrentDirectory(options.root);
    struct stat rootStatus;
    if (stat(root.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode)) {
        sayf("The root directory ('%s') does not exist or is not a directory.\n", root.c_str());
        return;
    }
    ServiceRecord record;
    // Without -display_name, the display name is the raw name while the service name has its
    // slashes replaced; -manual_start sets autoStart to false.
    record.displayName = options.haveDisplayName ? options.displayName : options.name;
    record.serviceName = serviceNameOf(options.name);
    record.description = ProductInfo::serviceDescription;
    record.autoStart = !options.manualStart;

    ServiceControlManager manager;
    if (!manager.open(true)) {
        say("Cannot open Windows Service Control Manager\n");
        return;
    }
    // An existing service ends the install before the command line is built.
    if (manager.exists(record.serviceName)) {
        sayf("Service '%s' already exists.\n", record.serviceName.c_str());
        return;
    }
    if (!manager.open(true)) {
        say("Cannot open Windows Service Control Manager\n");
        return;
    }
    record.binaryPathName = serviceCommandLine(options.name, root);

    // A double quote in the root would end its quoted value early and add
    // words of its own to the service's command line.
    const Outcome outcome = root.find('"') != std::string::npos ? Outcome::InvalidParameter : manager.create(record);
    switch (outcome) {
    case Outcome::Done:
        sayf("Service ('%s') created.\n", record.serviceName.c_str());
        break;
    case Outcome::AccessDenied:
        say("SC_MANAGER_CREATE_SERVICE access right.\n");
        break;
    case Outcome::InvalidParameter:
        say("A parameter that was specified is invalid.");
        break;
    case Outcome::InvalidServiceName:
        sayf("The handle to the specified service control The specified service name ('%s') is invalid.",
             record.serviceName.c_str());
        break;
    case Outcome::ServiceExists:
        sayf("Service ('%s') already exists in this database.", record.serviceName.c_str());
        break;
    case Outcome::DisplayNameExists:
        sayf("The display name ('%s') already exists in the service control manager database either as a service "
             "name or as another display name.",
             record.displayName.c_str());
        break;
    default:
        sayf("Service '%s' could not be created (error: %ld).", record.serviceName.c_str(),
             static_cast<long>(manager.osError()));
        break;
    }
}

void removeService(const EntryOptions& options)
{
    if (!options.haveName) {
        say("-uninstall_service requires '-name <service_name>'\n");
        return;
    }
    // The same slash replacement as at install, so the same -name finds the same service.
    const std::string serviceName = serviceNameOf(options.name);
    ServiceControlManager manager;
    if (!manager.open(false)) {
        say("Cannot open Windows Service Control Manager\n");
        return;
    }
    const Outcome outcome = manager.remove(serviceName);
    if (outcome == Outcome::Done) {
        sayf("Delete Windows Service ('%s') deleted.\n", serviceName.c_str());
    } else if (outcome == Outcome::NoSuchService || outcome == Outcome::InvalidServiceName) {
        sayf("Cannot open Windows Service ('%s')\n", serviceName.c_str());
    } else {
        sayf("Cannot delete Windows Service ('%s') (%ld)\n", serviceName.c_str(), static_cast<long>(manager.osError()));
    }
}
