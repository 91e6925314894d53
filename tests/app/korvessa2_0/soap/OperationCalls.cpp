/*
 * Records the name of the most recent operation in one file-scope string that all three functions
 * share; each record replaces the previous name.
 */
#include "OperationCalls.h"

namespace {
std::string lastCall;
}

int recordOperationCall(struct soap*, const char* operation)
{
    lastCall = operation;
    return 0;
}

const std::string& lastOperationCall()
{
    return lastCall;
}

void clearOperationCalls()
{
    lastCall.clear();
}
