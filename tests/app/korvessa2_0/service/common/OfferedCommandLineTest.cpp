// The korvcli line that RunJobModify offers: it names the profile override,
// and a name that a shell would read as more than one word, or as anything
// but text, is quoted so that the pasted line runs that job and nothing else.
#include <gtest/gtest.h>

#include "app/korvessa2_0/service/run/OfferedCommandLine.h"

TEST(OfferedCommandLine, NamesTheJobAndTheProfileOverrideAsShellWords)
{
    const struct {
        const char* job;
        const char* profile;
        const char* line;
    } cases[] = {
        {"J", "", "korvcli -job J"},
        {"nightly-1.a", "p_2", "korvcli -job nightly-1.a -rP p_2"},
        {"two words", "$default", "korvcli -job 'two words' -rP '$default'"},
        {"it's", "", "korvcli -job 'it'\\''s'"},
        {"x;rm -rf ~", "`id`", "korvcli -job 'x;rm -rf ~' -rP '`id`'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, offeredCommandLine(c.job, c.profile)) << c.job;
}
