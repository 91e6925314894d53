/*
 * Defines the constructors of the exception for a connection handle that names no agent. Each
 * passes its class name to KorvessaException, and the tagged one builds the message from
 * printf-style arguments.
 */
#include "app/korvessa2_0/agent/meta/MetaSessionBadConnHandle.h"

#include <cstdarg>

MetaSessionBadConnHandle::MetaSessionBadConnHandle() : KorvessaException("MetaSessionBadConnHandle", "")
{ }

MetaSessionBadConnHandle::MetaSessionBadConnHandle(const char* message)
    : KorvessaException("MetaSessionBadConnHandle", message)
{ }

MetaSessionBadConnHandle::MetaSessionBadConnHandle(const MetaSessionBadConnHandle& other) = default;

MetaSessionBadConnHandle::MetaSessionBadConnHandle(FormattedTag, const char* format, ...)
    : KorvessaException("MetaSessionBadConnHandle", "")
{
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}
