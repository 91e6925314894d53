// The datatype-number table: every listed name, and exact matching.
#include <gtest/gtest.h>

#include "app/korvessa2_0/defs/format/DatatypeNumber.h"

namespace {

TEST(DatatypeNumber, EveryListedName)
{
    // Each name is paired with the number getDatatypeNumber must return for it.
    struct Case {
        const char* name;
        int32_t number;
    } cases[] = {
        {"BINARY DOUBLE", 8},  {"BINARY_FLOAT", 8},
        {"BLOB", 2004},        {"CHAR", 12},
        {"CLOB", 2005},        {"DATE", 93},
        {"DATETIME", 93},      {"DECIMAL", 2},
        {"FLOAT", 2},          {"FLOAT32", 3006},
        {"FLOAT64", 3006},     {"INTEGER16", 2},
        {"INTEGER32", 2},      {"INTEGER64", 2},
        {"INTERVAL", 3005},    {"INTERVAL_DS", 3005},
        {"INTERVAL_YM", 3005}, {"LONG", 2005},
        {"LONG*RAW", 2004},    {"NUMBER", 2},
        {"RAW", -2},           {"REAL", 2},
        {"ROWID", -2},         {"SYS.XMLTYPE", 2005},
        {"TIMESTAMP", 93},     {"TIMESTAMP*WITH*TIME*ZONE", 3004},
        {"UDT", -2},           {"UROWID", -2},
        {"VARCHAR", 12},       {"VARCHAR2", 3001},
    };
    // The size check makes any change to the list of thirty names show up here.
    EXPECT_EQ(std::size(cases), 30u);
    for (const Case& c : cases)
        EXPECT_EQ(getDatatypeNumber(c.name), c.number) << c.name;
}

TEST(DatatypeNumber, OnlyExactNamesMatch)
{
    // Any name that is not an exact match falls back to 3000. That covers other letter case, a
    // space or underscore where the table has a star or space, padding, the empty text, and a
    // plain INTEGER.
    for (const char* name :
         {"varchar2", "LONG RAW", "BINARY_DOUBLE", "", "TIMESTAMP WITH TIME ZONE", "VARCHAR2 ", " NUMBER", "INTEGER"})
        EXPECT_EQ(getDatatypeNumber(name), 3000) << '"' << name << '"';
}

} // namespace
