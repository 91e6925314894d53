// Session parameters from a profile and the run options, and the run options.
#include <gtest/gtest.h>

#include <string>

#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/settings/SessionParams.h"

namespace {

// Builds a profile from attribute-number and text pairs, so a test can set only the attributes it
// checks.
QVProfile profileWith(std::initializer_list<std::pair<int32_t, const char*>> settings)
{
    QVProfile profile;
    for (const auto& s : settings)
        profile.setValue(QVProfile::toAttribute(s.first), QVProfileValue(s.second, false));
    return profile;
}

TEST(SessionParams, AProfileWithoutAttributesKeepsTheDefaults)
{
    SessionParams params;
    params.setFromProfile(QVProfile());
    params.setFromRunOptions(RunOptions());
    // These are the values an empty profile followed by empty run options leaves in place. A CPU
    // of -1 stands for none chosen, while ports start at 0.
    EXPECT_EQ(60, params.getAgentTimeoutSecs());
    EXPECT_EQ(5000, params.getOosXmlChunkSize());
    EXPECT_EQ(4, params.getMaxParallelCompares());
    EXPECT_EQ(3, params.getAgeOosFiles());
    for (bool isSource : {true, false}) {
        EXPECT_EQ(-1, params.getInitialCompareNskSettings(isSource).cpu);
        EXPECT_EQ(-1, params.getCoosNskSettings(isSource).cpu);
        EXPECT_EQ(0, params.getInitialCompareNskSettings(isSource).agentPort);
    }
    EXPECT_EQ(1, params.getSortMemory());
    EXPECT_EQ(1, params.getSortThreads());
    EXPECT_EQ(600, params.getMemoryRetryInterval());
    EXPECT_TRUE(params.isOosBinary());
    EXPECT_FALSE(params.isOosXml());
    EXPECT_TRUE(params.isConcurrentWithInitCompare());
    EXPECT_TRUE(params.isTimerStats());
    EXPECT_FALSE(params.isSkipCoosStep());
    EXPECT_FALSE(params.isUnsortedInput());
}

TEST(SessionParams, ReportIntervalSplitsIntoMinutesAndSeconds)
{
    struct Case {
        const char* text;
        int32_t minutes, seconds;
    };
    // The text is read as a total number of seconds and split with C++ truncating division: 90
    // gives 1 and 30, and -90 gives -1 and -30. Leading spaces are skipped and trailing characters
    // ignored ("  59x" gives 59), and text with no number gives 0.
    const Case cases[] = {{"90", 1, 30}, {"-90", -1, -30}, {"abc", 0, 0}, {"  59x", 0, 59}};
    for (const Case& c : cases) {
        SessionParams params;
        // Attributes 206, 306 and 402 all share the same parsing, so one text checks the initial
        // report interval, the COOS report interval and the confirm delay together.
        params.setFromProfile(profileWith({{206, c.text}, {306, c.text}, {402, c.text}}));
        EXPECT_EQ(c.minutes, params.getInitReportIntervalMinutes()) << c.text;
        EXPECT_EQ(c.seconds, params.getInitReportIntervalSeconds()) << c.text;
        EXPECT_EQ(c.minutes, params.getCoosReportIntervalMinutes()) << c.text;
        EXPECT_EQ(c.seconds, params.getCoosReportIntervalSeconds()) << c.text;
        EXPECT_EQ(c.minutes, params.getConfirmDelayMinutes()) << c.text;
        EXPECT_EQ(c.seconds, params.getConfirmDelaySeconds()) << c.text;
    }
}

TEST(SessionParams, ProfileConversions)
{
    SessionParams trueText;
    // Boolean text is case-sensitive: "True" does not count as true. Word values select flags: 401
    // "no" clears concurrency, 901 "server" sets unsorted input, and 201 and 301 choose which
    // summary events fire.
    trueText.setFromProfile(profileWith({{1007, "True"},
                                         {1004, "true"},
                                         {1006, "true"},
                                         {1009, "true"},
                                         {1002, "false"},
                                         {1001, "false"},
                                         {401, "no"},
                                         {901, "server"},
                                         {201, "warning"},
                                         {301, "info"},
                                         {703, "$AB*"}}));
    EXPECT_FALSE(trueText.isCheckInFlightRows());
    EXPECT_TRUE(trueText.isCheckInSyncRows());
    EXPECT_FALSE(trueText.isOutputInSyncRows());
    EXPECT_FALSE(trueText.isOutputInFlightRows());
    EXPECT_FALSE(trueText.isTimerStats());
    EXPECT_TRUE(trueText.isSkipCoosStep());
    EXPECT_FALSE(trueText.isConcurrentWithInitCompare());
    EXPECT_TRUE(trueText.isUnsortedInput());
    EXPECT_FALSE(trueText.isInitSummaryInfoEvent());
    EXPECT_TRUE(trueText.isInitSummaryErrEvent());
    EXPECT_TRUE(trueText.isCoosSummaryInfoEvent());
    EXPECT_FALSE(trueText.isCoosSummaryErrEvent());
    EXPECT_EQ("$AB*", trueText.getInitialCompareNskSettings(true).processName);

    // Ports and priorities change only for a number other than 0; a CPU always.
    SessionParams ports;
    // An empty CPU text sets the source CPU to 0, replacing -1. Port 0 and an empty priority leave
    // their default of 0.
    ports.setFromProfile(profileWith({{603, "0"}, {604, "7001"}, {701, ""}, {702, ""}, {705, "150"}}));
    EXPECT_EQ(0, ports.getInitialCompareNskSettings(true).agentPort);
    EXPECT_EQ(7001, ports.getInitialCompareNskSettings(false).agentPort);
    EXPECT_EQ(0, ports.getInitialCompareNskSettings(true).cpu);
    EXPECT_EQ(0, ports.getInitialCompareNskSettings(true).priority);
    EXPECT_EQ(150, ports.getInitialCompareNskSettings(false).priority);
}

TEST(SessionParams, OutputFormatFromProfileAndFromRunOptions)
{
    struct Case {
        const char* profileText;
        const char* optionText; // empty: no override
        bool xml, binary;
    };
    // The profile accepts "none" only in lower case, so "NONE" keeps the binary-only default. The
    // run option accepts "NONE" and replaces the profile's choice outright, as "xml" overridden by
    // "NONE" shows.
    const Case cases[] = {
        {"xml", "", true, false},       {"both", "", true, true},      {"none", "", false, false},
        {"NONE", "", false, true},      {"xml", "NONE", false, false}, {"none", "binary", false, true},
        {"binary", "both", true, true},
    };
    for (const Case& c : cases) {
        RunOptions options;
        // An empty option text means the OOSFormat override is never set, so the profile's format
        // stands.
        if (*c.optionText)
            options.setOption(RunOptions::OOSFormat, c.optionText);
        SessionParams params;
        params.setFromProfile(profileWith({{1301, c.profileText}}));
        params.setFromRunOptions(options);
        EXPECT_EQ(c.xml, params.isOosXml()) << c.profileText << "/" << c.optionText;
        EXPECT_EQ(c.binary, params.isOosBinary()) << c.profileText << "/" << c.optionText;
    }
}

TEST(SessionParams, RunOptionsOverrideTheProfile)
{
    RunOptions options;
    options.setOption(RunOptions::MaxParallelCompares, "8");
    // The second value is ignored, as the expected 8 shows. The first value set for this option is
    // the one kept.
    options.setOption(RunOptions::MaxParallelCompares, "2");
    options.setOption(RunOptions::DoCOOSStep, "false");
    options.setOption(RunOptions::COOSConfirmDelaySecs, "125");
    options.setOption(RunOptions::OOSXMLChunkSize, "100");
    SessionParams params;
    // Each profile value here is overridden: 1303 "6" by 8, 1302 "7" by 100, and 402 "30" by 125
    // seconds, which splits into 2 minutes 5 seconds. DoCOOSStep "false" sets skip even though
    // 1001 is "true".
    params.setFromProfile(profileWith({{1303, "6"}, {1001, "true"}, {402, "30"}, {1302, "7"}}));
    params.setFromRunOptions(options);
    EXPECT_EQ(8, params.getMaxParallelCompares());
    EXPECT_TRUE(params.isSkipCoosStep());
    EXPECT_EQ(2, params.getConfirmDelayMinutes());
    EXPECT_EQ(5, params.getConfirmDelaySeconds());
    EXPECT_EQ(100, params.getOosXmlChunkSize());
}

TEST(RunOptions, SwitchesTraceBitsAndOverrides)
{
    RunOptions options;
    options.setOption(RunOptions::ReviewOOS, "true");
    options.setOption(RunOptions::ReviewOOS, "false");
    // None of these spellings turns the switch on, so only some other text, presumably "true",
    // sets it.
    for (const char* text : {"TRUE", "True", "1"}) {
        options.setOption(RunOptions::GenerateOOSXML, text);
        EXPECT_FALSE(options.isGenerateOOSXML()) << text;
    }
    options.setOption(RunOptions::TracingAgentRHS, "true");
    EXPECT_FALSE(options.isReviewOOS());
    EXPECT_TRUE(options.isTraceAgentRHS());
    EXPECT_FALSE(options.isTraceAgentCOOS());

    struct Case {
        const char* text;
        int32_t trace;
    };
    // Numbers follow base prefixes: "010" is octal 8 and "0x10" is hex 16. Leading spaces and a
    // sign are accepted, trailing text is ignored, and "none" gives 0.
    const Case cases[] = {{" -3", -3}, {"none", 0}, {"010", 8}, {"12 bits", 12}, {"0x10", 16}};
    for (const Case& c : cases) {
        options.setOption(RunOptions::TracingServer, c.text);
        EXPECT_EQ(c.trace, options.getServerTrace()) << c.text;
    }
    // The trace is now 16 from "0x10". The check is true when any bit is shared: 16 & 0x11 is 16,
    // but 16 & 1 is 0.
    EXPECT_TRUE(options.isServerTraceSet(0x11));
    EXPECT_FALSE(options.isServerTraceSet(1));

    // Neither 1806 nor the unknown 4242 creates an override. An option that was never set reads
    // back as empty.
    options.setOption(1806, "other profile");
    options.setOption(4242, "x");
    EXPECT_EQ("", options.getOverride(1806));
    EXPECT_EQ("", options.getOverride(RunOptions::COOSConfirmDelaySecs));
    bool isDefault = false;
    options.setOption(RunOptions::COOSConfirmDelaySecs, "45");
    // An explicit override is returned as the value and clears isDefault.
    EXPECT_EQ("45", options.getValue(RunOptions::COOSConfirmDelaySecs, &isDefault));
    EXPECT_FALSE(isDefault);
    // Without a loaded default profile a setting without override is empty.
    EXPECT_EQ("", options.getValue(RunOptions::OOSFormat, &isDefault));
    EXPECT_TRUE(isDefault);
}

} // namespace
