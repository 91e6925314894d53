/*
 * Hands the caller's arguments to the program-wide logger's vlog with message code 0.
 */
#include "app/korvessa2_0/core/config/ConfigLog.h"

#include <cstdarg>

#include "app/korvessa2_0/core/log/Logger.h"

void configLog(Logger::Kind kind, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    Logger::vlog(logger, kind, 0, format, ap);
    va_end(ap);
}
