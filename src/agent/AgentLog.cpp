/*
 * Writes timestamped log lines to a file or to standard error under a mutex, keeps the agents' log
 * folder bounded by count, and masks password values in text before it is logged.
 */
#include "agent/AgentLog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

bool AgentLog::open(const std::string& dir, const std::string& fileName, const std::string& tag)
{
    tag_ = tag;
    // With no folder, file_ stays null and line writes to stderr; the tag is kept either way.
    if (dir.empty())
        return true;
    std::string path = dir + "/" + fileName;
    // "a" appends, and "e" opens the file close-on-exec, so spawned agents do not inherit it.
    file_ = fopen(path.c_str(), "ae");
    return file_ != nullptr;
}

AgentLog::~AgentLog()
{
    if (file_)
        fclose(file_);
}

void AgentLog::line(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 2047 bytes.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts;
    gmtime_r(&ts.tv_sec, &parts);
    char stamp[40];
    // The time is in UTC, with milliseconds added when the line is written.
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    // The lock covers only the write and flush, so lines from concurrent threads do not
    // interleave.
    std::lock_guard<std::mutex> lock(mutex_);
    FILE* out = file_ ? file_ : stderr;
    fprintf(out, "%s.%03ld [%ld] %s: %s\n", stamp, long(ts.tv_nsec / 1000000), long(getpid()), tag_.c_str(), text);
    fflush(out);
}

void pruneAgentLogs(const std::string& dir, size_t keep)
{
    if (dir.empty())
        return;
    DIR* folder = opendir(dir.c_str());
    if (!folder)
        return;
    const char prefix[] = "korvagent-agent-";
    std::vector<std::pair<timespec, std::string>> logs;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // Only names of the form korvagent-agent-*.log count.
        if (name.compare(0, sizeof prefix - 1, prefix) != 0 || name.size() < 4 ||
            name.compare(name.size() - 4, 4, ".log") != 0)
            continue;
        struct stat info;
        const std::string path = dir + "/" + name;
        // lstat with S_ISREG skips symbolic links and folders.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            logs.emplace_back(info.st_mtim, path);
    }
    closedir(folder);
    if (logs.size() <= keep)
        return;
    // Sorted oldest first, by modification time.
    std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
    });
    // Two managers pruning at once may both remove a file; the second unlink fails harmlessly.
    for (size_t i = 0; i + keep < logs.size(); ++i)
        unlink(logs[i].second.c_str());
}

std::string maskPasswords(const std::string& text)
{
    std::string out = text;
    const std::string name = "password=";
    size_t at = 0;
    while ((at = out.find(name, at)) != std::string::npos) {
        size_t quote = at + name.size();
        // A value without a quote right after the = is left as it is.
        if (quote >= out.size() || (out[quote] != '"' && out[quote] != '\'')) {
            at = quote;
            continue;
        }
        size_t close = out.find(out[quote], quote + 1);
        // An unclosed quote masks everything to the end of the text.
        if (close == std::string::npos)
            close = out.size();
        out.replace(quote + 1, close - quote - 1, "*****");
        // For example, password="abc" becomes password="*****", and at moves past the closing
        // quote, so the stars are not searched again.
        at = quote + 7;
    }
    return out;
}
