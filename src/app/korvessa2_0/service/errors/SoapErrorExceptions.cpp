/*
 * Builds the two error-list exceptions, each carrying its class name and a message. The make
 * functions format that message printf-style before constructing the exception.
 */
#include "app/korvessa2_0/service/errors/SoapErrorExceptions.h"

#include <cstdio>

namespace {

template <typename E> E makeFormatted(const char* format, va_list args)
{
    // vsnprintf cuts formatted messages longer than 199 characters.
    char message[200];
    vsnprintf(message, sizeof message, format, args);
    return E(message);
}

} // namespace

SoapErrorNoSerializer::SoapErrorNoSerializer() : KorvessaException("SoapErrorNoSerializer", "")
{ }
SoapErrorNoSerializer::SoapErrorNoSerializer(const char* message) : KorvessaException("SoapErrorNoSerializer", message)
{ }
SoapErrorNoSerializer SoapErrorNoSerializer::make(const char* format, ...)
{
    va_list args;
    // args stays open until makeFormatted has read it, and va_end follows on the same path.
    va_start(args, format);
    SoapErrorNoSerializer e = makeFormatted<SoapErrorNoSerializer>(format, args);
    va_end(args);
    return e;
}

SoapErrorParamType::SoapErrorParamType() : KorvessaException("SoapErrorParamType", "")
{ }
SoapErrorParamType::SoapErrorParamType(const char* message) : KorvessaException("SoapErrorParamType", message)
{ }
SoapErrorParamType SoapErrorParamType::make(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SoapErrorParamType e = makeFormatted<SoapErrorParamType>(format, args);
    va_end(args);
    return e;
}
