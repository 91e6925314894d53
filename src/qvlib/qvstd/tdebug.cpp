// Debug trace state, trace file writers and the internal assertion handler.
#include "qvlib/qvstd/tdebug.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

TDEBUG_State g_tdebugState = {0, 0, 0, 0, 0, 0, 0, 0, 1, 100000, 100, 500000, 0, {{0}}, 0};
TDEBUG_File g_tdebugFile = {0, 0, nullptr, 0, {{0}}};

size_t TDEBUG_strLength(const char *text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

char *TDEBUG_lower(char *text)
{
    if (text != nullptr)
        for (char *p = text; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char *TDEBUG_upper(char *text)
{
    if (text != nullptr)
        for (char *p = text; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

struct tm *qvLocalTime(int64_t t, struct tm *out)
{
    time_t tt = static_cast<time_t>(t);
    return localtime_r(&tt, out);
}

struct tm *qvGmTime(int64_t t, struct tm *out)
{
    time_t tt = static_cast<time_t>(t);
    return gmtime_r(&tt, out);
}

int64_t qvMkTime(struct tm *fields)
{
    return static_cast<int64_t>(std::mktime(fields));
}

void TDEBUG_assert(const char *expression, const char *file, long line)
{
    if (g_tdebugState.assertInProgress) {
        std::fputs("Recursive assert in progress... Help!\n", stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    g_tdebugState.assertInProgress = 1;

    char folded[101];
    folded[0] = '\0';
    if (file != nullptr) {
        std::strncpy(folded, file, 100);
        folded[100] = '\0';
        TDEBUG_lower(folded);
    }
    char text[512];
    std::snprintf(text, sizeof(text), "Assertion <%s> failed at line %ld in %s",
                  expression != nullptr ? expression : "", line, folded);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}
