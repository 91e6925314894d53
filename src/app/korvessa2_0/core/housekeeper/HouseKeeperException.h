#pragma once

#include "app/korvessa2_0/core/exception/KorvessaException.h"

// A misuse of the housekeeper, such as starting it twice.
class HouseKeeperException : public KorvessaException {
public:
    HouseKeeperException();
    explicit HouseKeeperException(const char* message);
    // Takes the other exception's message.
    HouseKeeperException(const KorvessaException& other);
    // Formats the message printf-style (pass KorvessaException::formatted); at most 199 characters are kept.
    HouseKeeperException(FormattedTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
};
