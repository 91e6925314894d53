#pragma once

#include "app/korvessa2_0/core/exception/KorvessaException.h"

// A list handle names no result list of the metadata session.
class MetaSessionBadListHandle : public KorvessaException {
public:
    MetaSessionBadListHandle();
    explicit MetaSessionBadListHandle(const char* message);
    MetaSessionBadListHandle(const MetaSessionBadListHandle& other);
    // Formats the message printf-style (pass KorvessaException::formatted); at most 199 characters are kept.
    MetaSessionBadListHandle(FormattedTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
};
