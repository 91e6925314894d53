/*
 * Builds the exception thrown on housekeeper misuse; every constructor tags the base with this
 * class name, one adopts another KorvessaException's message, and one formats the message
 * printf-style.
 */
#include "app/korvessa2_0/core/housekeeper/HouseKeeperException.h"

#include <cstdarg>
#include <cstdio>

HouseKeeperException::HouseKeeperException() : KorvessaException("HouseKeeperException", "")
{ }

HouseKeeperException::HouseKeeperException(const char* message) : KorvessaException("HouseKeeperException", message)
{ }

HouseKeeperException::HouseKeeperException(const KorvessaException& other)
    : KorvessaException("HouseKeeperException", other.getMessage())
{ }

HouseKeeperException::HouseKeeperException(FormattedTag, const char* format, ...)
    : KorvessaException("HouseKeeperException", "")
{
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}
