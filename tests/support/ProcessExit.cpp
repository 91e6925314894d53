/*
 * Waits for a process to exit by polling a pidfd, which becomes readable when the process ends;
 * open failing with ESRCH means it is already gone.
 */
#include "ProcessExit.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

bool waitForProcessExit(pid_t pid, int boundSeconds)
{
    // Other open failures, such as a kernel without pidfd_open, return false, the same answer as a
    // time-out.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd exited{fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&exited, 1, boundSeconds * 1000);
    while (ready < 0 && errno == EINTR);
    close(fd);
    return ready == 1;
}
