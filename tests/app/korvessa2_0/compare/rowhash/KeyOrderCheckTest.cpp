// The reader's key order check over agent blocks: each row is located once
// and compared with the row before it, the last row of a block with the first
// of the next one from a copy, and a malformed row with neither neighbour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompareFixtures.h"
#include "RowImage.h"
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
        {"duplicate across a block boundary", {{"1", "2"}, {"2", "3"}}, {true, false}, "duplicate key (K=2)"},
        {"descending across a boundary", {{"9"}, {"10"}, {"8"}}, {true, true, false}, "key (K=8) after key (K=10)"},
        {"numbers, not bytes: 10 after 9", {{"9", "10", "100"}, {"0100"}}, {true, false}, "duplicate key (K=0100)"},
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

} // namespace
