// Compare types to text and back.
#include <gtest/gtest.h>

#include "app/korvessa2_0/engine/CompareType.h"

TEST(CompareTypeTest, NamesAndNumbers)
{
    const struct {
        int32_t type;
        const char* name;
    } table[] = {{0, "byte"}, {1, "decimal"}, {2, "float"}, {3, "binary-float"}, {4, "string-empty-null"}};
    // Each row is checked both ways, from number to name and from name to number.
    for (const auto& row : table) {
        EXPECT_EQ(row.name, compareTypeName(row.type));
        EXPECT_EQ(row.type, compareTypeFromName(row.name));
    }
    // Lookup by name is exact: a differently cased or empty name falls back to byte, as does a
    // number outside 0 to 4.
    EXPECT_EQ(CompareByte, compareTypeFromName("Decimal")) << "names are case-sensitive";
    EXPECT_EQ(CompareByte, compareTypeFromName(""));
    EXPECT_EQ("byte", compareTypeName(5));
    EXPECT_EQ("byte", compareTypeName(-1));
}
