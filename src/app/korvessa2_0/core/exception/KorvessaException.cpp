/*
 * Stores the name and message of the server's exceptions in two fixed char arrays, writing every
 * text through snprintf so that a null text becomes empty and a long one is cut and still
 * terminated.
 */
#include "app/korvessa2_0/core/exception/KorvessaException.h"

#include <cstdio>

KorvessaException::KorvessaException()
{
    setName("KorvessaException");
    setMessage("No message");
}

KorvessaException::KorvessaException(const char* name, const char* message)
{
    setName(name);
    setMessage(message);
}

KorvessaException::KorvessaException(FormattedTag, const char* format, ...)
{
    setName("KorvessaException");
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

KorvessaException::KorvessaException(const KorvessaException& other)
{
    setName(other.name_);
    setMessage(other.message_);
}

KorvessaException& KorvessaException::operator=(const KorvessaException& other)
{
    // Self-assignment is skipped, because snprintf would otherwise read and write the same buffer.
    if (this != &other) {
        setName(other.name_);
        setMessage(other.message_);
    }
    return *this;
}

KorvessaException::~KorvessaException() = default;

void KorvessaException::setName(const char* name)
{
    // A 60-character name keeps its first 49 characters plus the terminator.
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

void KorvessaException::setMessage(const char* message)
{
    std::snprintf(message_, sizeof message_, "%s", message ? message : "");
}

void KorvessaException::formatMessage(const char* format, va_list args)
{
    // A null format or a failed vsnprintf leaves an empty message, not whatever the failed call
    // left in the buffer.
    if (!format || std::vsnprintf(message_, sizeof message_, format, args) < 0)
        message_[0] = '\0';
}
