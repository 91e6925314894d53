// DDL expansion settings: how NonStop settings are read and the option text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"

namespace {

using P = QVComparePair;

// Builds a settings map from pairs of attribute number and text; a repeated attribute keeps its
// first text, as insert does.
P::QVEnscribeInfo settings(std::initializer_list<std::pair<int, const char*>> entries)
{
    P::QVEnscribeInfo info;
    for (const auto& [attribute, text] : entries)
        info.insert(static_cast<P::QVEnscribeInfoAttribute>(attribute), text);
    return info;
}

// The option text read from an empty settings map. Each option ends with one space, and
// FIXLONGNAMES is on.
const char* const kDefaults = "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS FIXLONGNAMES "
                              "MAXCOLNAMELEN 120 USEDASH ";

TEST(QVExpandDDLSettingsTest, DefaultsWithAndWithoutSettings)
{
    // The two constructors differ in one option only: reading an empty map turns long-name fixing
    // on, while the default constructor leaves it off.
    EXPECT_EQ(QVExpandDDLSettings(settings({})).getExpandDDLOptions(), kDefaults);
    EXPECT_EQ(QVExpandDDLSettings().getExpandDDLOptions(),
              "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS "
              "NOFIXLONGNAMES MAXCOLNAMELEN 120 USEDASH ");
}

TEST(QVExpandDDLSettingsTest, OptionTextFromSettings)
{
    // Attribute 4 gives INCLUDEREDEFS for "true" but not for "TRUE"; attribute 5 "alpha-index"
    // gives RESOLVEDUPALPHAINDEX; 6 and 7 "false" drop RESOLVEDUPGROUP and give
    // NOEXPANDGROUPARRAYS; and 8 "yes" gives NOFIXLONGNAMES.
    struct Case {
        std::initializer_list<std::pair<int, const char*>> entries;
        const char* options;
    } cases[] = {
        {{{4, "true"}, {9, "abc"}, {10, "none"}, {11, "25"}},
         "EXPANDDDL INCLUDEREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS FIXLONGNAMES "
         "MAXCOLNAMELEN 0 ZEROFILL 25 NOEXPANSION "},
        {{{5, "alpha-index"}},
         "EXPANDDDL OMITREDEFS RESOLVEDUPALPHAINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS "
         "FIXLONGNAMES MAXCOLNAMELEN 120 USEDASH "},
        {{{5, "none"}, {4, "TRUE"}, {11, "0"}, {10, "Dash"}, {8, "yes"}},
         "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS NOFIXLONGNAMES "
         "MAXCOLNAMELEN 120 USEDASH "},
        {{{6, "false"}, {7, "false"}, {9, " -8x"}, {10, "brackets"}},
         "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX NOEXPANDGROUPARRAYS FIXLONGNAMES "
         "MAXCOLNAMELEN -8 USEBRACKETS "},
        {{{10, "underscore"}, {11, "99999999999"}},
         "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS FIXLONGNAMES "
         "MAXCOLNAMELEN 120 ZEROFILL 2147483647 USEUNDERSCORE "},
        {{{10, "double-underscore"}, {1, "ALTKEY"}, {2, "DICT"}, {3, "REC"}},
         "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS FIXLONGNAMES "
         "MAXCOLNAMELEN 120 USETWOUNDERSCORES "},
    };
    // Attribute 9 reads a leading signed number, so "abc" gives 0 and " -8x" gives -8. Attribute
    // 11 above the int range is held at 2147483647, and 0 writes no ZEROFILL. Attribute 10 picks
    // the separator option, with "none" giving NOEXPANSION. Attributes 1 to 3 never change the
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(QVExpandDDLSettings(settings(c.entries)).getExpandDDLOptions(), c.options);
}

// Attribute 2 fills the dictionary and attribute 3 the record. None of attributes 1 to 3 changes
// the option text, and the default constructor has an empty dictionary.
TEST(QVExpandDDLSettingsTest, DictionaryAndRecord)
{
    QVExpandDDLSettings read(settings({{1, "ALTKEY"}, {2, "$DATA.DICT"}, {3, "ORDERS"}}));
    EXPECT_EQ(read.getDictionary(), "$DATA.DICT");
    EXPECT_EQ(read.getRecord(), "ORDERS");
    EXPECT_EQ(read.getExpandDDLOptions(), kDefaults);
    EXPECT_EQ(QVExpandDDLSettings().getDictionary(), "");
}

// With the setters, resolve dups 2 gives NORESOLVEDUPS with no group option, and neither separator
// 7 nor -1 adds a separator option. ZEROFILL is written for -1 but left out for 0.
TEST(QVExpandDDLSettingsTest, FieldsSetDirectly)
{
    QVExpandDDLSettings direct;
    direct.setSeparator(7);
    direct.setResolveDups(2);
    direct.setResolveDupGroup(false);
    direct.setFixLongNames(true);
    direct.setIncludeRedefs(true);
    direct.setExpandGroupArrays(false);
    direct.setMaxColNameLen(30);
    direct.setZeroFill(-1);
    EXPECT_EQ(direct.getExpandDDLOptions(), "EXPANDDDL INCLUDEREDEFS NORESOLVEDUPS NOEXPANDGROUPARRAYS FIXLONGNAMES "
                                            "MAXCOLNAMELEN 30 ZEROFILL -1 ");
    direct.setSeparator(-1);
    direct.setZeroFill(0);
    EXPECT_EQ(direct.getExpandDDLOptions(), "EXPANDDDL INCLUDEREDEFS NORESOLVEDUPS NOEXPANDGROUPARRAYS FIXLONGNAMES "
                                            "MAXCOLNAMELEN 30 ");
}

} // namespace
