/*
 * Maps between format numbers 1..15 and their names using one array indexed by number, and every
 * function checks the range before indexing.
 */
#include "app/korvessa2_0/defs/format/FormatNames.h"

#include <iterator>

namespace {

// Indexed by format number; entry 0 is "no format".
const char* const kNames[] = {"",      "string",    "string_en", "binary",        "timestamp", "timestamp_tz",
                              "date",  "time",      "datetime",  "smalldatetime", "clob",      "blob",
                              "float", "dec_float", "interval",  "number"};
static_assert(std::size(kNames) == QVFormat::LastFormat + 1, "one name per format");

bool isFormat(int32_t value)
{
    return value >= 1 && value <= QVFormat::LastFormat;
}

} // namespace

// The linear search starts at entry 1, so the empty name of entry 0 is never matched; for example
// "float" stops at 12, while "Float" gives 0.
QVFormat::Format formatFromName(const std::string& name)
{
    for (int32_t f = 1; f <= QVFormat::LastFormat; ++f)
        if (name == kNames[f])
            return static_cast<QVFormat::Format>(f);
    return QVFormat::None;
}

// The range check keeps 0 and out-of-range values from indexing past the array.
std::string formatName(QVFormat::Format format)
{
    return isFormat(format) ? kNames[format] : "";
}

QVFormat::Format toFormat(int32_t wireValue)
{
    return isFormat(wireValue) ? static_cast<QVFormat::Format>(wireValue) : QVFormat::None;
}

// Uses the same range rule as toFormat.
int32_t fromFormat(QVFormat::Format format)
{
    return isFormat(format) ? format : 0;
}

int32_t compTypeOfFormat(QVFormat::Format format)
{
    switch (format) {
    case QVFormat::Number:
        return 1;
    case QVFormat::DecFloat:
        return 2;
    case QVFormat::Float:
        return 3;
    case QVFormat::StringEn:
        return 4;
    default:
        return 0;
    }
}
