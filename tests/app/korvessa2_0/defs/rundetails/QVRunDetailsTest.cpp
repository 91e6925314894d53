// Run-detail items without a repository: the wire-id mapping, storage types,
// kinds, the pieces of a long text and the integer read of a value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetailsImp.h"

namespace {

using R = QVRunDetails;

// count times U+00E9, two bytes each in UTF-8.
std::string twoByteCharacters(int count)
{
    // Builds a string of count times two bytes; for example, 300 gives 600 bytes.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xC3\xA9";
    return text;
}

TEST(QVRunDetailsItems, WireIdsAndItems)
{
    // The listed ids fall in three ranges. Wire 1401 to 1456 maps to items 2 to 57, that is wire
    // minus 1399. Wire 1501 to 1515 maps to items 60 to 74, and wire 1601 to 1694 maps to items 77
    // to 170. Ids just outside these ends, zero, negatives and foreign ids all give item 0.
    struct Case {
        int32_t wireId;
        int item;
    } cases[] = {{1401, 2},  {1454, 55}, {1456, 57}, {1457, 0},  {1458, 0},   {1400, 0},   {1501, 60},  {1513, 72},
                 {1515, 74}, {1516, 0},  {1500, 0},  {1601, 77}, {1677, 153}, {1678, 154}, {1679, 155}, {1694, 170},
                 {1695, 0},  {1696, 0},  {1600, 0},  {0, 0},     {-1, 0},     {201, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(R::toItem(c.wireId), c.item) << c.wireId;
        // The round trip is checked only for mapped ids, because item 0 means no item.
        if (c.item) {
            EXPECT_EQ(R::fromItem(R::toItem(c.wireId)), c.wireId) << c.wireId;
        }
    }
    // Items in the gaps between ranges (1, 58 to 59, 75 to 76), items past 170 and negative items
    // all give wire id 0.
    for (int item : {0, 1, 58, 59, 75, 76, 171, 200, -3})
        EXPECT_EQ(R::fromItem(static_cast<R::QVRunDetailsItem>(item)), 0) << item;
    // Pins the named items to their numbers; for example, JobDetailsReportFileName is item 55,
    // wire 1454.
    EXPECT_EQ(R::JobDetailsReportFileName, 55);
    EXPECT_EQ(R::GroupDetailsReportFileName, 72);
    EXPECT_EQ(R::CPDetailsSrcReportFileName, 153);
    EXPECT_EQ(R::CPDetailsSrcOOSFileName, 154);
    EXPECT_EQ(R::CPDetailsSrcOOSXMLFileName, 155);
}

TEST(QVRunDetailsItems, StorageTypes)
{
    struct Case {
        int32_t wireId;
        bool isString;
    } cases[] = {{1401, true},  {1402, false}, {1412, false}, {1413, true},  {1439, false},
                 {1445, false}, {1446, true},  {1453, false}, {1454, true},  {1456, false},
                 {1501, false}, {1506, true},  {1513, true},  {1515, false}, {1601, true},
                 {1602, false}, {1639, false}, {1647, true},  {1661, false}, {1676, true},
                 {1679, true},  {1680, false}, {1692, false}, {1693, true},  {1694, false}};
    // String and integer items are mixed inside each range, so the storage type can't be derived
    // from the range alone.
    for (const Case& c : cases)
        EXPECT_EQ(R::isStringItem(R::toItem(c.wireId)), c.isString) << c.wireId;
    // Items with no wire id are never string items.
    for (int item : {0, 1, 58, 59, 75, 76, 171})
        EXPECT_FALSE(R::isStringItem(static_cast<R::QVRunDetailsItem>(item))) << item;
}

TEST(QVRunDetailsItems, Kinds)
{
    struct Case {
        int kind;
        int item;
        bool accepted;
    } cases[] = {{0, 2, true},   {0, 57, true},   {0, 1, false},   {0, 58, false}, {0, 72, false}, {1, 60, true},
                 {1, 74, true},  {1, 59, false},  {1, 75, false},  {1, 55, false}, {2, 77, true},  {2, 170, true},
                 {2, 76, false}, {2, 171, false}, {3, 100, false}, {-1, 2, false}, {0, 0, false}};
    // Kinds 0, 1 and 2 each accept only the items of the first, second and third range. Kind 0
    // rejects item 72 because it belongs to kind 1, and any other kind accepts nothing.
    for (const Case& c : cases)
        EXPECT_EQ(R::isItemOfKind(c.kind, static_cast<R::QVRunDetailsItem>(c.item)), c.accepted)
            << c.kind << " " << c.item;
}

// A piece holds 256 characters, not 256 bytes. For example, 300 é are 600 bytes: 256 characters
// make 512 bytes, and the 44 left over make 88. In "a" plus 256 é, the first piece is 1 + 255×2 =
// 511 bytes and the last é makes 2. Empty text still yields one empty piece.
TEST(QVRunDetailsItems, PiecesOfTwoHundredFiftySixCharacters)
{
    struct Case {
        std::string text;
        std::vector<size_t> bytes;
    } cases[] = {
        {"", {0}},
        {"a", {1}},
        {std::string(256, 'a'), {256}},
        {std::string(257, 'a'), {256, 1}},
        {std::string(600, 'a'), {256, 256, 88}},
        // Two-byte characters: a piece holds 256 characters and never half of one.
        {twoByteCharacters(300), {512, 88}},
        {"a" + twoByteCharacters(256), {511, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> pieces = QVRunDetailsImp::pieces(c.text);
        std::vector<size_t> bytes;
        std::string joined;
        for (const std::string& p : pieces) {
            bytes.push_back(p.size());
            joined += p;
        }
        EXPECT_EQ(bytes, c.bytes) << c.text.size();
        // Joining the pieces must give back the text exactly, so no byte is lost or added at a
        // cut.
        EXPECT_EQ(joined, c.text);
    }
}

TEST(QVRunDetailsItems, IntegerValuesKeepSignAndSixtyFourBits)
{
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {{"42", 42},
                 {"-1", -1},
                 {"  +7x", 7},
                 {"abc", 0},
                 {"", 0},
                 {"4294967295", 4294967295LL},
                 {"5000000000", 5000000000LL},
                 {"9223372036854775807", INT64_MAX},
                 {"9223372036854775808", INT64_MAX},
                 {"-9223372036854775808", INT64_MIN},
                 {"-99999999999999999999", INT64_MIN}};
    // Leading blanks and a sign are read and digits stop at the first non-digit, so "  +7x" gives
    // 7. Text without digits gives 0, and values past either end of int64 are clamped there.
    for (const Case& c : cases)
        EXPECT_EQ(RecordSteps::toInt64(c.text), c.value) << c.text;
    // The 32-bit read still stops at its ends.
    EXPECT_EQ(RecordSteps::toInt("5000000000"), INT32_MAX);
    EXPECT_EQ(RecordSteps::toInt("-5000000000"), INT32_MIN);
    // A negative value keeps its sign instead of wrapping.
    EXPECT_EQ(RecordSteps::toInt("-1"), -1);
}

} // namespace
