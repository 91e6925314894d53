/*
 * Checks how describeCurrentException classifies the exception being handled. Each case throws one
 * value, catches it with catch (...), and compares the kind, name, message, kindName and describe
 * text. The call must happen inside the catch block while an exception is current. A second test
 * shows that naming an exception inside a handler and rethrowing it keeps its derived type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWxmsg.h"

namespace {

using Kind = CaughtException::Kind;

// Passes its own name to the base. That name is what kindName shows after "KorvessaException::".
class TimeoutException : public KorvessaException {
public:
    explicit TimeoutException(const char* message) : KorvessaException("TimeoutException", message) { }
};

// An exception that is none of the kinds the server knows.
struct Stranger { };

struct Case {
    const char* label;
    std::function<void()> raise;
    Kind kind;
    std::string name;
    std::string message;
    std::string kindName;
    std::string described;
};

// If raise returns without throwing, a failure is recorded and a default CaughtException is
// returned.
CaughtException caughtFrom(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (...) {
        return describeCurrentException();
    }
    ADD_FAILURE() << "nothing was thrown";
    return CaughtException();
}

TEST(CaughtException, NamesEveryKindOfException)
{
    // Only server exceptions carry a name. describe appends the message in parentheses when there
    // is one, so the unknown and cancellation cases describe as their kindName alone.
    const Case cases[] = {
        {"server exception", [] { throw KorvessaException("KorvessaException", "repository down"); }, Kind::Korvessa,
         "KorvessaException", "repository down", "KorvessaException::KorvessaException",
         "KorvessaException::KorvessaException (repository down)"},
        {"derived server exception caught through its base", [] { throw TimeoutException("no answer"); },
         Kind::Korvessa, "TimeoutException", "no answer", "KorvessaException::TimeoutException",
         "KorvessaException::TimeoutException (no answer)"},
        {"toolkit message", [] { throw RWxmsg("lock failed"); }, Kind::Platform, "", "lock failed", "RWxmsg",
         "RWxmsg (lock failed)"},
        {"standard exception", [] { throw std::runtime_error("bad block"); }, Kind::Standard, "", "bad block",
         "std::exception", "std::exception (bad block)"},
        {"out of memory", [] { throw std::bad_alloc(); }, Kind::Standard, "", std::bad_alloc().what(), "std::exception",
         std::string("std::exception (") + std::bad_alloc().what() + ")"},
        {"anything else", [] { throw Stranger(); }, Kind::Unknown, "", "", "'...' exception", "'...' exception"},
        {"a plain int", [] { throw 42; }, Kind::Unknown, "", "", "'...' exception", "'...' exception"},
        {"cancellation", [] { throw RWCancellation(); }, Kind::Cancellation, "", "", "RWCancellation",
         "RWCancellation"},
    };
    for (const Case& c : cases) {
        // Tags every failure in this iteration with the case label.
        SCOPED_TRACE(c.label);
        const CaughtException caught = caughtFrom(c.raise);
        EXPECT_EQ(caught.kind, c.kind);
        EXPECT_EQ(caught.name, c.name);
        EXPECT_EQ(caught.message, c.message);
        EXPECT_EQ(caught.kindName(), c.kindName);
        EXPECT_EQ(caught.describe(), c.described);
    }
}

TEST(CaughtException, HandlerStillOwnsTheExceptionAfterwards)
{
    // A handler that names the exception and then passes it on rethrows the
    // same object, not a copy sliced to a base.
    try {
        try {
            throw TimeoutException("late");
        } catch (...) {
            EXPECT_EQ(describeCurrentException().kind, Kind::Korvessa);
            // A bare throw rethrows the current exception object itself.
            throw;
        }
    } catch (const TimeoutException& again) {
        EXPECT_STREQ(again.getMessage(), "late");
        return;
    } catch (...) { }
    ADD_FAILURE() << "the rethrown exception lost its type";
}

} // namespace
