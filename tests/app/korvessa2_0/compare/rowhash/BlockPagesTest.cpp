// Block memory: freed mappings are handed out again, and blocks of varying
// sizes never pile up kept mappings beyond the blocks held at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "app/korvessa2_0/compare/rowhash/BlockPages.h"

namespace {

TEST(BlockPages, KeptMappingsFollowTheBlocksHeldAtOnceWhateverTheirSizes)
{
    BlockPages::trim();
    // One block at a time: each size either fits the kept mapping or resizes it.
    const size_t sizes[] = {size_t(1) << 20, 300000, 700000, 4096, size_t(1) << 20, 50000};
    for (size_t size : sizes) {
        BlockPages::Pages pages = BlockPages::take(size);
        ASSERT_GE(pages.capacity, size);
        pages.data[0] = 1; // writable from the first byte to the last
        pages.data[size - 1] = 2;
        EXPECT_EQ(0u, BlockPages::kept()) << size;
        BlockPages::give(pages);
        EXPECT_EQ(1u, BlockPages::kept()) << size;
    }
    // Three at once, then sizes that fit none of them: still three kept.
    std::vector<BlockPages::Pages> held;
    for (size_t size : {size_t(100000), size_t(200000), size_t(400000)})
        held.push_back(BlockPages::take(size));
    for (const BlockPages::Pages& pages : held)
        BlockPages::give(pages);
    EXPECT_EQ(3u, BlockPages::kept());
    held.clear();
    for (size_t size : {size_t(900000), size_t(20000), size_t(600000)})
        held.push_back(BlockPages::take(size));
    EXPECT_EQ(0u, BlockPages::kept());
    for (const BlockPages::Pages& pages : held) {
        pages.data[pages.capacity - 1] = 3;
        BlockPages::give(pages);
    }
    EXPECT_EQ(3u, BlockPages::kept());
    BlockPages::trim();
    EXPECT_EQ(0u, BlockPages::kept());
}

} // namespace
