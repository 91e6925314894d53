/*
 * Finds the running program through the /proc/self/exe link, and its folder by cutting that path
 * at the last slash.
 */
#include "platform/os/ProgramFile.h"

#include <unistd.h>

#include <climits>

std::string programFilePath()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

std::string programDirectory()
{
    const std::string path = programFilePath();
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
