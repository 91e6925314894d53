#include "app/korvessa2_0/core/entry/ProgramEntry.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/korvessa2_0/core/entry/EntryOptions.h"
#include "app/korvessa2_0/core/entry/ProductInfo.h"
#include "app/korvessa2_0/core/entry/SavedCommandLine.h"
#include "app/korvessa2_0/core/entry/ServerMain.h"
#include "app/korvessa2_0/core/entry/ServiceControl.h"
#include "app/korvessa2_0/core/entry/ServiceInstaller.h"
#include "platform/os/ProgramFile.h"

namespace {

// The folder of the program file: the first argument up to its last
// separator, or where the running program lies when it has none.
std::string programFolder(const char* firstArgument)
{
    const std::string path = firstArgument ? firstArgument : "";
    const std::string::size_type separator = path.find_last_of("/\\");
    if (separator == std::string::npos) {
        const std::string running = programDirectory();
        return running.empty() ? std::string(".") : running;
    }
    return separator == 0 ? std::string("/") : path.substr(0, separator);
}

int startAsService(const EntryOptions& options, int argc, char** argv)
{
    if (!options.haveName || !options.haveRoot) {
        std::fputs("-start_service requires '-name <service_name> -root <korvessa_root>'\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    setServiceName(options.name);
    // The server main reads -root from the saved command line after the
    // change of directory below: a relative root must mean the folder it was
    // given from.
    for (int i = 1; i + 1 < SavedCommandLine::argc(); ++i) {
        if (std::string(SavedCommandLine::argv()[i]) == "-root")
            SavedCommandLine::replace(i + 1, absoluteFromCurrentDirectory(SavedCommandLine::argv()[i + 1]));
    }
    const std::string directory = programFolder(argc > 0 ? argv[0] : nullptr);
    if (chdir(directory.c_str()) != 0) {
        std::printf("Cannot change directory to '%s'\n", directory.c_str());
        std::fflush(stdout);
        return 1;
    }
    return ServerMain::run(argc, argv);
}

} // namespace

int korvessaEntry(int argc, char** argv)
{
    SavedCommandLine::save(argc, argv);
    const EntryOptions options = EntryOptions::scan(argc, argv);
    if (options.version) {
        std::printf("%s - %s - %s\n", ProductInfo::productName, ProductInfo::version, ProductInfo::build);
        std::fflush(stdout);
        return 0;
    }
    if (options.installService) {
        installService(options);
        return 1;
    }
    if (options.uninstallService) {
        removeService(options);
        return 1;
    }
    if (options.startService)
        return startAsService(options, argc, argv);
    return ServerMain::run(argc, argv);
}
