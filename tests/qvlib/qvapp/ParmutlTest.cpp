// Parameter utilities.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../qvstd/RaisedMessages.h"
#include "TempDir.h"
#include "qvlib/qvapp/parmutl.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/memutl.h"

namespace {

// Numbers outside the int range, such as 3000000000 (above 2147483647), get a text naming the int
// bound, while twenty nines overflow even a long and get their own text.
TEST(ParmutlParse, IntWithItsErrorTexts)
{
    const struct {
        const char* text;
        int minimum;
        int maximum;
        int result;
        int value;
        const char* error;
    } cases[] = {
        {"42", 0, 100, 1, 42, ""},
        {"-7", -10, 10, 1, -7, ""},
        {"12a", 0, 100, 0, 0, "invalid number"},
        {"", 0, 100, 0, 0, "invalid number"},
        {"7", 10, 5, 0, 0, "low value 10 is greater than high value 5"},
        {"3", 5, 10, 0, 0, "number 3 lower than minimum 5"},
        {"11", 5, 10, 0, 0, "number 11 greater than maximum 10"},
        {"3000000000", INT32_MIN, INT32_MAX, 0, 0, "number 3000000000 greater than maximum 2147483647 int value"},
        {"-3000000000", INT32_MIN, INT32_MAX, 0, 0, "number -3000000000 lower than minimum -2147483648 int value"},
        {"99999999999999999999", 0, 1, 0, 0, "number out of range of long values"},
    };
    for (const auto& c : cases) {
        int value = -99;
        char error[QV_PARSE_ERROR_SIZE] = "";
        ASSERT_EQ(qvParseInt(c.text, &value, c.minimum, c.maximum, error), c.result) << c.text;
        EXPECT_STREQ(error, c.error) << c.text;
        // On failure value keeps -99, so a refused parse leaves the output alone.
        EXPECT_EQ(value, c.result ? c.value : -99) << c.text;
        // Without an error buffer the result is the same.
        EXPECT_EQ(qvParseInt(c.text, &value, c.minimum, c.maximum, nullptr), c.result) << c.text;
    }
}

TEST(ParmutlParse, LongHasNoThirtyTwoBitLimit)
{
    long value = 0;
    char error[QV_PARSE_ERROR_SIZE] = "";
    EXPECT_EQ(qvParseLong("3000000000", &value, 0, 4000000000L, error), 1);
    EXPECT_EQ(value, 3000000000L);
    // The out-of-bounds text for a long carries no type suffix, unlike the int overflow texts.
    EXPECT_EQ(qvParseLong("5", &value, 6, 7, error), 0);
    EXPECT_STREQ(error, "number 5 lower than minimum 6");
}

// The type's own range, 0 to 65535, is checked with an "unsigned short value" text, apart from the
// caller's bounds, which get the plain text.
TEST(ParmutlParse, UnsignedShortWithItsErrorTexts)
{
    const struct {
        const char* text;
        uint16_t minimum;
        uint16_t maximum;
        int result;
        const char* error;
    } cases[] = {
        {"70000", 0, 65535, 0, "number 70000 greater than maximum 65535 unsigned short value"},
        {"-1", 0, 65535, 0, "number -1 lower than minimum 0 unsigned short value"},
        {"5", 9, 3, 0, "low value 9 is greater than high value 3"},
        {"2", 3, 9, 0, "number 2 lower than minimum 3"},
        {"10", 3, 9, 0, "number 10 greater than maximum 9"},
        {"65535", 0, 65535, 1, ""},
    };
    for (const auto& c : cases) {
        uint16_t value = 1;
        char error[QV_PARSE_ERROR_SIZE] = "";
        ASSERT_EQ(qvParseUShort(c.text, &value, c.minimum, c.maximum, error), c.result) << c.text;
        EXPECT_STREQ(error, c.error) << c.text;
    }
}

// Words match whole and without regard to case, so "yess" fails; a refused word leaves value at 7.
TEST(ParmutlWords, BooleanWords)
{
    const struct {
        const char* word;
        int result;
        int value;
    } cases[] = {{"yes", 1, 1}, {"TRUE", 1, 1},  {"on", 1, 1}, {"1", 1, 1},     {"t", 1, 1}, {"n", 1, 0},
                 {"Off", 1, 0}, {"false", 1, 0}, {"0", 1, 0},  {"maybe", 0, 7}, {"", 0, 7},  {"yess", 0, 7}};
    for (const auto& c : cases) {
        int value = 7;
        EXPECT_EQ(qvParseBoolean(c.word, &value), c.result) << c.word;
        EXPECT_EQ(value, c.value) << c.word;
    }
}

// Only the word after the password keyword is masked, one * per character: "abc" becomes "***" and
// "def" stays.
TEST(ParmutlWords, MaskPasswordAndStripComment)
{
    const struct {
        const char* in;
        const char* masked;
    } masks[] = {{"PASSWORD \"secret\"", "PASSWORD \"******\""},
                 {"logon password  abc def", "logon password  *** def"},
                 {"no secret here", "no secret here"}};
    for (const auto& m : masks) {
        std::string text = m.in;
        // Masking and stripping edit the string's own buffer in place.
        qvMaskPassword(&text[0]);
        EXPECT_EQ(text, m.masked);
    }
    const struct {
        const char* in;
        const char* out;
    } comments[] = {{"a b -- note", "a b "},
                    {"a '--x' b -- c", "a '--x' b "},
                    {"a 'b' -- it's", "a 'b' -- it's"}, // the apostrophe hides the comment
                    {"a -- b\n", "a \n"},
                    {"-- all", ""},
                    {"none", "none"}};
    // A -- outside quotes cuts the rest of the text but keeps the line end: "a -- b\n" gives "a
    // \n".
    for (const auto& c : comments) {
        std::string text = c.in;
        qvStripComment(&text[0]);
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    // Leading blanks are allowed, but the text must then start and end with a quote.
    EXPECT_EQ(qvIsQuoted("  'a'"), 1);
    EXPECT_EQ(qvIsQuoted("'a"), 0);
    EXPECT_EQ(qvIsQuoted("a'b'"), 0);
}

TEST(ParmutlWords, KeywordValueStartupParamAndRange)
{
    // "PORT" finds "port 5000": the keyword's case is ignored and the value runs to the comma; the
    // returned text is freed with qvFree.
    char* value = qvGetKeywordValue("HOST, port 5000,x", "PORT");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "5000");
    qvFree(value);
    // A keyword with no value gives null.
    EXPECT_EQ(qvGetKeywordValue("port ,  ", "PORT"), nullptr);

    RaisedMessages raised;
    char a0[] = "prog", a1[] = "-name", a2[] = "one", a3[] = "-name", a4[] = "two";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    char* slot = nullptr;
    int index = 1;
    // Index 1 points at the option; the call moves it on to the value, index 2, and stores "one".
    EXPECT_EQ(qvGetStartupParam(&slot, argv, &index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(slot, "one");
    index = 3;
    EXPECT_EQ(qvGetStartupParam(&slot, argv, &index), 1);
    EXPECT_STREQ(slot, "two");
    index = 4;
    // Index 4 is the last argument, so no value follows and the call fails.
    EXPECT_EQ(qvGetStartupParam(&slot, argv, &index), 0);
    qvFree(slot);
    // Two messages are raised over the three calls.
    EXPECT_EQ(raised.numbers(), (std::vector<int>{33, 34}));

    raised.clear();
    // A k suffix is accepted and not multiplied: 42k gives 42.
    EXPECT_EQ(qvValidateParamRange("SIZE", "42k", 1, 100), 42);
    // 420 is above the maximum 100, yet it comes back as is, with 218 raised.
    EXPECT_EQ(qvValidateParamRange("SIZE", "420", 1, 100), 420);
    EXPECT_EQ(raised.numbers(), std::vector<int>{218});
}

// Quoted text gives what lies inside the quotes; unquoted text gives the rest after leading
// blanks; "0123456789" needs 11 bytes with its terminator, too many for the 8-byte buffer, which
// stays empty.
TEST(ParmutlWords, SettingValueRule)
{
    const struct {
        const char* text;
        int result;
        const char* value;
    } cases[] = {{"\"abc\" def", QV_SETTING_QUOTED, "abc"}, {"  abc def", QV_SETTING_WHOLE, "abc def"},
                 {"'it'", QV_SETTING_QUOTED, "it"},         {"\"abc", QV_SETTING_MISSING, ""},
                 {"   ", QV_SETTING_MISSING, ""},           {"0123456789", QV_SETTING_TOO_LONG, ""}};
    for (const auto& c : cases) {
        char value[8] = "";
        EXPECT_EQ(qvParseSettingValue(c.text, value, sizeof(value)), c.result) << c.text;
        EXPECT_STREQ(value, c.value) << c.text;
    }
}

// Every command qvGetNextCommand gives for the text, in order.
std::vector<std::string> commandsOf(const std::string& text, int echo = 0)
{
    std::vector<std::string> out;
    FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // One buffer is reused; each command is copied out before the next call.
    std::vector<char> command(QV_COMMAND_SIZE);
    while (qvGetNextCommand(command.data(), input, echo))
        out.emplace_back(command.data());
    std::fclose(input);
    return out;
}

TEST(ParmutlCommands, LinesCommandsAndSubstitution)
{
    setenv("QVTEST_VALUE", "v1", 1);
    unsetenv("QVTEST_UNSET");
    RaisedMessages raised;
    const struct {
        const char* text;
        std::vector<std::string> commands;
    } cases[] = {
        {"TABLE a\nb,\nc;\nNEXT x;\n", {"TABLE a b, c", "NEXT x"}},
        {"MAP a.\n   b;\n", {"MAP a.b"}},
        {"-- note\ncomment here\nSET x -- tail\n", {"SET x"}},
        {"SET ??a ?QVTEST_VALUE\n", {"SET ?a v1"}},
        {"SET ?QVTEST_UNSET\n", {"SET ?QVTEST_UNSET"}},
        {"SET a\r\nSET b  \n", {"SET a", "SET b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandsOf(c.text), c.commands) << c.text;
    // Exactly one message is raised across all six cases.
    EXPECT_EQ(raised.numbers(), std::vector<int>{30});
}

TEST(ParmutlCommands, ObeyFilesAndLimits)
{
    TempDir dir;
    // The inner file itself holds an OBEY.
    dir.write("inner", "SET inner\nOBEY other\n");
    RaisedMessages raised;
    const std::string text = "OBEY " + dir.file("inner") + "\nSET outer\n";
    // The nested OBEY gives no command and raises 270; reading then returns to the outer stream.
    EXPECT_EQ(commandsOf(text), (std::vector<std::string>{"SET inner", "SET outer"}));
    EXPECT_EQ(raised.numbers(), std::vector<int>{270});
    // After the file ends, the shared state shows no OBEY active.
    EXPECT_EQ(qvGetParameterFileState()->obeyActive, 0);

    raised.clear();
    EXPECT_EQ(commandsOf("OBEY " + dir.file("missing") + "\nOBEY\n"), std::vector<std::string>{});
    EXPECT_EQ(raised.numbers(), (std::vector<int>{267, 269}));

    // A command past 49999 characters is reported and dropped whole.
    raised.clear();
    // "TABLE " plus 30000 a, one joining blank and 30000 b make 6 + 30000 + 1 + 30000 = 60007
    // characters before "c;", so TABLE is dropped with 394.
    std::string huge = "TABLE " + std::string(30000, 'a') + "\n" + std::string(30000, 'b') + "\nc;\nSET after\n";
    EXPECT_EQ(commandsOf(huge), std::vector<std::string>{"SET after"});
    EXPECT_EQ(raised.numbers(), std::vector<int>{394});

    // Input that ends inside a command gives no command.
    raised.clear();
    // TABLE waits for a ; and the input ends first.
    EXPECT_EQ(commandsOf("TABLE a\nb\n"), std::vector<std::string>{});
    EXPECT_EQ(raised.numbers(), std::vector<int>{396});
}

} // namespace
