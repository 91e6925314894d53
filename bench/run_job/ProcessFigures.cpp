/*
 * Reads CPU figures and process relations from Linux /proc. The stat readers turn a stat file's
 * utime and stime into seconds; ownThreadsNamed and childrenOf scan task directories for thread
 * names and forked children. loggedAgentCpu instead takes the totals that ended agents wrote to
 * their logs, as a reaped process has no /proc entry. All of them read through slurp, so a
 * vanished entry reads as empty and gives false or an empty result rather than an exception.
 */
#include "ProcessFigures.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Empty when the file cannot be read: a thread or process that ends between
// the open and the read makes the read fail (ESRCH), which the stream
// buffer throws past the iterator.
std::string slurp(const std::string& path)
{
    try {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        return std::string();
    }
}

} // namespace

bool readProcessFigures(pid_t pid, ProcessFigures& figures)
{
    return readStatFigures("/proc/" + std::to_string(pid) + "/stat", figures);
}

bool readOwnThreadFigures(pid_t thread, ProcessFigures& figures)
{
    return readStatFigures("/proc/self/task/" + std::to_string(thread) + "/stat", figures);
}

bool readStatFigures(const std::string& path, ProcessFigures& figures)
{
    const std::string stat = slurp(path);
    // The command name may hold spaces and parentheses: fields count from
    // the last ')'. utime and stime are fields 14 and 15, the 12th and 13th
    // after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long ticks[2] = {0, 0};
    // Stops after the 13th field; a file that ends earlier fails the stream and the function
    // returns false.
    for (int i = 1; i <= 13 && (fields >> field); ++i)
        if (i >= 12)
            ticks[i - 12] = std::strtoull(field.c_str(), nullptr, 10);
    if (!fields)
        return false;
    // Ticks convert at the kernel's clock-tick rate: e.g. at 100 per second, 250 user and 50
    // system ticks give 3.0 s.
    const double perSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    figures.cpuSeconds = static_cast<double>(ticks[0] + ticks[1]) / perSecond;
    return true;
}

std::vector<pid_t> ownThreadsNamed(const char* name)
{
    std::vector<pid_t> threads;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return threads;
    // comm holds the thread name followed by a newline, so the whole name must match.
    const std::string wanted = std::string(name) + "\n";
    while (const dirent* entry = readdir(dir)) {
        // Skips . and ..; the other entries are numeric thread ids.
        if (entry->d_name[0] == '.')
            continue;
        if (slurp(std::string("/proc/self/task/") + entry->d_name + "/comm") == wanted)
            threads.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
    }
    closedir(dir);
    return threads;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    // Each thread lists the children it forked.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::vector<pid_t> children;
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return children;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::istringstream in(slurp(tasks + "/" + entry->d_name + "/children"));
        long child = 0;
        // The ids are separated by spaces; an unreadable file adds none.
        while (in >> child)
            children.push_back(static_cast<pid_t>(child));
    }
    closedir(dir);
    return children;
}

std::map<pid_t, double> loggedAgentCpu(const std::string& dir)
{
    std::map<pid_t, double> cpu;
    DIR* folder = opendir(dir.c_str());
    if (!folder)
        return cpu;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // Only files whose names begin with korvagent-agent- are read.
        if (name.compare(0, 16, "korvagent-agent-") != 0)
            continue;
        std::istringstream lines(slurp(dir + "/" + name));
        std::string line;
        while (std::getline(lines, line)) {
            // A line counts only when it holds both a bracketed pid and the CPU phrase: e.g.
            // "[4242] ... agent used CPU: user 1.5 s, system 0.25 s" gives 1.75 for pid 4242.
            const size_t open = line.find(" [");
            const size_t used = line.find("agent used CPU: user ");
            double user = 0, system = 0;
            long pid = 0;
            if (open == std::string::npos || used == std::string::npos ||
                std::sscanf(line.c_str() + open, " [%ld]", &pid) != 1 ||
                std::sscanf(line.c_str() + used, "agent used CPU: user %lf s, system %lf s", &user, &system) != 2)
                continue;
            // A later line for the same pid replaces an earlier one.
            cpu[static_cast<pid_t>(pid)] = user + system;
        }
    }
    closedir(folder);
    return cpu;
}
