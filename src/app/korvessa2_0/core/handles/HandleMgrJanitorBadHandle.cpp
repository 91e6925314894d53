/*
 * Builds the exception raised when a handle names no object; each constructor passes the class
 * name to KorvessaException, and the formatted constructor fills the message from a printf format
 * and its arguments.
 */
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"

#include <cstdarg>

HandleMgrJanitorBadHandle::HandleMgrJanitorBadHandle() : KorvessaException("HandleMgrJanitorBadHandle", "")
{ }

HandleMgrJanitorBadHandle::HandleMgrJanitorBadHandle(const char* message)
    : KorvessaException("HandleMgrJanitorBadHandle", message)
{ }

HandleMgrJanitorBadHandle::HandleMgrJanitorBadHandle(const HandleMgrJanitorBadHandle& other) = default;

HandleMgrJanitorBadHandle::HandleMgrJanitorBadHandle(FormattedTag, const char* format, ...)
    : KorvessaException("HandleMgrJanitorBadHandle", "")
{
    va_list args;
    va_start(args, format);
    // The base does the formatting and the truncation, so the arguments are handed on as a va_list
    // between va_start and va_end.
    formatMessage(format, args);
    va_end(args);
}
