#pragma once
// What a failed service call tells the user: first what went wrong, in one
// line, and where the user can act on it a second line that says what to do.
// The fault's fields as the runtime received them come after that only on
// request ("-debug").

#include <string>

struct soap;

struct CallFailure {
    std::string what; // "<operation>() failed: <why>", or the line for a peer that is no service of ours
    std::string hint; // what to do about it; empty when there is nothing to say
};

// Reads the failure of the last call from the context. serviceAnswered tells
// whether an earlier call of this session was answered by the service: a
// connection that ends without an answer then says so, instead of saying that
// no service listens there.
CallFailure describeCallFailure(struct soap* soap, const char* operationFailed, bool serviceAnswered);

// The fault record, field by field, then the runtime's own report.
void printFaultFields(struct soap* soap);
