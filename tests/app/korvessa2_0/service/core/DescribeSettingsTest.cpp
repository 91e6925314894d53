// The settings tables without a server: a type outside the description types
// leaves the response empty, and the overrides share the profile's defaults.
#include <gtest/gtest.h>

#include "app/korvessa2_0/service/describe/DescribeSettings.h"
#include "soapH.h"

TEST(DescribeSettings, UnknownTypeLeavesTheResponseEmpty)
{
    qv__DescribeResponse response;
    soap_default_qv__DescribeResponse(nullptr, &response);
    describeSettings(nullptr, 5, response);
    EXPECT_EQ(response.name, 0);
    EXPECT_EQ(response.groups.__size, 0);
}

TEST(DescribeSettings, RunOptionOverridesShareTheProfileDefaults)
{
    qv__DescribeResponse profiles, runOptions;
    describeSettings(nullptr, 0, profiles);
    describeSettings(nullptr, 4, runOptions);
    EXPECT_EQ(profiles.name, 122);
    EXPECT_EQ(profiles.groups.__size, 4);
    const qv__ConfigItem& profileFormat = profiles.groups.__ptr[0].subGroups.__ptr[0].configItems.__ptr[0];
    const qv__ConfigItem& overrideFormat = runOptions.groups.__ptr[0].subGroups.__ptr[1].configItems.__ptr[3];
    EXPECT_EQ(profileFormat.value, 1301);
    EXPECT_EQ(overrideFormat.value, 1301);
    EXPECT_EQ(profileFormat.default_enumeration_value, overrideFormat.default_enumeration_value);
}
