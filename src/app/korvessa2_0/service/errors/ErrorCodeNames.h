#pragma once
// Names and descriptors of the service's error codes, over the code table.

#include "app/korvessa2_0/soap/ErrorCodeTable.h"

// "qv:" and the code's name, or null for a code without one (outside 1-232,
// and 140 to 142).
const char* errorCodeName(int code);

// The code's table entry (message format and parameter kinds), or null exactly
// where errorCodeName is null.
const ErrorCodeEntry* errorCodeParams(int code);
