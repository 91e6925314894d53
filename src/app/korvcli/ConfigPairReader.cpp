/*
 * Splits installation files into key and value pairs one line at a time and tidies installation
 * paths, without knowing which keys exist.
 */
#include "app/korvcli/ConfigPairReader.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kLinePiece = 1000; // at most 999 characters a read

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Trailing blanks, line ends and a carriage return are not part of a value.
bool isTrailingSpace(char c)
{
    return isBlank(c) || c == '\n' || c == '\r';
}

} // namespace

int readConfigPair(const char* fileName, FILE* file, std::string& key, std::string& value)
{
    key.clear();
    value.clear();
    char line[kLinePiece];
    for (;;) {
        // errno is cleared so that a read error without a reason of its own is not reported with a
        // stale one.
        errno = 0;
        if (!fgets(line, sizeof line, file)) {
            if (!ferror(file))
                return 0;
            if (errno != 0)
                printf("%s: read failed (%s)\n", fileName, strerror(errno));
            else
                printf("%s: read failed (reason unknown)\n", fileName);
            return -1;
        }
        size_t end = strlen(line);
        while (end > 0 && isTrailingSpace(line[end - 1]))
            --end;
        size_t pos = 0;
        while (pos < end && (isBlank(line[pos]) || line[pos] == '\n'))
            ++pos;
        // A line of blanks only, or whose first non-blank character is "#", is skipped; a "#"
        // later in the line is only text.
        if (pos == end || line[pos] == '#')
            continue;
        size_t keyEnd = pos;
        while (keyEnd < end && !isBlank(line[keyEnd]))
            ++keyEnd;
        key.assign(line + pos, keyEnd - pos);
        size_t valueStart = keyEnd;
        while (valueStart < end && isBlank(line[valueStart]))
            ++valueStart;
        size_t valueEnd = valueStart;
        while (valueEnd < end && !isBlank(line[valueEnd]))
            ++valueEnd;
        // Example: "  server.listen_port   8080  extra\r\n" gives key "server.listen_port" and
        // value "8080"; everything after the value's first blank is ignored.
        value.assign(line + valueStart, valueEnd - valueStart);
        return 1;
    }
}

void normalizeInstallPath(std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\')
            c = '/';
        // Example: "C:\inst\\dir\" becomes "C:/inst/dir": each backslash turns into "/", the
        // doubled one is dropped and the trailing one removed below.
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    // The size check keeps a lone "/" (and "//", already collapsed to "/") as it is.
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    path.swap(out);
}
