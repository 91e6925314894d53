#pragma once

#include "app/korvessa2_0/core/exception/KorvessaException.h"

// A handle table has no free slot.
class HandleMgrNoMoreHandles : public KorvessaException {
public:
    HandleMgrNoMoreHandles();
    explicit HandleMgrNoMoreHandles(const char* message);
    HandleMgrNoMoreHandles(const HandleMgrNoMoreHandles& other);
    // Formats the message printf-style (pass KorvessaException::formatted); at most 199 characters are kept.
    HandleMgrNoMoreHandles(FormattedTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
};
