#pragma once
// The process-wide table from datatype name, as the databases report it, to
// the datatype number the comparison engine classifies columns by. The table
// is built before main runs and only read afterwards, from any thread,
// without a lock.
#include <cstdint>
#include <string>

// The number that marks a datatype the table does not know.
constexpr int32_t kUnknownDatatypeNumber = 3000;

// The number of the name, compared exactly (case, blanks and asterisks), or
// kUnknownDatatypeNumber.
int32_t getDatatypeNumber(const std::string& name);
