// The reader's key order check over agent blocks: each row is located once
// and compared with the row before it, the last row of a block with the first
// of the next one from a copy, and a malformed row with neither neighbour;
// how much of each block it vouches for as well formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompareFixtures.h"
#include "RowImage.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/rowhash/KeyOrderCheck.h"

namespace {

const char* const kMalformed = "";

// One block: rows of (4-byte big-endian length, image) with a number key K
// and a row hash; the key kMalformed makes an image whose value runs past it.
std::vector<unsigned char> block(const std::vector<const char*>& keys)
{
    std::vector<unsigned char> out;
    for (const char* key : keys) {
        std::vector<unsigned char> image =
            rowImage({value(0, key == kMalformed ? "77" : key), value(COLCMP_ROW_HASH_COLUMN, "hash")});
        if (key == kMalformed)
            image.pop_back();
        const uint32_t n = uint32_t(image.size());
        out.insert(out.end(),
                   {(unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8), (unsigned char)n});
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

struct Case {
    const char* what;
    std::vector<std::vector<const char*>> blocks;
    std::vector<bool> answers; // per block, up to the first false
    std::string problem;
};

TEST(RowHashKeyOrderCheck, BlocksInOrderAndOutOfOrder)
{
    const Case cases[] = {
        {"in order within and across blocks", {{"1", "2", "9"}, {"10", "11"}, {"12"}}, {true, true, true}, ""},
        {"descending within a block", {{"1", "3", "2"}}, {false}, "key (K=2) after key (K=3)"},
        {"equal keys across a block boundary", {{"1", "2"}, {"2", "3"}}, {true, true}, ""},
        {"equal keys, then a lower one", {{"1", "2", "2"}, {"2", "1"}}, {true, false}, "key (K=1) after key (K=2)"},
        {"descending across a boundary", {{"9"}, {"10"}, {"8"}}, {true, true, false}, "key (K=8) after key (K=10)"},
        {"numbers, not bytes: 10 after 9, 0100 equal to 100",
         {{"9", "10", "100"}, {"0100", "099"}},
         {true, false},
         "key (K=099) after key (K=0100)"},
        {"decimal texts", {{"1.5", "2", "-3"}}, {false}, "key (K=-3) after key (K=2)"},
        {"a malformed row is compared with neither neighbour", {{"5", kMalformed, "1"}, {"2"}}, {true, true}, ""},
        {"a malformed row ending a block", {{"5", kMalformed}, {"1", "2"}}, {true, true}, ""},
        {"the row after a malformed one is compared with its next",
         {{"5", kMalformed, "3"}, {"2"}},
         {true, false},
         "key (K=2) after key (K=3)"},
        {"an empty block changes nothing", {{"4"}, {}, {"3"}}, {true, true, false}, "key (K=3) after key (K=4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVComparePair pair = pairOf({{columnPair("K", QVFormat::Number)}, {}, {}});
        TableInfo table = tableOf({"K"});
        table.load(true, pair);
        KeyOrderCheck check(table, false);
        std::vector<bool> answers;
        for (const std::vector<const char*>& keys : c.blocks) {
            std::vector<unsigned char> bytes = block(keys);
            const bool inOrder = check.checkBlock(bytes.data(), int32_t(bytes.size()));
            // The block goes away as the reader's reply does: nothing may
            // point into it afterwards.
            std::fill(bytes.begin(), bytes.end(), 0xEE);
            answers.push_back(inOrder);
            if (!inOrder)
                break;
        }
        EXPECT_EQ(c.answers, answers);
        EXPECT_EQ(c.problem, check.problem());
    }
}

// Images of a key K and a row hash, and images broken in each way loading
// refuses; the stream's merge relies on the check's mark to skip its own.
std::vector<unsigned char> keyed(const char* key)
{
    return rowImage({value(0, key), value(COLCMP_ROW_HASH_COLUMN, "hash")});
}

std::vector<unsigned char> broken(const char* how)
{
    std::vector<unsigned char> image = keyed("50");
    const std::string kind = how;
    if (kind == "value past the end") {
        image.pop_back();
    } else if (kind == "negative length") {
        image[6] = 0xFF; // the key's length: -1
        image[7] = 0xFF;
    } else if (kind == "header past the end") {
        image.resize(7); // two values need ten header bytes
    } else if (kind == "one byte") {
        image.resize(1);
    } else if (kind == "empty") {
        image.clear();
    }
    return image;
}

std::vector<unsigned char> framed(const std::vector<std::vector<unsigned char>>& images, std::vector<int32_t>& offsets)
{
    std::vector<unsigned char> out;
    for (const std::vector<unsigned char>& image : images) {
        offsets.push_back(int32_t(out.size()));
        const uint32_t n = uint32_t(image.size());
        out.insert(out.end(),
                   {(unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8), (unsigned char)n});
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

struct MarkCase {
    const char* what;
    std::vector<std::vector<unsigned char>> images;
    int firstMalformed; // row index, -1 for none
};

TEST(RowHashKeyOrderCheck, WellFormedBytesEndAtTheFirstMalformedImage)
{
    const std::vector<unsigned char> nullKey = rowImage({nullValue(0), value(COLCMP_ROW_HASH_COLUMN, "hash")});
    const std::vector<unsigned char> emptyHash = rowImage({value(0, "7"), value(COLCMP_ROW_HASH_COLUMN, "")});
    const MarkCase cases[] = {
        {"every image well formed", {keyed("1"), keyed("2"), keyed("30")}, -1},
        {"null and empty values are well formed", {nullKey, emptyHash, keyed("8")}, -1},
        {"value past the end, first row", {broken("value past the end"), keyed("1")}, 0},
        {"negative length in the middle", {keyed("1"), broken("negative length"), keyed("2")}, 1},
        {"header past the end, last row", {keyed("1"), keyed("2"), broken("header past the end")}, 2},
        {"a one-byte image", {keyed("1"), broken("one byte")}, 1},
        {"an empty image", {keyed("1"), broken("empty"), keyed("3")}, 1},
        {"the first of two malformed images", {keyed("1"), broken("one byte"), keyed("2"), broken("empty")}, 1},
    };
    const QVComparePair pair = pairOf({{columnPair("K", QVFormat::Number)}, {}, {}});
    TableInfo table = tableOf({"K"});
    table.load(true, pair);
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> offsets;
        const std::vector<unsigned char> bytes = framed(c.images, offsets);
        KeyOrderCheck check(table, false);
        ASSERT_TRUE(check.checkBlock(bytes.data(), int32_t(bytes.size()))) << check.problem();
        const int32_t expected = c.firstMalformed < 0 ? int32_t(bytes.size()) : offsets[size_t(c.firstMalformed)];
        EXPECT_EQ(expected, check.wellFormedBytes());
        // What the merge would have found without the mark, with the images
        // where it finds them: in the block.
        for (size_t i = 0; i < c.images.size(); ++i) {
            const bool vouched = offsets[i] < check.wellFormedBytes();
            const bool wellFormed = RowComparator::wellFormed(bytes.data() + offsets[i] + 4, int(c.images[i].size()));
            EXPECT_EQ(int(i) < c.firstMalformed || c.firstMalformed < 0, vouched) << "row " << i;
            EXPECT_TRUE(!vouched || wellFormed) << "row " << i;
            if (int(i) == c.firstMalformed)
                EXPECT_FALSE(wellFormed) << "row " << i;
        }
    }
}

// The mark is per block: a malformed image in one block does not lower the
// next block's.
TEST(RowHashKeyOrderCheck, EachBlockIsMarkedOnItsOwn)
{
    const QVComparePair pair = pairOf({{columnPair("K", QVFormat::Number)}, {}, {}});
    TableInfo table = tableOf({"K"});
    table.load(true, pair);
    KeyOrderCheck check(table, false);
    std::vector<int32_t> offsets;
    const std::vector<unsigned char> first = framed({keyed("1"), broken("empty")}, offsets);
    ASSERT_TRUE(check.checkBlock(first.data(), int32_t(first.size())));
    EXPECT_EQ(offsets[1], check.wellFormedBytes());
    const std::vector<unsigned char> second = framed({keyed("2"), keyed("3")}, offsets);
    ASSERT_TRUE(check.checkBlock(second.data(), int32_t(second.size())));
    EXPECT_EQ(int32_t(second.size()), check.wellFormedBytes());
}

// Two key columns take the general path (one key column has a path of its
// own): the same answers, problems and marks.
TEST(RowHashKeyOrderCheck, TwoKeyColumns)
{
    const auto pairKey = [](const char* a, const char* b) {
        return rowImage({value(0, a), value(1, b), value(COLCMP_ROW_HASH_COLUMN, "hash")});
    };
    std::vector<unsigned char> malformed = pairKey("1", "9");
    malformed.pop_back();
    struct TwoKeyCase {
        const char* what;
        std::vector<std::vector<std::vector<unsigned char>>> blocks;
        std::vector<bool> answers;
        std::string problem;
        int32_t lastMark; // the last checked block's mark, as a row index; -1 for its whole length
    };
    const TwoKeyCase cases[] = {
        {"in order by the first key, then the second",
         {{pairKey("1", "2"), pairKey("1", "10")}, {pairKey("2", "1")}},
         {true, true},
         "",
         -1},
        {"second key descending",
         {{pairKey("1", "3"), pairKey("1", "2")}},
         {false},
         "key (A=1, B=2) after key (A=1, B=3)",
         0},
        {"equal pairs across blocks", {{pairKey("4", "4")}, {pairKey("4", "4")}}, {true, true}, "", -1},
        {"equal pairs, then the second key lower",
         {{pairKey("4", "4")}, {pairKey("4", "4"), pairKey("4", "3")}},
         {true, false},
         "key (A=4, B=3) after key (A=4, B=4)",
         0},
        {"malformed row passed over and marked",
         {{pairKey("5", "1"), malformed, pairKey("1", "1")}, {pairKey("1", "2")}},
         {true, true},
         "",
         -1},
        {"mark of a block with a malformed row", {{pairKey("5", "1"), malformed, pairKey("6", "1")}}, {true}, "", 1},
    };
    const QVComparePair pair = pairOf({{columnPair("A", QVFormat::Number), columnPair("B", QVFormat::Number)}, {}, {}});
    TableInfo table = tableOf({"A", "B"});
    table.load(true, pair);
    for (const TwoKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyOrderCheck check(table, false);
        std::vector<bool> answers;
        std::vector<int32_t> offsets;
        std::vector<unsigned char> bytes;
        for (const std::vector<std::vector<unsigned char>>& images : c.blocks) {
            offsets.clear();
            bytes = framed(images, offsets);
            const bool inOrder = check.checkBlock(bytes.data(), int32_t(bytes.size()));
            answers.push_back(inOrder);
            if (!inOrder)
                break;
        }
        EXPECT_EQ(c.answers, answers);
        EXPECT_EQ(c.problem, check.problem());
        if (c.answers.back())
            EXPECT_EQ(c.lastMark < 0 ? int32_t(bytes.size()) : offsets[size_t(c.lastMark)], check.wellFormedBytes());
    }
}

} // namespace
