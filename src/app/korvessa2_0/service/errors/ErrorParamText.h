#pragma once
// Turns the arguments of one error into its parameter texts and message.
// The code table writes its formats with the size prefixes of another C
// library ("%I64u", "%I32d", "%Id", "%IX", and "%p" as 16 bare hex digits);
// the same texts come out here through glibc.

#include <cstdarg>
#include <string>
#include <vector>

#include "app/korvessa2_0/soap/ErrorCodeTable.h"

constexpr std::size_t kErrorParamTextLimit = 999;

// Takes the width, precision and value of one parameter from args and formats
// them (at most kErrorParamTextLimit characters). Throws SoapErrorParamType for
// a kind outside 1 to 14.
std::string formatErrorParam(const ErrorParamKind& kind, va_list* args);

// The message format with each conversion replaced by the matching parameter
// text (in order) and "%%" by "%": the same text the format gives when applied
// to the whole argument list, since each parameter was formatted with its own
// conversion.
std::string substituteErrorParams(const char* messageFormat, const std::vector<std::string>& params);
