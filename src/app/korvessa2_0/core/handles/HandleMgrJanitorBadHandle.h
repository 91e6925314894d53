#pragma once

#include "app/korvessa2_0/core/exception/KorvessaException.h"

// A handle names no object.
class HandleMgrJanitorBadHandle : public KorvessaException {
public:
    HandleMgrJanitorBadHandle();
    explicit HandleMgrJanitorBadHandle(const char* message);
    HandleMgrJanitorBadHandle(const HandleMgrJanitorBadHandle& other);
    // Formats the message printf-style (pass KorvessaException::formatted); at most 199 characters are kept.
    HandleMgrJanitorBadHandle(FormattedTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
};
