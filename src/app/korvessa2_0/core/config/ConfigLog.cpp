#include "app/korvessa2_0/core/config/ConfigLog.h"

#include <cstdarg>
#include <cstdio>

void configLog(int kind, const char* format, ...)
{
    (void)kind;
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    std::printf("\n");
    va_end(ap);
}
