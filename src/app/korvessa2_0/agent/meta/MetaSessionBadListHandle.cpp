/*
 * Defines the constructors of the exception for a list handle that names no result list. Each
 * passes its class name to KorvessaException, and the tagged one builds the message from
 * printf-style arguments.
 */
#include "app/korvessa2_0/agent/meta/MetaSessionBadListHandle.h"

#include <cstdarg>

MetaSessionBadListHandle::MetaSessionBadListHandle() : KorvessaException("MetaSessionBadListHandle", "")
{ }

MetaSessionBadListHandle::MetaSessionBadListHandle(const char* message)
    : KorvessaException("MetaSessionBadListHandle", message)
{ }

MetaSessionBadListHandle::MetaSessionBadListHandle(const MetaSessionBadListHandle& other) = default;

MetaSessionBadListHandle::MetaSessionBadListHandle(FormattedTag, const char* format, ...)
    : KorvessaException("MetaSessionBadListHandle", "")
{
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}
