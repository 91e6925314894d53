/*
 * Converts compare types to and from text with one name table indexed by the enum value; the
 * static check ties those values to the comparison's slot types.
 */
#include "app/korvessa2_0/engine/CompareType.h"

#include "app/korvessa/colcmp.h"

static_assert(int(CompareByte) == int(COLCMP_TYPE_BYTE) && int(CompareDecimal) == int(COLCMP_TYPE_DECIMAL) &&
                  int(CompareFloat) == int(COLCMP_TYPE_FLOAT) &&
                  int(CompareBinaryFloat) == int(COLCMP_TYPE_BINARY_FLOAT) &&
                  int(CompareStringEmptyNull) == int(COLCMP_TYPE_STRING_EMPTY_NULL),
              "compare types are the column-value comparison's slot types");

namespace {
// The order must follow the enum numbers 0 to 4, because both functions index this table by
// number.
const char* const kNames[] = {"byte", "decimal", "float", "binary-float", "string-empty-null"};
constexpr int32_t kCount = sizeof(kNames) / sizeof(kNames[0]);
} // namespace

std::string compareTypeName(int32_t type)
{
    // For example, 7 or -1 gives "byte".
    return type >= 0 && type < kCount ? kNames[type] : kNames[CompareByte];
}

CompareType compareTypeFromName(const std::string& name)
{
    for (int32_t i = 0; i < kCount; ++i)
        if (name == kNames[i])
            return static_cast<CompareType>(i);
    return CompareByte;
}
