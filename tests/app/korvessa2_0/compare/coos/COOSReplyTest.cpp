// Reading a row-check reply's payload, and translating a row image's column
// numbers to the other side's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../CompareFixtures.h"
#include "../RowImage.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/coos/COOSKeyTranslation.h"
#include "app/korvessa2_0/compare/coos/COOSReply.h"

namespace {

TEST(COOSReply, PayloadFlagsAndRowImage)
{
    // A payload is read as a first flag byte (Y in flight, D duplicate, N neither), a second byte
    // telling whether a row is present, four more bytes, then the row image.
    struct Case {
        const char* what;
        std::string payload;
        bool inFlight, duplicate, present, failed;
        std::string row;
        int rowFlag;
    };
    // Cases such as "NY12" and "NY1" are present rows whose header stops short, so they are
    // failed. "NY1234" is present with an empty image. In "NN1234xyz" the trailing bytes are
    // dropped because no row is present.
    const std::vector<Case> cases = {
        {"no payload", "", false, false, false, false, "", 1},
        {"duplicate with a row", std::string("DY1234") + "image", false, true, true, false, "image", 0},
        {"in flight, no row", "YN", true, false, false, false, "", 0},
        {"in flight, one byte", "Y", true, false, false, false, "", 0},
        {"present, empty image", "NY1234", false, false, true, false, "", 0},
        {"present, image cut short", "NY12", false, false, true, true, "", 1},
        {"present, three bytes", "NY1", false, false, true, true, "", 1},
        {"row bytes ignored when absent", "NN1234xyz", false, false, false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty metadata result is enough here; only the payload bytes are under test.
        const COOSReply reply(new COOSReplyImp(
            MetaResult(IpcXml()), reinterpret_cast<const unsigned char*>(c.payload.data()), int32_t(c.payload.size())));
        EXPECT_EQ(reply->isInFlight(), c.inFlight);
        EXPECT_EQ(reply->isDuplicate(), c.duplicate);
        EXPECT_EQ(reply->isRowPresent(), c.present);
        EXPECT_EQ(reply->isFailed(), c.failed);
        // Every case here expects malformed and failed to agree.
        EXPECT_EQ(reply->isMalformed(), c.failed);
        const RowBuffer& row = reply->getRow();
        // getData can be null for an empty row, so it is guarded before a string is built.
        EXPECT_EQ(std::string(row.getData() ? row.getData() : "", size_t(row.getLength())), c.row);
        EXPECT_EQ(row.getFlag(), c.rowFlag);
    }
    // A reply built with no payload is failed, has no row and has a payload length of zero.
    const COOSReply failed(new COOSReplyImp());
    EXPECT_TRUE(failed->isFailed());
    EXPECT_FALSE(failed->isRowPresent());
    EXPECT_EQ(failed->getPayloadLength(), 0);
}

// An agent's answers reuse one body: each reads exactly as a fresh one, a
// malformed answer leaving nothing behind for the next.
TEST(COOSReply, OneBodyReusedForEachAnswerReadsAsAFreshOne)
{
    // Malformed and valid payloads alternate, so any state a bad one left behind would show up in
    // the next.
    const std::vector<std::string> payloads = {"NY12",   std::string("DY1234") + "image", "",  "YN",       "NY1",
                                               "NY1234", std::string("NY1234") + "row",   "Y", "NN1234xyz"};
    COOSReplyImp reused(nullptr, 0);
    for (const std::string& payload : payloads) {
        SCOPED_TRACE(payload);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(payload.data());
        // Reassigned in place and then compared field by field with an object built fresh from the
        // same bytes.
        reused.assign(bytes, int32_t(payload.size()));
        const COOSReplyImp fresh(bytes, int32_t(payload.size()));
        EXPECT_EQ(reused.isInFlight(), fresh.isInFlight());
        EXPECT_EQ(reused.isDuplicate(), fresh.isDuplicate());
        EXPECT_EQ(reused.isRowPresent(), fresh.isRowPresent());
        EXPECT_EQ(reused.isFailed(), fresh.isFailed());
        EXPECT_EQ(reused.isMalformed(), fresh.isMalformed());
        EXPECT_EQ(reused.getPayloadLength(), fresh.getPayloadLength());
        // Compared as addresses, so the reused object must point into the current payload exactly
        // as the fresh one does, not into an earlier one.
        EXPECT_EQ(reused.getRow().getData(), fresh.getRow().getData());
        EXPECT_EQ(reused.getRow().getLength(), fresh.getRow().getLength());
        EXPECT_EQ(reused.getRow().getFlag(), fresh.getRow().getFlag());
    }
}

// Reads the count from bytes 0-1, then that many big-endian ids from byte 2 on, in the layout
// rowImage writes.
std::vector<int> columnIds(const std::vector<unsigned char>& image)
{
    std::vector<int> ids;
    const int count = (image[0] << 8) | image[1];
    for (int i = 0; i < count; ++i)
        ids.push_back((image[2 + 2 * i] << 8) | image[3 + 2 * i]);
    return ids;
}

TEST(COOSKeyTranslation, ColumnNumbersNameTheOtherSidesColumns)
{
    // The source has an extra first column; the target orders K and V the other way.
    const QVComparePair pair = pairOf({{columnPair("K")}, {}, {columnPair("V")}});
    // Source column ids are 0 X, 1 K, 2 V; target ids are 0 V, 1 K.
    TableInfo source = tableOf({"X", "K", "V"});
    TableInfo target = tableOf({"V", "K"});
    source.load(true, pair);
    target.load(false, pair);
    RowComparator comparator(source, target, false, true);
    ASSERT_NE(comparator.getLocator(), nullptr);
    const COOSKeyTranslation translation(*comparator.getLocator());

    std::vector<unsigned char> image =
        rowImage({value(1, "k"), value(2, "v"), value(0, "x"), value(COLCMP_ROW_HASH_COLUMN, "hh"), value(9, "far")});
    const std::vector<unsigned char> before = image;
    // Mapping to the target: K 1→1, V 2→0, X (no counterpart) →0xFFFF, the row-hash id is kept as
    // it is, and id 9 (no such column) →0xFFFF.
    ASSERT_TRUE(translation.translate(image.data(), int32_t(image.size()), true));
    EXPECT_EQ(columnIds(image), (std::vector<int>{1, 0, 0xFFFF, COLCMP_ROW_HASH_COLUMN, 0xFFFF}));
    // 2 count bytes plus 5 ids of 2 bytes each end at byte 12; the lengths and data after that
    // must come through unchanged.
    EXPECT_TRUE(std::equal(image.begin() + 12, image.end(), before.begin() + 12)) << "only the numbers change";

    std::vector<unsigned char> back = rowImage({value(0, "v"), value(1, "k")});
    // Mapping the other way: target V 0→2, K 1→1.
    ASSERT_TRUE(translation.translate(back.data(), int32_t(back.size()), false));
    EXPECT_EQ(columnIds(back), (std::vector<int>{2, 1}));
}

TEST(COOSKeyTranslation, ImagesThatDoNotFitAreRefusedUntouched)
{
    const QVComparePair pair = pairOf({{columnPair("K")}, {}, {}});
    TableInfo source = tableOf({"K"});
    TableInfo target = tableOf({"K"});
    source.load(true, pair);
    target.load(false, pair);
    RowComparator comparator(source, target, false, false);
    const COOSKeyTranslation translation(*comparator.getLocator());

    // Nine bytes: 00 01, id 00 00, length 00 03, then "abc". Each bad case below alters one byte
    // of this or cuts it short.
    const std::vector<unsigned char> good = rowImage({value(0, "abc")});
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
    };
    std::vector<unsigned char> countTooLarge = good;
    // A count of 9 needs 2 + 9·2 + 9·2 header bytes, more than the nine there are.
    countTooLarge[1] = 9;
    std::vector<unsigned char> valueTooLong = good;
    // Length byte 5 set to 4 claims four value bytes where only three follow.
    valueTooLong[5] = 4;
    std::vector<unsigned char> negativeLength = good;
    // A high byte of 0xFF sets the sign bit of the 16-bit length.
    negativeLength[4] = 0xFF;
    const std::vector<Case> cases = {
        {"one byte", {0}},
        {"count beyond the image", countTooLarge},
        {"value beyond the image", valueTooLong},
        {"negative length", negativeLength},
        {"cut inside the numbers", std::vector<unsigned char>(good.begin(), good.begin() + 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> image = c.image;
        EXPECT_FALSE(translation.translate(image.data(), int32_t(image.size()), true));
        // A refused image must be left exactly as it was, with no id rewritten part way through.
        EXPECT_EQ(image, c.image);
    }
}

} // namespace
