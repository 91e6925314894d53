/*
 * Formats one error parameter at a time from a va_list, then splices the texts into the code's
 * message format. formatErrorParam rewrites the parameter's format for glibc and reads any width
 * and precision ints. It then reads the value in its promoted type and prints it through printed.
 * substituteErrorParams later walks the message format and puts each text in place of its
 * conversion. Both see the same conversions in the same order, so the Nth text lands at the Nth
 * conversion.
 */
#include "app/korvessa2_0/service/errors/ErrorParamText.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/korvessa2_0/service/errors/SoapErrorExceptions.h"

namespace {

// Rewrites one parameter format for glibc: the "I64", "I32" and "I" size
// prefixes become their glibc equivalents; the rest stays as it is.
std::string glibcFormat(const char* format)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            // Together with the loop's ++p, this steps past all three characters of "I64".
            p += 2;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 2;
        } else if (p[0] == 'I' && (p[1] == 'd' || p[1] == 'i')) {
            out += 't';
        } else if (p[0] == 'I' && (p[1] == 'X' || p[1] == 'x' || p[1] == 'u')) {
            out += 'z';
        } else {
            out += *p;
        }
    }
    return out;
}

// Bit 1 of flags means the format has a "*" width, and bit 2 a "*" precision. The ints go ahead of
// the value in the order "%*.*" consumes them. snprintf cuts output longer than
// kErrorParamTextLimit characters.
template <typename T> std::string printed(const std::string& format, int width, int precision, int flags, T value)
{
    char buffer[kErrorParamTextLimit + 1];
    if ((flags & 3) == 3)
        snprintf(buffer, sizeof buffer, format.c_str(), width, precision, value);
    else if (flags & 1)
        snprintf(buffer, sizeof buffer, format.c_str(), width, value);
    else if (flags & 2)
        snprintf(buffer, sizeof buffer, format.c_str(), precision, value);
    else
        snprintf(buffer, sizeof buffer, format.c_str(), value);
    return buffer;
}

} // namespace

std::string formatErrorParam(const ErrorParamKind& kind, va_list* args)
{
    // Width is read before precision, and both before the value, in the order the caller of add
    // passes them.
    int width = (kind.flags & 1) ? va_arg(*args, int) : 0;
    int precision = (kind.flags & 2) ? va_arg(*args, int) : 0;
    std::string format = glibcFormat(kind.format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (kind.type) {
    case kParamInt64:
        // The cast matches the "ll" that glibcFormat put in place of "I64".
        return printed(format, width, precision, kind.flags, static_cast<long long>(va_arg(*args, int64_t)));
    case kParamUInt64:
        return printed(format, width, precision, kind.flags, static_cast<unsigned long long>(va_arg(*args, uint64_t)));
    case kParamInt32:
        return printed(format, width, precision, kind.flags, va_arg(*args, int32_t));
    case kParamUInt32:
        return printed(format, width, precision, kind.flags, va_arg(*args, uint32_t));
    case kParamInt16:
        // Variadic calls promote 16- and 8-bit values to int, so they are read as int and narrowed
        // back. For example, -1 passed as int16_t comes back as -1, and 65535 passed as uint16_t
        // stays 65535.
        return printed(format, width, precision, kind.flags,
                       static_cast<int>(static_cast<int16_t>(va_arg(*args, int))));
    case kParamUInt16:
        return printed(format, width, precision, kind.flags,
                       static_cast<unsigned>(static_cast<uint16_t>(va_arg(*args, int))));
    case kParamInt8:
        return printed(format, width, precision, kind.flags, static_cast<int>(static_cast<int8_t>(va_arg(*args, int))));
    case kParamUInt8:
        return printed(format, width, precision, kind.flags,
                       static_cast<unsigned>(static_cast<uint8_t>(va_arg(*args, int))));
    case kParamString: {
        const char* text = va_arg(*args, const char*);
        // A null string prints as "(null)" and never reaches snprintf.
        return printed(format, width, precision, kind.flags, text ? text : "(null)");
    }
    case kParamPointer: {
        // 16 hexadecimal digits without "0x", whatever the format's own "%p" says.
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(va_arg(*args, void*)));
        return buffer;
    }
    case kParamDouble:
        return printed(format, width, precision, kind.flags, va_arg(*args, double));
    case kParamLongDouble:
        // Passed and formatted as a double.
        return printed(format, width, precision, kind.flags, va_arg(*args, double));
    case kParamIntPtr:
        return printed(format, width, precision, kind.flags, va_arg(*args, ptrdiff_t));
    case kParamUIntPtr:
        return printed(format, width, precision, kind.flags, va_arg(*args, size_t));
    default:
        throw SoapErrorParamType::make("Unrecognized parameter of type %d", kind.type);
    }
#pragma GCC diagnostic pop
}

std::string substituteErrorParams(const char* messageFormat, const std::vector<std::string>& params)
{
    std::string out;
    std::size_t next = 0;
    for (const char* p = messageFormat; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Skip flags, width, precision and size up to the conversion letter.
        const char* q = p + 1;
        // The I, the digits and the size letters are all in the set, so "%I64u" is skipped up to
        // its "u". The whole conversion is then replaced by one text.
        while (*q && strchr("-+ #0123456789.*hlLqjztI", *q))
            ++q;
        // A format that ends inside a conversion stops here, and that trailing part is dropped.
        if (!*q)
            break;
        // A conversion with no text left is removed with nothing in its place. For example, "Code
        // %d in %s" with the single text "7" gives "Code 7 in ".
        if (next < params.size())
            out += params[next++];
        p = q;
    }
    return out;
}
