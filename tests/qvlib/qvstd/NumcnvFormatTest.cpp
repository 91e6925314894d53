// Integer to decimal text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "qvlib/qvstd/numcnv.h"

namespace {

TEST(NumcnvFormat, SignedThirtyTwoBit) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {190, "190"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(NUMCNV_format_i32(out, c.value), static_cast<int>(std::strlen(c.text))) << c.text;
    EXPECT_STREQ(out, c.text);
  }
}

}  // namespace
