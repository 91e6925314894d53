#pragma once

#include <string>

// What a handler learns about the exception it caught: one translation of
// the server's four kinds (its own exceptions, the toolkit's RWxmsg, the
// standard ones, anything else) and the kit's cancellation, so that every
// place that logs, reports or answers a failure names it the same way.
struct CaughtException {
    enum class Kind { Cancellation, Korvessa, Platform, Standard, Unknown };

    Kind kind = Kind::Unknown;
    // The class name a KorvessaException carries; empty for the other kinds.
    std::string name;
    // getMessage(), why() or what(); empty for a cancellation or an unknown one.
    std::string message;

    // "KorvessaException::<name>", "RWxmsg", "std::exception",
    // "'...' exception" or "RWCancellation".
    std::string kindName() const;
    // kindName() followed by " (<message>)" where the kind has a message:
    // "KorvessaException::Timeout (no answer)", "'...' exception".
    std::string describe() const;
};

// Names the exception being handled. Call it only inside a catch handler;
// it rethrows and catches the exception, which stays the handler's.
CaughtException describeCurrentException();
