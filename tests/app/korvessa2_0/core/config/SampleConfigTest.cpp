// The sample configuration shipped in resources/ reads cleanly, also with every
// commented key switched on.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "ConfigTestSupport.h"

namespace {

std::string sampleText()
{
    // Reads the whole sample file, whose path comes from the KORVESSA_SAMPLE_CFG macro, into one
    // string.
    std::ifstream in(KORVESSA_SAMPLE_CFG);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(SampleConfig, ReadsAsShipped)
{
    TempDir dir;
    bool ok = false;
    auto cfg = readConfig(dir, sampleText(), &ok);
    ASSERT_TRUE(ok) << cfg->getErrorText();
    EXPECT_EQ(4150, cfg->getListenPort());
    EXPECT_EQ("SARVEX_QTL", cfg->getPersistenceDbType());
    EXPECT_EQ("korvessa.db", cfg->getPersistenceDbName());
}

TEST(SampleConfig, EveryCommentedKeyIsValid)
{
    // Drops a '#' only at the start of a line and directly before 'server.', keeping the newline
    // through $1. A line such as '# server.x', with a blank after the '#', stays a comment.
    std::string text = std::regex_replace(sampleText(), std::regex("(^|\n)#(server\\.)"), "$1$2");
    TempDir dir;
    bool ok = false;
    auto cfg = readConfig(dir, text, &ok);
    ASSERT_TRUE(ok) << cfg->getErrorText();
    // These three values come only from lines switched on above.
    EXPECT_EQ("/var/lib/korvessa/data", cfg->getDataDirectory());
    EXPECT_EQ("change-me", cfg->getPersistenceDbPassword());
    EXPECT_EQ(9, cfg->getMaxConcurrentComparisonThreads());
}

} // namespace
