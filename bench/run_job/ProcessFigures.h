#pragma once
// Figures of a running process from /proc: its CPU-seconds (user and
// system) and its children. A process that is gone gives false.
#include <sys/types.h>

#include <cstdint>
#include <vector>

struct ProcessFigures {
    double cpuSeconds = 0;
};

bool readProcessFigures(pid_t pid, ProcessFigures& figures);
std::vector<pid_t> childrenOf(pid_t pid);
