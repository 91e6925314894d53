/*
 * Checks RWDateTime's unset, null and valid states and their ordering, the round trip of local
 * calendar fields with milliseconds, hashing, and the breakdown of times before the epoch.
 */
#include <gtest/gtest.h>

#include "platform/kit/RWDateTime.h"

namespace {

TEST(RWDateTime, UnsetAndNullAreDistinctAndNeitherIsValid)
{
    const RWDateTime unset;
    const RWDateTime null(RWDateTime::setNull);
    EXPECT_FALSE(unset.isValid());
    EXPECT_FALSE(unset.isNull());
    EXPECT_FALSE(null.isValid());
    EXPECT_TRUE(null.isNull());
    // Unset and null are different values, yet each is invalid. Unset orders below null, and null
    // below any current time.
    EXPECT_NE(unset, null);
    EXPECT_EQ(unset, RWDateTime(RWDateTime::setInvalid));
    EXPECT_TRUE(RWDateTime(RWDateTime::setCurrentTime).isValid());
    EXPECT_TRUE(unset < null);
    EXPECT_TRUE(null < RWDateTime::now());
}

TEST(RWDateTime, LocalFieldsRoundTripWithMilliseconds)
{
    // 29 February 2024 exists because 2024 is a leap year, so the value is valid.
    const RWDateTime value(2024, 2, 29, 23, 59, 58, 125);
    ASSERT_TRUE(value.isValid());
    EXPECT_EQ(value.year(), 2024);
    EXPECT_EQ(value.month(), 2);
    EXPECT_EQ(value.dayOfMonth(), 29);
    EXPECT_EQ(value.hour(), 23);
    EXPECT_EQ(value.minute(), 59);
    EXPECT_EQ(value.second(), 58);
    EXPECT_EQ(value.milliSecond(), 125);
    // Turning the value into milliseconds and back must give an equal value.
    EXPECT_EQ(RWDateTime::fromMilliseconds(value.milliSeconds()), value);
}

TEST(RWDateTime, EqualTimesHashEquallyAndAMillisecondChangesTheHash)
{
    // The two times differ by one millisecond, and that difference must change the hash.
    const RWDateTime a = RWDateTime::fromMilliseconds(1700000000123);
    const RWDateTime b = RWDateTime::fromMilliseconds(1700000000123);
    const RWDateTime c = RWDateTime::fromMilliseconds(1700000000124);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a.hash(), c.hash());
    EXPECT_TRUE(a < c);
    EXPECT_EQ(RWDateTime(RWDateTime::setNull).hash(), RWDateTime(RWDateTime::setNull).hash());
}

TEST(RWDateTime, TimesBefore1970BreakDownCorrectly)
{
    // One millisecond before the epoch must break down to millisecond 999 of the previous second,
    // not to a negative field.
    const RWDateTime value = RWDateTime::fromMilliseconds(-1);
    EXPECT_EQ(value.milliSecond(), 999);
    // In the local zone this moment may fall in 1969 or 1970, so only the upper bound is checked.
    EXPECT_EQ(value.year(RWZone::os()) <= 1970, true);
}

} // namespace
