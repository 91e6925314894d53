/*
 * Looks up "Name: value" lines, such as those in /proc/meminfo and /proc/self/status, and returns
 * the number that follows the colon. The file is read whole first, so a line is never cut at a
 * buffer boundary.
 */
#include "platform/os/ProcFigures.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Both files are a few kilobytes long; they are read whole, so that a line is
// never cut at a buffer boundary.
std::string readSmallFile(const char* path)
{
    std::string text;
    FILE* file = std::fopen(path, "r");
    // A missing or unreadable file gives empty text, which no name matches.
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    // Stops appending once the text reaches 1 MiB, so it stays under 1 MiB plus one buffer.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

bool readFigure(const char* path, const char* name, uint64_t* kilobytes)
{
    return findKilobyteFigure(readSmallFile(path), name, kilobytes);
}

} // namespace

bool findKilobyteFigure(const std::string& text, const char* name, uint64_t* kilobytes)
{
    const size_t nameLength = std::strlen(name);
    // An empty name would match the start of every line, so it is refused.
    if (nameLength == 0)
        return false;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        // The name must start the line and be followed at once by a colon: "MemTotal" matches
        // "MemTotal:" but not "MemTotalX:" or "MemTotal :".
        if (end - line > nameLength && text.compare(line, nameLength, name) == 0 && text[line + nameLength] == ':') {
            const std::string value = text.substr(line + nameLength + 1, end - line - nameLength - 1);
            const char* digits = value.c_str();
            while (*digits == ' ' || *digits == '\t')
                ++digits;
            // Only spaces and tabs may come before the number; a value without digits fails rather
            // than giving 0.
            if (*digits < '0' || *digits > '9')
                return false;
            errno = 0;
            char* after = nullptr;
            // Anything after the digits is ignored: "MemTotal:   16303828 kB" gives 16303828.
            const unsigned long long figure = std::strtoull(digits, &after, 10);
            // A number too big for unsigned long long fails instead of returning the clamped
            // value.
            if (errno == ERANGE)
                return false;
            *kilobytes = figure;
            return true;
        }
        // Only the first matching line counts, because the function returns on the first match.
        line = end + 1;
    }
    return false;
}

bool readSystemMemoryFigure(const char* name, uint64_t* kilobytes)
{
    return readFigure("/proc/meminfo", name, kilobytes);
}

bool readProcessStatusFigure(const char* name, uint64_t* kilobytes)
{
    return readFigure("/proc/self/status", name, kilobytes);
}
