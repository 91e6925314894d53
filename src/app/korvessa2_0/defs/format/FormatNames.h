#pragma once
// Comparison formats by name and by wire value. The names are the ones the
// agents use in their type information and the server writes into agent
// requests; every lookup is exact and case-sensitive.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/format/QVFormat.h"

// The format of a name, 0 for any text that is not one of the 15 names.
QVFormat::Format formatFromName(const std::string& name);
// The name of a format, empty for 0 and any number outside 1..15.
std::string formatName(QVFormat::Format format);
// Wire value to format and back: 1..15 unchanged, anything else 0.
QVFormat::Format toFormat(int32_t wireValue);
int32_t fromFormat(QVFormat::Format format);
// The comparison-type code agent requests carry for a column of the format:
// number 1, dec_float 2, float 3, string_en 4, every other format 0.
int32_t compTypeOfFormat(QVFormat::Format format);
