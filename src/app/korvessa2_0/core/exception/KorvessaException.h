#pragma once

#include <cstdarg>

// Base of the server's own exceptions: the name of the exception class and a
// message, both in fixed fields (at most 49 and 199 characters; longer texts
// are cut).
class KorvessaException {
public:
    // Selects the printf-style constructor.
    struct FormattedTag { };
    static constexpr FormattedTag formatted{};

    KorvessaException();
    KorvessaException(const char* name, const char* message);
    KorvessaException(FormattedTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    KorvessaException(const KorvessaException& other);
    KorvessaException& operator=(const KorvessaException& other);
    virtual ~KorvessaException();

    const char* getName() const { return name_; }
    const char* getMessage() const { return message_; }

protected:
    void setName(const char* name);
    void setMessage(const char* message);
    void formatMessage(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    char message_[200];
    char name_[50];
};
