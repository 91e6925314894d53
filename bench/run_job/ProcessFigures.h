#pragma once
// Figures of a running process from /proc: its CPU-seconds (user and
// system), the bytes it has passed to write calls (files and sockets) and
// its children. A process that is gone gives false.
#include <sys/types.h>

#include <cstdint>
#include <vector>

struct ProcessFigures {
    double cpuSeconds = 0;
    uint64_t bytesWritten = 0;
};

bool readProcessFigures(pid_t pid, ProcessFigures& figures);
std::vector<pid_t> childrenOf(pid_t pid);
