#pragma once
// Figures of a running process from /proc: its CPU-seconds (user and
// system) and its children. A process that is gone gives false.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ProcessFigures {
    double cpuSeconds = 0;
};

bool readProcessFigures(pid_t pid, ProcessFigures& figures);
// The same for one thread of this process.
bool readOwnThreadFigures(pid_t thread, ProcessFigures& figures);
// The same from a stat file of /proc.
bool readStatFigures(const std::string& path, ProcessFigures& figures);
std::vector<pid_t> childrenOf(pid_t pid);
// The CPU-seconds each agent logged as it ended ("[pid] ... agent used CPU:
// user U s, system S s"), from the korvagent-agent-*.log files of dir.
std::map<pid_t, double> loggedAgentCpu(const std::string& dir);
// The threads of this process whose name is name.
std::vector<pid_t> ownThreadsNamed(const char* name);
