#pragma once

#include "app/korvessa2_0/core/exception/KorvessaException.h"

// A connection handle names no agent of the metadata session.
class MetaSessionBadConnHandle : public KorvessaException {
public:
    MetaSessionBadConnHandle();
    explicit MetaSessionBadConnHandle(const char* message);
    MetaSessionBadConnHandle(const MetaSessionBadConnHandle& other);
    // Formats the message printf-style (pass KorvessaException::formatted); at most 199 characters are kept.
    MetaSessionBadConnHandle(FormattedTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
};
