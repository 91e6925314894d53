#include "agent/AgentLog.h"

#include <cstdarg>
#include <ctime>
#include <unistd.h>

bool AgentLog::open(const std::string& dir, const std::string& fileName, const std::string& tag)
{
    tag_ = tag;
    if (dir.empty())
        return true;
    std::string path = dir + "/" + fileName;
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
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts;
    gmtime_r(&ts.tv_sec, &parts);
    char stamp[40];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    std::lock_guard<std::mutex> lock(mutex_);
    FILE* out = file_ ? file_ : stderr;
    fprintf(out, "%s.%03ld [%ld] %s: %s\n", stamp, long(ts.tv_nsec / 1000000), long(getpid()), tag_.c_str(), text);
    fflush(out);
}

std::string maskPasswords(const std::string& text)
{
    std::string out = text;
    const std::string name = "password=";
    size_t at = 0;
    while ((at = out.find(name, at)) != std::string::npos) {
        size_t quote = at + name.size();
        if (quote >= out.size() || (out[quote] != '"' && out[quote] != '\'')) {
            at = quote;
            continue;
        }
        size_t close = out.find(out[quote], quote + 1);
        if (close == std::string::npos)
            close = out.size();
        out.replace(quote + 1, close - quote - 1, "*****");
        at = quote + 7;
    }
    return out;
}
