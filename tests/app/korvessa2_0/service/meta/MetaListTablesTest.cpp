// The two tables of the metadata lists: lookup settings read from
// "enscribe-params" entries and the name-type ids of listing elements.
#include <gtest/gtest.h>

#include <string>

#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/service/meta/MetaListTables.h"

namespace {

// The option text a QVExpandDDLSettings produces when no parameter changes it. Every word,
// including the last, ends in a space, so a replacement that includes its trailing space keeps the
// spacing intact.
const std::string kDefaults = "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS "
                              "NOFIXLONGNAMES MAXCOLNAMELEN 120 USEDASH ";

// The default option text with one word replaced (or removed when to is empty).
std::string defaultsWith(const std::string& from, const std::string& to)
{
    std::string text = kDefaults;
    // std::string::replace throws std::out_of_range when find returns npos, so each from passed in
    // must occur in kDefaults. Only the first occurrence is replaced.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Values are matched exactly as written: 1104 "true" switches to INCLUDEREDEFS but "TRUE" does
// not. An unknown value ("Brackets") or name (1101, 1112, 0) leaves the defaults, and 1109 "many"
// yields length 0. 1111 inserts "ZEROFILL 3" before USEDASH.
TEST(EnscribeParams, EachNameSetsItsSetting)
{
    struct Case {
        int name;
        const char* value;
        std::string options;
    } cases[] = {
        {1104, "true", defaultsWith("OMITREDEFS ", "INCLUDEREDEFS ")},
        {1104, "TRUE", kDefaults},
        {1105, "alpha-index", defaultsWith("RESOLVEDUPINDEX ", "RESOLVEDUPALPHAINDEX ")},
        {1105, "index", kDefaults},
        {1105, "Index", kDefaults},
        {1106, "false", defaultsWith("RESOLVEDUPGROUP ", "")},
        {1107, "no", defaultsWith("EXPANDGROUPARRAYS ", "NOEXPANDGROUPARRAYS ")},
        {1108, "true", defaultsWith("NOFIXLONGNAMES ", "FIXLONGNAMES ")},
        {1109, "30", defaultsWith("MAXCOLNAMELEN 120 ", "MAXCOLNAMELEN 30 ")},
        {1109, "many", defaultsWith("MAXCOLNAMELEN 120 ", "MAXCOLNAMELEN 0 ")},
        {1110, "none", defaultsWith("USEDASH ", "NOEXPANSION ")},
        {1110, "double-underscore", defaultsWith("USEDASH ", "USETWOUNDERSCORES ")},
        {1110, "Brackets", kDefaults},
        {1111, "3", defaultsWith("USEDASH ", "ZEROFILL 3 USEDASH ")},
        {1101, "true", kDefaults},
        {1112, "true", kDefaults},
        {0, "true", kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name) + " " + c.value);
        // A fresh settings object for each case keeps one case's change from leaking into the next
        // case's expected text.
        QVExpandDDLSettings settings;
        applyEnscribeParam(settings, c.name, c.value);
        EXPECT_EQ(settings.getExpandDDLOptions(), c.options);
    }
}

// 1102 and 1103 store their text unchanged as dictionary and record, and leave the option text at
// its defaults.
TEST(EnscribeParams, DictionaryAndRecordTakeTheText)
{
    QVExpandDDLSettings settings;
    applyEnscribeParam(settings, 1102, "$DATA.DICT");
    applyEnscribeParam(settings, 1103, "ORDERS");
    EXPECT_EQ(settings.getDictionary(), "$DATA.DICT");
    EXPECT_EQ(settings.getRecord(), "ORDERS");
    EXPECT_EQ(settings.getExpandDDLOptions(), kDefaults);
}

TEST(MetaElementName, EveryKindHasItsId)
{
    // Most kinds map to 100 plus the kind, but 4 gives 113, 5 gives 107, 6 gives 106 and 7 to 11
    // give 108 to 112. Kinds outside 1 to 11 give 0.
    const int expected[][2] = {{1, 101}, {2, 102}, {3, 103},  {4, 113},  {5, 107}, {6, 106}, {7, 108},
                               {8, 109}, {9, 110}, {10, 111}, {11, 112}, {0, 0},   {12, 0},  {-1, 0}};
    for (const auto& pair : expected)
        EXPECT_EQ(metaElementName(pair[0]), pair[1]) << "kind " << pair[0];
}

} // namespace
