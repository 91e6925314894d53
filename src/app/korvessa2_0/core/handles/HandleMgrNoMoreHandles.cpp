/*
 * Builds the exception raised when a handle table has no free slot; every constructor tags the
 * base with the class name, and the formatted one builds the message from printf-style arguments.
 */
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"

#include <cstdarg>

HandleMgrNoMoreHandles::HandleMgrNoMoreHandles() : KorvessaException("HandleMgrNoMoreHandles", "")
{ }

HandleMgrNoMoreHandles::HandleMgrNoMoreHandles(const char* message)
    : KorvessaException("HandleMgrNoMoreHandles", message)
{ }

HandleMgrNoMoreHandles::HandleMgrNoMoreHandles(const HandleMgrNoMoreHandles& other) = default;

HandleMgrNoMoreHandles::HandleMgrNoMoreHandles(FormattedTag, const char* format, ...)
    : KorvessaException("HandleMgrNoMoreHandles", "")
{
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}
