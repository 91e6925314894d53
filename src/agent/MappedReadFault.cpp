#include "agent/MappedReadFault.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

int faultFd = 2;
char faultLine[512]; // built before the handler is installed: nothing is formatted in it
size_t faultLength = 0;

void onBusError(int)
{
    // Only async-signal-safe calls; SA_RESETHAND made the next SIGBUS fatal.
    ssize_t ignored = write(faultFd, faultLine, faultLength);
    (void)ignored;
    raise(SIGBUS);
}

} // namespace

void traceMappedReadFaults(int logFd, const std::string& tag)
{
    faultFd = logFd;
    const int n = snprintf(faultLine, sizeof faultLine,
                           "[%ld] %s: SIGBUS: a read through the memory mapping of the database file failed (the file "
                           "was truncated or could not be read); the agent ends\n",
                           long(getpid()), tag.c_str());
    faultLength = n < 0 ? 0 : std::min(size_t(n), sizeof faultLine - 1);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onBusError;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}
