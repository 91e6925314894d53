// The global settings record and its defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qvlib/qvstd/config.h"

namespace {

// Expects the defaults the record holds when no GLOBALS file is read, so it relies on running
// before the later cases here change the user name and flags; each value is read through the
// record or its accessors, and the report file and program name start empty.
TEST(GlobalSettings, DefaultsWithoutAGlobalsFile)
{
    qvGlobalSettings* settings = qvGetGlobalSettings();
    EXPECT_EQ(settings->initialised, 1);
    EXPECT_STREQ(qvGetManagerName(), "QVSMGR");
    EXPECT_STREQ(settings->userName, "QVSUSER");
    EXPECT_EQ(settings->charsetId, -1);
    EXPECT_EQ(settings->strictCharset, 1);
    EXPECT_EQ(settings->abendStatus, 0);
    EXPECT_EQ(settings->pauseBeforeExit, 0);
    EXPECT_STREQ(qvGetProgramName(), "");
    EXPECT_EQ(*qvGetReportFile(), nullptr);
    EXPECT_STREQ(qvGetCheckpointTable(), "");
    EXPECT_EQ(qvGetColumnOutputOptions()->optionA, 1);
    EXPECT_EQ(settings->otherSettingB, 20000000);
}

TEST(GlobalSettings, UserNameIsSetUnlessGlobalsNamedTheSchema)
{
    qvSetUserName("SCOTT");
    EXPECT_STREQ(qvGetGlobalSettings()->userName, "SCOTT");
    // With schemaFromGlobals set, qvSetUserName leaves the stored name alone, so "OTHER" does not
    // replace "SCOTT".
    qvGetGlobalSettings()->schemaFromGlobals = 1;
    qvSetUserName("OTHER");
    EXPECT_STREQ(qvGetGlobalSettings()->userName, "SCOTT");
    qvGetGlobalSettings()->schemaFromGlobals = 0;
    // A 400-character name is cut to fit the fixed userName array, leaving room for the
    // terminator, so its length is the array size minus one.
    std::string longName(400, 'n');
    qvSetUserName(longName.c_str());
    EXPECT_EQ(std::strlen(qvGetGlobalSettings()->userName), sizeof(qvGetGlobalSettings()->userName) - 1);
    // Restores the default so later cases in the same process see QVSUSER again.
    qvSetUserName("QVSUSER");
}

TEST(GlobalSettings, FlagSetters)
{
    // Each setter turns its flag on, leaving it at 1.
    qvSetSettingsFlagA();
    qvSetSettingsFlagB();
    EXPECT_EQ(qvGetGlobalSettings()->settingsFlagA, 1);
    EXPECT_EQ(qvGetGlobalSettings()->settingsFlagB, 1);
}

} // namespace
