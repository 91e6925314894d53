/*
 * Starts the requested number of child processes that each spin forever on one core, and kills and
 * reaps them all on destruction; onlineCores and loadAverage report the machine's cores and its
 * 1-minute load.
 */
#include "BusyLoad.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

BusyLoad::BusyLoad(int processes)
{
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // A bench that dies without its destructor still ends its load.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        // A failed fork (-1) is skipped, so size() can be smaller than asked.
        if (pid > 0)
            pids_.push_back(pid);
    }
}

BusyLoad::~BusyLoad()
{
    for (pid_t pid : pids_)
        kill(pid, SIGKILL);
    for (pid_t pid : pids_)
        waitpid(pid, nullptr, 0);
}

int onlineCores()
{
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}
