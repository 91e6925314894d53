/*
 * Turns the exception being handled into a CaughtException by rethrowing it into a chain of catch
 * clauses, then renders that record as a kind name or a one-line description.
 */
#include "app/korvessa2_0/core/exception/CaughtException.h"

#include <exception>

#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWxmsg.h"

std::string CaughtException::kindName() const
{
    // Unknown, and any value outside the enum, falls out of the switch to the generic text.
    switch (kind) {
    case Kind::Cancellation:
        return "RWCancellation";
    case Kind::Korvessa:
        return "KorvessaException::" + name;
    case Kind::Platform:
        return "RWxmsg";
    case Kind::Standard:
        return "std::exception";
    case Kind::Unknown:
        break;
    }
    return "'...' exception";
}

std::string CaughtException::describe() const
{
    // These two kinds carry no message, so no parentheses are added.
    if (kind == Kind::Cancellation || kind == Kind::Unknown)
        return kindName();
    return kindName() + " (" + message + ")";
}

CaughtException describeCurrentException()
{
    CaughtException caught;
    try {
        // Rethrows the active exception; the first clause that matches decides the kind.
        throw;
    } catch (const RWCancellation&) {
        caught.kind = CaughtException::Kind::Cancellation;
    } catch (const KorvessaException& e) {
        caught.kind = CaughtException::Kind::Korvessa;
        caught.name = e.getName();
        caught.message = e.getMessage();
    } catch (const RWxmsg& e) {
        caught.kind = CaughtException::Kind::Platform;
        // why() may be null, and building a std::string from null is undefined, so null becomes an
        // empty message.
        caught.message = e.why() ? e.why() : "";
    } catch (const std::exception& e) {
        caught.kind = CaughtException::Kind::Standard;
        caught.message = e.what() ? e.what() : "";
    } catch (...) {
        caught.kind = CaughtException::Kind::Unknown;
    }
    return caught;
}
