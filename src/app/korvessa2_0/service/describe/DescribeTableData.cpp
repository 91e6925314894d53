// The five settings descriptions as data (see DescribeTableData.h).
#include "app/korvessa2_0/service/describe/DescribeTableData.h"

namespace {

// Each pair is a value text sent to the client and its label code. This array serves both items of
// setting 1301, the one in type 0 and the one in type 4.
const DescribePairSpec kPairs0[] = {{"binary", 36}, {"xml", 37}, {"both", 38}, {"none", 39}};
// Item fields in order are label, type, setting, min, max, built-in default, pairs and pair count.
// For {40, "xsd:int", 1302, 1, 100000, "500", ...}, makeItem sends min 1 and max 100000, and
// setDefault stores the integer 500.
const DescribeItemSpec kItems0_0_0[] = {
    {35, "qv:Enumeration", 1301, kNoLimit, kNoLimit, "binary", kPairs0, 4},
    {40, "xsd:int", 1302, 1, 100000, "500", nullptr, 0},
    {156, "xsd:boolean", 1005, kNoLimit, kNoLimit, "false", nullptr, 0},
    {157, "xsd:boolean", 1008, kNoLimit, kNoLimit, "false", nullptr, 0},
};
// Each count must equal the length of the array it names, since build reads exactly that many
// entries.
const DescribeSubGroupSpec kSubGroups0_0[] = {{34, kItems0_0_0, 4}};
const DescribePairSpec kPairs1[] = {{"server", 43}, {"database", 44}};
// The enumeration's default "database" is one of the two values in kPairs1.
const DescribeItemSpec kItems0_1_0[] = {
    {42, "qv:Enumeration", 901, kNoLimit, kNoLimit, "database", kPairs1, 2},
    {45, "xsd:int", 902, 1, 100000, "50", nullptr, 0},
    {46, "xsd:int", 903, 1, 20, "4", nullptr, 0},
    {47, "xsd:string", 904, kNoLimit, kNoLimit, "", nullptr, 0},
    {48, "xsd:string", 905, kNoLimit, kNoLimit, "", nullptr, 0},
    {213, "xsd:int", 906, 0, 1000, "0", nullptr, 0},
    {214, "xsd:int", 907, 0, 99999999, "0", nullptr, 0},
};
const DescribeSubGroupSpec kSubGroups0_1[] = {{41, kItems0_1_0, 7}};
// Items whose min is kNoLimit get neither bound; every other item gets both min and max.
const DescribeItemSpec kItems0_2_0[] = {
    {51, "xsd:int", 1303, 1, 20, "4", nullptr, 0},
    {52, "xsd:int", 204, 0, 100000000, "100000", nullptr, 0},
    {53, "xsd:boolean", 203, kNoLimit, kNoLimit, "false", nullptr, 0},
    {54, "xsd:int", 206, 0, 1000000, "0", nullptr, 0},
    {55, "xsd:int", 205, 0, 100000000, "0", nullptr, 0},
    {56, "xsd:int", 207, 0, 100000000, "0", nullptr, 0},
};
const DescribePairSpec kPairs2[] = {{"none", 59}, {"info", 60}, {"warning", 61}, {"both", 62}};
const DescribeItemSpec kItems0_2_1[] = {
    {58, "qv:Enumeration", 201, kNoLimit, kNoLimit, "none", kPairs2, 4},
    {63, "xsd:int", 202, 0, 1000000, "50", nullptr, 0},
};
const DescribeItemSpec kItems0_2_2[] = {
    {65, "xsd:int", 603, 0, 65535, "0", nullptr, 0},
    {66, "xsd:int", 604, 0, 65535, "0", nullptr, 0},
};
// A min of -1 differs from kNoLimit, so these items send the range -1 to 16 with a default of -1.
const DescribeItemSpec kItems0_2_3[] = {
    {68, "xsd:string", 703, kNoLimit, kNoLimit, "", nullptr, 0},
    {69, "xsd:int", 701, -1, 16, "-1", nullptr, 0},
    {70, "xsd:int", 702, 0, 1000000, "0", nullptr, 0},
    {71, "xsd:string", 706, kNoLimit, kNoLimit, "", nullptr, 0},
    {72, "xsd:int", 704, -1, 16, "-1", nullptr, 0},
    {73, "xsd:int", 705, 0, 1000000, "0", nullptr, 0},
};
// Four subgroups here, so the group entry for label 49 carries the count 4.
const DescribeSubGroupSpec kSubGroups0_2[] = {
    {50, kItems0_2_0, 6}, {57, kItems0_2_1, 2}, {64, kItems0_2_2, 2}, {67, kItems0_2_3, 6}};
const DescribeItemSpec kItems0_3_0[] = {
    {76, "xsd:boolean", 1001, kNoLimit, kNoLimit, "true", nullptr, 0},
    {77, "xsd:boolean", 401, kNoLimit, kNoLimit, "true", nullptr, 0},
    {79, "xsd:int", 402, 0, 1000000, "0", nullptr, 0},
    {80, "xsd:int", 304, 0, 100000000, "100000", nullptr, 0},
    {81, "xsd:boolean", 303, kNoLimit, kNoLimit, "false", nullptr, 0},
    {82, "xsd:int", 306, 0, 100000000, "0", nullptr, 0},
    {83, "xsd:int", 305, 0, 100000000, "0", nullptr, 0},
};
const DescribePairSpec kPairs3[] = {{"none", 86}, {"info", 87}, {"warning", 88}, {"both", 89}};
const DescribeItemSpec kItems0_3_1[] = {
    {85, "qv:Enumeration", 301, kNoLimit, kNoLimit, "none", kPairs3, 4},
    {90, "xsd:int", 302, 0, 1000000, "50", nullptr, 0},
};
const DescribeItemSpec kItems0_3_2[] = {
    {92, "xsd:int", 605, 0, 65535, "0", nullptr, 0},
    {93, "xsd:int", 606, 0, 65535, "0", nullptr, 0},
};
const DescribeItemSpec kItems0_3_3[] = {
    {95, "xsd:string", 709, kNoLimit, kNoLimit, "", nullptr, 0},
    {96, "xsd:int", 707, -1, 16, "-1", nullptr, 0},
    {97, "xsd:int", 708, 0, 1000000, "0", nullptr, 0},
    {98, "xsd:string", 712, kNoLimit, kNoLimit, "", nullptr, 0},
    {99, "xsd:int", 710, -1, 16, "-1", nullptr, 0},
    {100, "xsd:int", 711, 0, 1000000, "0", nullptr, 0},
};
const DescribeSubGroupSpec kSubGroups0_3[] = {
    {75, kItems0_3_0, 7}, {84, kItems0_3_1, 2}, {91, kItems0_3_2, 2}, {94, kItems0_3_3, 6}};
// Type 0 has four groups, matching its groupCount of 4 in kDescribeTypes.
const DescribeGroupSpec kGroups0[] = {
    {34, kSubGroups0_0, 1}, {41, kSubGroups0_1, 1}, {49, kSubGroups0_2, 4}, {74, kSubGroups0_3, 4}};

// Type 1 is a single group with a single subgroup.
const DescribeItemSpec kItems1_0_0[] = {
    {102, "xsd:int", 6, 0, 10000000, "3600", nullptr, 0},
    {103, "xsd:boolean", 5, kNoLimit, kNoLimit, "true", nullptr, 0},
    {104, "xsd:int", 3, 0, 1000, "0", nullptr, 0},
    {105, "xsd:int", 4, 0, 1000, "1", nullptr, 0},
};
const DescribeSubGroupSpec kSubGroups1_0[] = {{101, kItems1_0_0, 4}};
const DescribeGroupSpec kGroups1[] = {{101, kSubGroups1_0, 1}};

const DescribePairSpec kPairs4[] = {{"index", 109}, {"alpha-index", 110}};
// Five pairs, matching the pair count 5 of the item for setting 1110.
const DescribePairSpec kPairs5[] = {
    {"brackets", 116}, {"dash", 117}, {"underscore", 118}, {"double-underscore", 119}, {"none", 120}};
const DescribeItemSpec kItems2_0_0[] = {
    {107, "xsd:boolean", 1104, kNoLimit, kNoLimit, "false", nullptr, 0},
    {108, "qv:Enumeration", 1105, kNoLimit, kNoLimit, "index", kPairs4, 2},
    {111, "xsd:boolean", 1106, kNoLimit, kNoLimit, "true", nullptr, 0},
    {112, "xsd:boolean", 1107, kNoLimit, kNoLimit, "true", nullptr, 0},
    {113, "xsd:boolean", 1108, kNoLimit, kNoLimit, "true", nullptr, 0},
    {114, "xsd:int", 1109, 0, 10000000, "120", nullptr, 0},
    {115, "qv:Enumeration", 1110, kNoLimit, kNoLimit, "none", kPairs5, 5},
    {121, "xsd:int", 1111, 0, 10000000, "0", nullptr, 0},
};
const DescribeSubGroupSpec kSubGroups2_0[] = {{106, kItems2_0_0, 8}};
const DescribeGroupSpec kGroups2[] = {{106, kSubGroups2_0, 1}};

// These values are numbers written as text, but the item is an enumeration, so its default "10" is
// kept as text and sent as the enumeration default, not as an integer.
const DescribePairSpec kPairs6[] = {{"10", 159}, {"20", 160}, {"50", 161}, {"100", 162}, {"200", 163}};
const DescribeItemSpec kItems3_0_0[] = {
    {127, "xsd:int", 1701, 1, 1200, "30", nullptr, 0},
    {128, "qv:Enumeration", 1702, kNoLimit, kNoLimit, "10", kPairs6, 5},
    {211, "xsd:boolean", 1710, kNoLimit, kNoLimit, "true", nullptr, 0},
};
// Shared by two items with different settings; makeItem builds a separate pair array for each,
// over the same value strings.
const DescribePairSpec kPairs7[] = {{"job", 208}, {"group", 209}, {"compare pair", 210}};
const DescribeItemSpec kItems3_0_1[] = {
    {206, "qv:Enumeration", 1708, kNoLimit, kNoLimit, "job", kPairs7, 3},
    {207, "qv:Enumeration", 1709, kNoLimit, kNoLimit, "job", kPairs7, 3},
};
const DescribeSubGroupSpec kSubGroups3_0[] = {{126, kItems3_0_0, 3}, {205, kItems3_0_1, 2}};
const DescribePairSpec kPairs8[] = {{"finished", 132}, {"running", 133}};
const DescribePairSpec kPairs9[] = {{"mins", 136}, {"hours", 137}, {"days", 138}};
const DescribeItemSpec kItems3_1_0[] = {
    {131, "qv:Enumeration", 1703, kNoLimit, kNoLimit, "finished", kPairs8, 2},
    {134, "xsd:boolean", 1704, kNoLimit, kNoLimit, "false", nullptr, 0},
    {135, "qv:Enumeration", 1705, kNoLimit, kNoLimit, "days", kPairs9, 3},
    {139, "xsd:int", 1706, 1, 60, "1", nullptr, 0},
};
const DescribeSubGroupSpec kSubGroups3_1[] = {{130, kItems3_1_0, 4}};
const DescribeGroupSpec kGroups3[] = {{126, kSubGroups3_0, 2}, {129, kSubGroups3_1, 1}};

// Settings 1801 to 1805 appear only in type 4. copyDefaultProfile skips them, and
// initDescribeTables sets them to false, or 0 for 1805, whatever the profile holds.
const DescribeItemSpec kItems4_0_0[] = {
    {145, "xsd:boolean", 1801, kNoLimit, kNoLimit, "false", nullptr, 0},
    {146, "xsd:boolean", 1802, kNoLimit, kNoLimit, "false", nullptr, 0},
};
// These repeat type 0 items with the same settings, so they share type 0's default slots and also
// show the default profile's values. Type 0 is built first, so its built-in defaults are the ones
// stored.
const DescribeItemSpec kItems4_0_1[] = {
    {51, "xsd:int", 1303, 1, 20, "4", nullptr, 0},
    {79, "xsd:int", 402, 0, 1000000, "0", nullptr, 0},
    {76, "xsd:boolean", 1001, kNoLimit, kNoLimit, "true", nullptr, 0},
    {35, "qv:Enumeration", 1301, kNoLimit, kNoLimit, "binary", kPairs0, 4},
    {40, "xsd:int", 1302, 1, 100000, "500", nullptr, 0},
};
// The max 2147483647 is the largest int, not kNoLimit, so the range is sent.
const DescribeItemSpec kItems4_0_2[] = {
    {149, "xsd:boolean", 1803, kNoLimit, kNoLimit, "false", nullptr, 0},
    {150, "xsd:boolean", 1804, kNoLimit, kNoLimit, "false", nullptr, 0},
    {151, "xsd:int", 1805, 0, 2147483647, "0", nullptr, 0},
};
// Three subgroups for the one group of type 4.
const DescribeSubGroupSpec kSubGroups4_0[] = {{144, kItems4_0_0, 2}, {147, kItems4_0_1, 5}, {148, kItems4_0_2, 3}};
const DescribeGroupSpec kGroups4[] = {{143, kSubGroups4_0, 3}};

} // namespace

// The position in this array is the description type that describeSettings looks up, and the first
// field becomes the response name.
const DescribeTypeSpec kDescribeTypes[5] = {
    {122, kGroups0, 4}, {123, kGroups1, 1}, {124, kGroups2, 1}, {125, kGroups3, 2}, {143, kGroups4, 1}};
