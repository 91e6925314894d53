// The command-file interpreter, word lists and item lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../qvstd/RaisedMessages.h"
#include "TempDir.h"
#include "qvlib/qvapp/parmscn.h"

namespace {

// Every command the interpreter gives for the text, in order.
std::vector<std::string> commandsOf(const std::string& text, int echo = 0)
{
    std::vector<std::string> out;
    // fmemopen serves the text as a FILE stream read in place, so the interpreter reads it as it
    // would a command file; the string must outlive the stream.
    FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // One buffer is reused for every call; each command is copied out into a string before the
    // next call overwrites it.
    std::vector<char> command(CI_COMMAND_SIZE);
    while (ci_get_next_cmd(command.data(), input, echo))
        out.emplace_back(command.data());
    std::fclose(input);
    return out;
}

using Commands = std::vector<std::string>;

// Trailing blanks show where a line end became a blank: in "SET ab&\ncd\n" the & joins with no
// blank and the final newline leaves one, giving "SET abcd ", while a ; ends a command with
// nothing added.
TEST(CommandFile, CommandsOfTheFile)
{
    // Collects messages from every case, so the check after the loop sees them all together.
    RaisedMessages raised;
    const struct {
        const char* what;
        const char* text;
        Commands commands;
    } cases[] = {
        {"& joins the next line directly", "SET ab&\ncd\n", {"SET abcd "}},
        {"; ends a command; the next keeps its blank", "a; b\n", {"a", " b "}},
        {"a quoted ; stays inside", "SET 'x;y' \"p;q\"\n", {"SET 'x;y' \"p;q\" "}},
        {"MAP runs to its ;", "MAP a\nb;\n", {"MAP a b"}},
        {"comments give nothing", "-- note\nCOMMENT x\n  -- indented\nSET a -- tail\n", {"SET a  "}},
        {"-- inside quotes stays", "SET '--x' y -- z\n", {"SET '--x' y  "}},
        {"after SEMICOLONTERMINATE commands run to ;",
         "SEMICOLONTERMINATE\nSET a\nb;\nSET c;\n",
         {"SEMICOLONTERMINATE ", "SET a b", "SET c"}},
        {"a quoted text broken over lines joins", "MAP \"ab\"\n\"cd\";\n", {"MAP \"abcd\""}},
        {"a two-parameter macro",
         "MACRO #m\nPARAMS (#a, #b)\nBEGIN\nSET #a #b\nEND\n#m(12, 'a b')\n",
         {"SET 12 'a b' "}},
        {"an invocation whose ) is on a later line",
         "MACRO #m\nPARAMS (#a)\nBEGIN\nSET #a\nEND\n#m(\n7)\n",
         {"SET 7 "}},
        {"macros call macros", "MACRO #in\nBEGIN\nIN\nEND\nMACRO #out\nBEGIN\nOUT #in()\nEND\n#out()\n", {"OUT IN "}},
        {"an undefined macro is text", "SET #nosuch\n", {"SET #nosuch "}},
        {"a CR before the line end is dropped", "SET a\r\nSET b\r\n", {"SET a ", "SET b "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandsOf(c.text), c.commands) << c.what;
    EXPECT_EQ(raised.numbers(), std::vector<int>{}) << raised.numbers().size();
}

// Each input ends with a good command to show that reading carries on after the fault; clear()
// keeps each expectation to its own input.
TEST(CommandFile, MacroErrors)
{
    RaisedMessages raised;
    const std::string define = "MACRO #m\nPARAMS (#a, #b)\nBEGIN\nSET #a #b\nEND\n";
    // Two parameters but one value: the call gives no command and only the next line comes out.
    EXPECT_EQ(commandsOf(define + "#m(12)\nSET next\n"), Commands{"SET next "});
    EXPECT_EQ(raised.numbers(), std::vector<int>{274});
    EXPECT_EQ(raised.text(274), "The macro #m takes 2 values but was given 1");

    raised.clear();
    // Strict checking keeps the undefined #name as text but now raises 277.
    EXPECT_EQ(commandsOf("MACROSTRICTCHECKING\nSET #nosuch\n"), Commands{"SET #nosuch "});
    EXPECT_EQ(raised.numbers(), std::vector<int>{277});

    raised.clear();
    // A second definition of #m and a nameless MACRO raise 280 then 282, and neither body, X nor
    // Y, comes out.
    EXPECT_EQ(commandsOf(define + "MACRO #m\nBEGIN\nX\nEND\nMACRO\nBEGIN\nY\nEND\nSET z\n"), Commands{"SET z "});
    EXPECT_EQ(raised.numbers(), (std::vector<int>{280, 282}));

    raised.clear();
    // The input ends inside the body, with no END.
    EXPECT_EQ(commandsOf("MACRO #u\nBEGIN\nX\n"), Commands{});
    EXPECT_EQ(raised.numbers(), std::vector<int>{268});
}

TEST(CommandFile, SubstitutedVariablesAreLoggedButNotPasswords)
{
    // The final 1 lets setenv overwrite a value that is already set.
    setenv("DBUSER", "u", 1);
    setenv("PASSWORD", "x", 1);
    setenv("QVTEST_SPLIT", "a;b", 1);
    RaisedMessages raised;
    EXPECT_EQ(commandsOf("SET ?DBUSER ?PASSWORD ?QVTEST_UNSET_NAME\n"), Commands{"SET u x ?QVTEST_UNSET_NAME "});
    EXPECT_NE(raised.console().find("?DBUSER = u"), std::string::npos);
    EXPECT_EQ(raised.console().find("?PASSWORD"), std::string::npos);
    // Checking "= x" as well shows the value is not logged under any label.
    EXPECT_EQ(raised.console().find("= x"), std::string::npos);
    // A substituted ; splits the command as a typed one would, giving "SET a" and "b ".
    EXPECT_EQ(commandsOf("SET ?QVTEST_SPLIT\n"), (Commands{"SET a", "b "}));
    unsetenv("PASSWORD");
    unsetenv("DBUSER");
    unsetenv("QVTEST_SPLIT");
}

TEST(CommandFile, EchoMasksPasswordsAndNolistSilencesTraces)
{
    RaisedMessages raised;
    // With echo 1 the line reaches the console masked: "secret" has 6 letters and becomes
    // "******".
    commandsOf("SET PASSWORD \"secret\"\n", 1);
    EXPECT_NE(raised.console().find("PASSWORD \"******\""), std::string::npos);
    EXPECT_EQ(raised.console().find("secret"), std::string::npos);

    raised.clear();
    commandsOf("NOLIST\nCMDTRACE DETAIL\nMACRO #m\nBEGIN\nX\nEND\n#m()\n", 1);
    // Only the lines before NOLIST are echoed; no trace follows.
    EXPECT_EQ(raised.console(), "NOLIST\n");
}

TEST(CommandFile, CapacitiesEndTheRunawayCases)
{
    TempDir dir;
    const std::string self = dir.file("self");
    // The file includes itself, so includes nest until the capacity is met, and each copy gives
    // its SET x as the chain unwinds.
    dir.write("self", "INCLUDE " + self + "\nSET x\n");
    RaisedMessages raised;
    // 29 files open on top of the first: the thirtieth include is refused.
    const Commands nested = commandsOf("INCLUDE " + self + "\n");
    EXPECT_EQ(nested.size(), 29u);
    EXPECT_EQ(raised.numbers(), std::vector<int>{288});

    raised.clear();
    // #r calls itself without end; 289 stops the expansion and the next line still comes through.
    EXPECT_EQ(commandsOf("MACRO #r\nBEGIN\n#r()\nEND\n#r()\nSET after\n"), Commands{"SET after "});
    EXPECT_EQ(raised.numbers(), std::vector<int>{289});

    raised.clear();
    // 300 lines of 999 'a' joined by & build one line of 299700 characters; it is dropped whole
    // with 290.
    std::string continued;
    for (int i = 0; i < 300; ++i)
        continued += std::string(999, 'a') + "&\n";
    continued += "end\nSET after\n";
    EXPECT_EQ(commandsOf(continued), Commands{"SET after "});
    EXPECT_EQ(raised.numbers(), std::vector<int>{290});

    raised.clear();
    // A single 6000-character line with no & meets the same 290.
    EXPECT_EQ(commandsOf(std::string(6000, 'b') + "\nSET after\n"), Commands{"SET after "});
    EXPECT_EQ(raised.numbers(), std::vector<int>{290});
}

TEST(CommandFile, DirectiveLinesAreConsumedWhole)
{
    TempDir dir;
    dir.write("inc", "SET inc\n");
    RaisedMessages raised;
    // SET lost follows a ; on the INCLUDE line yet never comes out.
    EXPECT_EQ(commandsOf("INCLUDE " + dir.file("inc") + "; SET lost\nSET main\n"), (Commands{"SET inc ", "SET main "}));
    EXPECT_EQ(commandsOf("OBEY\nINCLUDE " + dir.file("none") + "\n"), Commands{});
    // raised is not cleared between the two calls, so this holds both calls' messages in the order
    // raised.
    EXPECT_EQ(raised.numbers(), (std::vector<int>{271, 269, 267}));
}

TEST(WordList, SplitsAndGrows)
{
    qvWordList list;
    // A capacity of 2 forces the list to grow when three words are found.
    ASSERT_TRUE(qvWordListInit(&list, 2));
    const char* text = " ab;c\t\tdef \n";
    // A length of -1 splits the whole NUL-terminated text; runs of separators make no empty words,
    // so the words are ab, c and def.
    ASSERT_TRUE(qvSplitWords(text, -1, &list, " ;\t\n"));
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(std::string(list.starts[2], static_cast<size_t>(list.lengths[2])), "def");
    EXPECT_GE(list.capacity, 3);
    // Within the first 4 characters, " ab;", only ab is found, and the earlier count of 3 is
    // replaced, not added to.
    ASSERT_TRUE(qvSplitWords(text, 4, &list, " ;\t\n"));
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.lengths[0], 2);
    // Case is ignored, but the whole word must match.
    EXPECT_TRUE(ci_word_is("Map", 3, "MAP"));
    EXPECT_FALSE(ci_word_is("MAPS", 4, "MAP"));
    qvWordListFree(&list);
}

// The lists as texts: items joined by "|", "=" after an item with a value.
std::vector<std::string> listsOf(const char* text, int* result, std::string* error)
{
    qvItemList* lists = nullptr;
    int count = 0;
    char errorText[128] = "";
    *result = qvParseItemList(text, &lists, &count, errorText);
    *error = errorText;
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string s;
        for (int j = 0; j < lists[i].itemCount; ++j) {
            const qvItem& item = lists[i].items[j];
            // A "q" or "p" suffix marks a quoted or parenthesised item; e.g. "a b=c, d" gives
            // "a|b=|c" and "d".
            s += (j ? "|" : "") + std::string(item.text) + (item.hasValue ? "=" : "") +
                 (item.kind == QV_ITEM_QUOTED          ? "q"
                  : item.kind == QV_ITEM_PARENTHESISED ? "p"
                                                       : "");
        }
        out.push_back(s);
    }
    if (*result)
        qvFreeItemLists(lists, count);
    return out;
}

TEST(ItemList, ParsesListsAndItems)
{
    // Commas separate lists and blanks separate items; doubled quotes stay doubled; an @name keeps
    // its parentheses, nested ones too, in one item; "a,,b" gives two lists, not three.
    const struct {
        const char* text;
        int result;
        std::vector<std::string> lists;
        const char* error;
    } cases[] = {
        {"a b=c, d", 1, {"a|b=|c", "d"}, ""},
        {"a=,", 0, {}, "missing item"},
        {"a =", 0, {}, "missing item"},
        {"'it''s'", 1, {"it''sq"}, ""},
        {"f(x y)", 1, {"f|x yp"}, ""},
        {"(a (b) ')')", 1, {"a (b) ')'p"}, ""},
        {"@fn(a, (b)) z", 1, {"@fn(a, (b))|z"}, ""},
        {"", 1, {""}, ""},
        {"'open", 0, {}, "unterminated quote"},
        {"(open", 0, {}, "could not find close parantheses"},
        {"@fn", 0, {}, "could not find open parantheses"},
        {"a,,b", 1, {"a", "b"}, ""},
    };
    for (const auto& c : cases) {
        int result = -1;
        std::string error;
        EXPECT_EQ(listsOf(c.text, &result, &error), c.lists) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ItemList, LimitsAndCounts)
{
    // 1001 "x," pairs are more lists than the parser accepts.
    std::string many;
    for (int i = 0; i < 1001; ++i)
        many += "x,";
    int result = -1;
    std::string error;
    listsOf(many.c_str(), &result, &error);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, "too many lists");

    qvItemList* lists = nullptr;
    int count = 0;
    char errorText[128];
    ASSERT_EQ(qvParseItemList("a b c d", &lists, &count, errorText), 1);
    EXPECT_EQ(qvCheckItemCount(&lists[0], 0, 3, 3), 1);
    EXPECT_EQ(qvCheckItemCount(&lists[0], 1, 3, 5), 0);
    EXPECT_EQ(qvCheckItemCount(&lists[0], 1, 0, 2), 1);
    qvFreeItemLists(lists, count);
    // A null text reports success.
    EXPECT_EQ(qvParseItemList(nullptr, &lists, &count, errorText), 1);
}

} // namespace
