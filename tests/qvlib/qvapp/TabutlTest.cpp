#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvstd/lecnv.h"

TEST(Tabutl, StrideRule)
{
    struct Case {
        uint32_t size, stride;
    };
    const Case cases[] = {{8, 12}, {5, 8}, {0, 4}, {3, 4}, {4, 8}};
    for (const Case &c : cases) {
        TABUTL_array *a = TABUTL_arrayCreate(c.size, 0, 4);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->stride, c.stride) << c.size;
        TABUTL_arrayDispose(a);
    }
}

TEST(Tabutl, FirstElementAllocatesOneBlock)
{
    TABUTL_array *a = TABUTL_arrayCreate(8, 0, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->blockCount, 0u);
    uint32_t index = 99;
    void *e = TABUTL_arrayNewElement(a, &index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(a->blockCount, 1u);
    EXPECT_EQ(a->capacity, 10u);
    EXPECT_EQ(TABUTL_arrayGetElement(a, 1), nullptr);
    EXPECT_EQ(TABUTL_arrayGetElement(a, 0), e);
    TABUTL_arrayDispose(a);
}

TEST(Tabutl, ElementsNeverMoveAndStartZeroed)
{
    for (uint32_t perBlock : {1u, 3u}) {   // 1 per block reaches the division path
        TABUTL_array *a = TABUTL_arrayCreate(6, 2, perBlock);
        ASSERT_NE(a, nullptr);
        std::vector<char *> seen;
        for (uint32_t i = 0; i < 50; ++i) {
            char *e = static_cast<char *>(TABUTL_arrayNewElement(a, nullptr));
            ASSERT_NE(e, nullptr);
            for (uint32_t b = 0; b < a->stride; ++b)
                ASSERT_EQ(e[b], 0);
            std::memset(e, static_cast<int>(i + 1), 6);
            seen.push_back(e);
        }
        EXPECT_EQ(TABUTL_arrayGetElements(a), 50u);
        for (uint32_t i = 0; i < 50; ++i) {
            EXPECT_EQ(TABUTL_arrayGetElement(a, i), seen[i]);
            EXPECT_EQ(seen[i][0], static_cast<char>(i + 1));
        }
        TABUTL_arrayDispose(a);
    }
    EXPECT_EQ(TABUTL_arrayGetElements(nullptr), 0u);
}

TEST(Lecnv, ReverseBytes)
{
    struct Case {
        std::vector<unsigned char> in, out;
    };
    const Case cases[] = {
        {{}, {}}, {{1}, {1}}, {{1, 2}, {2, 1}}, {{1, 2, 3}, {3, 2, 1}}, {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (Case c : cases) {
        qvReverseBytes(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
}
