/*
 * Checks how the error context turns operating-system error codes into text: a known code gives
 * the system's wording, code 0 reads the calling thread's errno, an unknown code gives an empty
 * string, and no text ends in a blank or a line break.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "qvlib/qvlog/msgContext.h"

namespace {

TEST(GetOSErrorText, GivesTheSystemTextForACode)
{
    CErrorContext* context = CErrorContext::GetErrorContext();
    ASSERT_NE(context, nullptr);
    // A second call returning the same pointer shows the context is kept, not made anew on each
    // call.
    EXPECT_EQ(context, CErrorContext::GetErrorContext());
    EXPECT_STREQ(context->GetOSErrorText(ENOENT), "No such file or directory");
    EXPECT_STREQ(context->GetOSErrorText(EACCES), "Permission denied");
}

TEST(GetOSErrorText, CodeZeroTakesTheLastErrorOfTheCallingThread)
{
    CErrorContext* context = CErrorContext::GetErrorContext();
    errno = EEXIST;
    EXPECT_STREQ(context->GetOSErrorText(0), "File exists");
}

TEST(GetOSErrorText, UnknownCodeGivesTheEmptyText)
{
    CErrorContext* context = CErrorContext::GetErrorContext();
    EXPECT_STREQ(context->GetOSErrorText(987654), "");
}

TEST(GetOSErrorText, TextHasNoTrailingBlanksOrLineEnds)
{
    CErrorContext* context = CErrorContext::GetErrorContext();
    for (uint32_t code = 1; code < 140; ++code) {
        const std::string text = context->GetOSErrorText(code);
        if (text.empty())
            continue;
        const char last = text.back();
        EXPECT_TRUE(last != ' ' && last != '\r' && last != '\n') << code;
    }
}

} // namespace
