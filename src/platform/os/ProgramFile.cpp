#include "platform/os/ProgramFile.h"

#include <unistd.h>

#include <climits>

std::string programFilePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}
