// The agent's and the manager's log: one line per event, stamped with the time,
// the process id and a tag (the session name of an agent). Writes go to a file
// in the log folder when one is given, else to standard error. Never called per
// row; callers pass no secrets (request traces go through maskPasswords).
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class AgentLog {
public:
    // Opens <dir>/<fileName> for appending; an empty dir logs to stderr.
    bool open(const std::string& dir, const std::string& fileName, const std::string& tag);
    ~AgentLog();
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The descriptor lines go to, for a signal handler's last word.
    int descriptor() const { return file_ ? fileno(file_) : 2; }

private:
    std::mutex mutex_;
    FILE* file_ = nullptr;
    std::string tag_;
};

// The log folder keeps the files of the newest `keep` agents: older
// "korvagent-agent-*.log" files are removed, oldest first by change time, so
// that a manager starting agents for months leaves a bounded folder. The
// manager's own log and other files are left alone.
void pruneAgentLogs(const std::string& dir, size_t keep);

// The text with the value of every "password" attribute replaced by stars.
std::string maskPasswords(const std::string& text);
