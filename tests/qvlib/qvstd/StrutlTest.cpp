/*
 * Table-driven checks of the string helpers: case-insensitive comparison and search, upshifting
 * that spares quoted text and paths, trimming, single-character edits, size-limited in-place
 * replacement, a bounded printf, wildcard matching, and tokenizers that advance a cursor and set
 * an end flag. Most functions edit their argument in place, so literals are first copied into
 * writable arrays or vectors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvlib/qvstd/strutl.h"

TEST(Strutl, CaseInsensitiveComparison)
{
    struct Case {
        const char *a, *b;
        size_t n;
        int full, bounded;
    };
    // The columns are the full compare, then the bounded one over n characters; for ABx/abY with n
    // 2 only "ab" is compared, so bounded gives 0 while full gives -1.
    const Case cases[] = {
        {"ABx", "abY", 2, -1, 0},
        {"abc", "ABC", 10, 0, 0},
        {"ab", "abc", 3, -1, -1}, // the end counts as the smallest
        {"b", "A", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        EXPECT_EQ(qvStrCaseCmp(c.a, c.b), c.full);
        EXPECT_EQ(qvStrNCaseCmp(c.a, c.b, c.n), c.bounded);
    }
    // With n 3 the differing third character is reached, so the bounded result is no longer 0.
    EXPECT_NE(qvStrNCaseCmp("ABx", "abY", 3), 0);
    const char* t = "one Two three";
    // The search ignores case and returns a pointer into t at offset 4, where Two starts.
    EXPECT_EQ(qvStrCaseStr(t, "TWO"), t + 4);
    EXPECT_EQ(qvStrCaseStr(t, "four"), nullptr);
}

TEST(Strutl, UpshiftOutsideQuotes)
{
    // The slash-led path and the quoted words keep their case, and in the expected text the tab
    // has become a blank.
    char a[] = "obey /Home/Data/File.txt, 'quoted word' tail\tx";
    qvUpshiftNotQuotedNotDir(a);
    EXPECT_STREQ(a, "OBEY /Home/Data/File.txt, 'quoted word' TAIL X");
    // The plain variant upshifts the path too but still spares the double-quoted word.
    char b[] = "obey /Home/x \"q\" z";
    qvUpshiftNotQuoted(b);
    EXPECT_STREQ(b, "OBEY /HOME/X \"q\" Z");
    // A path with a drive letter and backslashes is spared only up to the comma; the word after it
    // is upshifted.
    char c[] = "open C:\\Dir\\Sub,lower";
    qvUpshiftNotQuotedNotDir(c);
    EXPECT_STREQ(c, "OPEN C:\\Dir\\Sub,LOWER");
}

TEST(Strutl, Trimming)
{
    struct Case {
        const char* in;
        char* (*fn)(char*);
        const char* out;
    };
    // A lone blank survives qvTrimTrailing but not qvStripTrailingBlanks; qvStripTrailingZeros
    // keeps one digit, so "0" stays; qvNewlinesToBlanks leaves the final newline.
    const Case cases[] = {
        {" ", qvTrimTrailing, " "},
        {"ab \n \n", qvTrimTrailing, "ab"},
        {" ", qvStripTrailingBlanks, ""},
        {"  ab  ", qvStripLeadingBlanks, "ab  "},
        {"  ab  ", qvStripBlanks, "ab"},
        {"1.2000", qvStripTrailingZeros, "1.2"},
        {"0", qvStripTrailingZeros, "0"},
        {"a\nb\n", qvNewlinesToBlanks, "a b\n"},
        {"a\x01\tb\x7f", qvBlankNonPrintable, "a \tb "},
    };
    for (const Case& c : cases) {
        std::string buf(c.in);
        // The vector gives each case its own writable, terminated copy of the literal.
        std::vector<char> v(buf.begin(), buf.end());
        v.push_back('\0');
        EXPECT_STREQ(c.fn(v.data()), c.out) << "input [" << c.in << "]";
    }
    char ws[] = " \t abc \r\n";
    EXPECT_STREQ(qvTrimWhiteSpace(ws), "abc");
    char buf[] = "ab   ";
    // The result is the length left after trimming: five bytes ending in three blanks give 2, yet
    // a single blank still reports 1.
    EXPECT_EQ(qvTrimBufferBlanks(buf, 5), 2u);
    char one[] = " ";
    EXPECT_EQ(qvTrimBufferBlanks(one, 1), 1u);
    char16_t u[] = {u'a', u' ', u' '};
    // The size is given in bytes, 6 for three char16_t; the expected result is 2 and the first
    // trailing blank is overwritten with 0.
    EXPECT_EQ(qvTrimUnicodeBlanks(u, sizeof(u)), 2u);
    EXPECT_EQ(u[1], 0);
}

TEST(Strutl, CharacterEdits)
{
    char t[] = "select;";
    // One trailing character from the set is removed and 1 returned; a string that does not end in
    // the set, or an empty one, returns 0.
    EXPECT_EQ(qvChopChar(t, ";,"), 1);
    EXPECT_STREQ(t, "select");
    EXPECT_EQ(qvChopChar(t, ";"), 0);
    char e[] = "";
    EXPECT_EQ(qvChopChar(e, ";"), 0);
    char r[] = "a-b-c";
    // Only the first 3 characters are scanned, so the dash at index 3 is left.
    EXPECT_STREQ(qvReplaceChar(r, '-', '_', 3), "a_b-c");
    EXPECT_EQ(qvHasNonPrintable("abc", 3), 0);
    EXPECT_EQ(qvHasNonPrintable("a\tc", 3), 1);
    EXPECT_EQ(qvIsPrint('~'), 1);
    // A high byte such as 0x80 does not count as printable.
    EXPECT_EQ(qvIsPrint(0x80), 0);
    EXPECT_STREQ(qvSkipBlanks("  x "), "x ");
    const char* s = "a/b\\c";
    // The last of either separator is found, here the backslash at offset 3.
    EXPECT_EQ(qvFindLastOf(s, "/\\"), s + 3);
    EXPECT_EQ(qvFindLastOf(s, ":"), nullptr);
}

TEST(Strutl, Replacing)
{
    char t[32] = "Hello world";
    // Replaces 5 characters at t+6 with 6 inside 26 bytes of room from that point and returns the
    // start of the span.
    EXPECT_EQ(qvReplaceSpan(t + 6, 26, 5, "there!", 6), t + 6);
    EXPECT_STREQ(t, "Hello there!");
    // The span holds there! and its terminator in exactly 7 bytes, so inserting one more character
    // fails with null and changes nothing.
    EXPECT_EQ(qvReplaceSpan(t + 6, 7, 0, "x", 1), nullptr); // would not fit
    EXPECT_STREQ(t, "Hello there!");

    char a[20] = "aXa xa";
    // The uppercase Xa is replaced as well, so the search ignores case.
    EXPECT_STREQ(qvReplaceAll(a, sizeof(a), "xa", "--"), "a-- --");
    char b[8] = "abab";
    EXPECT_EQ(qvReplaceAll(b, sizeof(b), "b", "bbb"), nullptr); // 8 + 1 > 8
    // A failed replacement leaves the buffer as it was.
    EXPECT_STREQ(b, "abab");

    char big[10], small[4];
    qvEscapePercent("10%", big, sizeof(big));
    EXPECT_STREQ(big, "10%%");
    // Four bytes hold 10% and its terminator but not the doubled percent, so the text is copied
    // without the escape.
    qvEscapePercent("10%", small, sizeof(small));
    EXPECT_STREQ(small, "10%");
}

TEST(Strutl, BoundedPrintfNeverWritesPastItsBuffer)
{
    struct Case {
        size_t size;
        int result;
        const char* content;
        size_t contentLen;
    };
    // "abc-42" is six characters.
    const Case cases[] = {
        {10, 6, "abc-42", 7}, {7, 6, "abc-42", 7}, {6, 6, "abc-42", 6}, // fits without a terminator
        {4, -1, "abc-", 4},   {0, -1, "", 0},
    };
    // Each case fills the buffer with # first; bytes from size onward must stay #, so nothing
    // lands past the limit. Size 6 returns 6 with no room for a terminator, while size 4 returns
    // -1 after writing abc-.
    for (const Case& c : cases) {
        char buf[16];
        std::memset(buf, '#', sizeof(buf));
        int n = qvSnprintf(buf, c.size, "%s-%d", "abc", 42);
        EXPECT_EQ(n, c.result) << c.size;
        EXPECT_EQ(std::memcmp(buf, c.content, c.contentLen), 0) << c.size;
        for (size_t i = c.size; i < sizeof(buf); ++i)
            if (!(c.result >= 0 && i == c.size && c.contentLen > c.size))
                EXPECT_EQ(buf[i], '#') << "size " << c.size << " byte " << i;
    }
}

TEST(Strutl, Wildcards)
{
    struct Case {
        const char *pattern, *text;
        int match;
    };
    // A star matches any run, the empty one too; a question mark matches exactly one character;
    // without a trailing star the whole text must be consumed.
    const Case cases[] = {
        {"*", "", 1},          {"*", "anything", 1}, {"*x", "abx", 1},        {"*x", "xab", 0},
        {"a?c", "abc", 1},     {"a?c", "ac", 0},     {"abc", "abcd", 0},      {"abc*", "abcd", 1},
        {"*a?c", "abxabc", 0}, // first occurrence only, no backtracking
        {"*a?c", "xxabc", 1},  {"**b*", "aab", 1},   {"*.log", "app.log", 1}, {"app.*", "app.0.log", 1},
        {"", "", 1},           {"", "a", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvWildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
    // The NoCase variant takes the text first and the pattern second, the reverse order of
    // qvWildcardMatch.
    EXPECT_EQ(qvWildcardMatchNoCase("APP.Log", "*.LOG"), 1);
    std::string longText(6000, 'a');
    // Text of 6001 characters checks that a leading star still reaches the final z.
    EXPECT_EQ(qvWildcardMatchNoCase((longText + "Z").c_str(), "*z"), 1);
}

TEST(Strutl, NextTokenAndUnget)
{
    // Commas, tabs and blanks all separate tokens; end becomes 1 once the last token has been
    // read.
    char text[] = "  one,two\tthree  \n";
    char* cur = text;
    int end = 0;
    EXPECT_STREQ(qvNextToken(&cur, &end), "one");
    EXPECT_EQ(end, 0);
    char* tok = qvNextToken(&cur, &end);
    EXPECT_STREQ(tok, "two");
    // The unget moves the cursor back to two, and the separator that followed it now reads as a
    // blank.
    qvUngetToken(&cur, &end, tok);
    EXPECT_STREQ(cur, "two three");
    EXPECT_STREQ(qvNextToken(&cur, &end), "two");
    EXPECT_STREQ(qvNextToken(&cur, &end), "three");
    EXPECT_EQ(end, 1);
    // Ungetting after the end was reached sets end back to 0.
    qvUngetToken(&cur, &end, cur - 5);
    EXPECT_EQ(end, 0);

    char two[] = "2024-01-05 10:20:30 rest";
    cur = two;
    end = 0;
    // Both tokens come back as one string joined by their blank, and the cursor moves past them.
    EXPECT_STREQ(qvNextTwoTokens(&cur, &end), "2024-01-05 10:20:30");
    EXPECT_STREQ(cur, "rest");
}

TEST(Strutl, QuotedTokens)
{
    struct Case {
        const char* in;
        int result;
        const char* token;
        const char* rest;
        const char* error;
    };
    // A doubled quote inside a string stands for one quote. Text glued to the closing quote, or a
    // missing closing quote, returns 0 with a message in error, yet the token and cursor still
    // advance.
    const Case cases[] = {
        {"  'it''s' next  ", 1, "'it's'", "next", ""},
        {"'abc'def next", 0, "'abc'def", "next",
         "Extra characters after string ended (perhaps no space between string and next token?)"},
        {"'' x", 1, "'", "x", ""},
        {"'open", 0, "'open", "", "Unterminated string"},
        {"plain,more", 1, "plain", "more", ""},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.in, c.in + std::strlen(c.in) + 1);
        char* cur = buf.data();
        int end = 0;
        char* token = nullptr;
        // error is compared in every case, so it is expected to be set, to an empty string on
        // success.
        char error[128];
        EXPECT_EQ(qvNextQuotedToken(&cur, &end, '\'', &token, error), c.result) << c.in;
        EXPECT_STREQ(token, c.token) << c.in;
        EXPECT_STREQ(cur, c.rest) << c.in;
        EXPECT_STREQ(error, c.error) << c.in;
    }
}

#include "qvlib/qvstd/col_def.h"

TEST(Strutl, NextDateTimeToken)
{
    col_def format;
    // Only most_sig_dt and bin_len are set; with bin_len 19 a date alone gets a midnight time and
    // a time alone gets a fixed default date in out.
    std::memset(&format, 0, sizeof(format));
    format.most_sig_dt = 0;
    format.bin_len = 19;
    struct Case {
        const char* in;
        int status;
        const char *token, *converted, *rest;
    };
    // On failure out stays empty; a word that is not a date gives -1 and leaves the cursor at the
    // token after it.
    const Case cases[] = {
        {"2024-01-05 10:20:30 NEXT", 0, "2024-01-05 10:20:30", "2024-01-05 10:20:30", "NEXT"},
        {"2024-01-05 NEXT", 0, "2024-01-05", "2024-01-05 00:00:00", "NEXT"},
        {"2024-01-05", 0, "2024-01-05", "2024-01-05 00:00:00", ""},
        {"10:20:30 NEXT", 0, "10:20:30", "1900-01-01 10:20:30", "NEXT"},
        {"10:20 NEXT", -3, "10:20", "", "NEXT"}, // a time needs its seconds
        {"NOTADATE 10:20", -1, "NOTADATE", "", "10:20"},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.in, c.in + std::strlen(c.in) + 1);
        char* cur = buf.data();
        int end = 0, status = 99;
        // out starts empty so that failing cases can show nothing was converted.
        char out[32] = "";
        char* tok = qvNextDateTimeToken(&cur, &end, &status, out, &format);
        EXPECT_EQ(status, c.status) << c.in;
        EXPECT_STREQ(tok, c.token) << c.in;
        EXPECT_STREQ(out, c.converted) << c.in;
        EXPECT_STREQ(cur, c.rest) << c.in;
    }
}
