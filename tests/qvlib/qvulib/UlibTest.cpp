// Character-set names and converters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qvlib/qvulib/ulib.h"

namespace {

TEST(UlibNames, TableRoundTripsAndIsExact)
{
    // Name lookup is exact: the lower-case spelling gives 9, while a capitalised spelling and null
    // both give ULIB_CHARSET_UNKNOWN.
    EXPECT_EQ(ULIB_getCharsetId("windows-1252"), 9);
    EXPECT_EQ(ULIB_getCharsetId("Windows-1252"), ULIB_CHARSET_UNKNOWN);
    EXPECT_EQ(ULIB_getCharsetId(nullptr), ULIB_CHARSET_UNKNOWN);
    // Ids 78 and -1 have no name; 0 and 77 are named, so the table's ends are 0 and 77.
    EXPECT_EQ(ULIB_getCharsetName(78), nullptr);
    EXPECT_EQ(ULIB_getCharsetName(-1), nullptr);
    EXPECT_STREQ(ULIB_getCharsetName(0), "UTF-8");
    EXPECT_STREQ(ULIB_getCharsetName(77), "GB_2312-80");
    // Every id gives a name that maps back to the same id through the second pair of functions.
    for (int id = 0; id < ULIB_CHARSET_COUNT; ++id) {
        const char* name = ULIB_charsetIdToName(id);
        ASSERT_NE(name, nullptr) << id;
        EXPECT_EQ(ULIB_charsetNameToId(name), id) << name;
    }
    // The default id equals the id of "windows-1252" checked above.
    EXPECT_EQ(ULIB_getDefaultCharsetId(), 9);
}

TEST(UlibSbcs, CodePage1252BothWays)
{
    // ProcessWide hands out one shared converter by reference, the same object the threaded test
    // below uses.
    CSConverterSBCS& sbcs = CSConverterSBCS::ProcessWide();
    UChar units[4];
    int32_t status = -1;
    const char euro[] = "\x80";
    // Byte 0x80 gives U+20AC with status 0; byte 0x81 has no mapping, yet still yields one unit,
    // U+FFFD, with status REPLACED.
    EXPECT_EQ(sbcs.ToUnicode(units, 4, euro, 1, &status), 1);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(status, 0);
    const char unmapped[] = "\x81";
    EXPECT_EQ(sbcs.ToUnicode(units, 4, unmapped, 1, &status), 1);
    EXPECT_EQ(units[0], 0xFFFD);
    EXPECT_EQ(status, ULIB_STATUS_REPLACED);

    char bytes[4];
    const UChar back[] = {0x20AC, 0x4E00, 'A'};
    // U+4E00 has no byte, so it becomes 0x3F; all 3 bytes are still written, and the status
    // reports the replacement.
    EXPECT_EQ(sbcs.FromUnicode(bytes, 4, back, 3, &status), 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x80);
    EXPECT_EQ(bytes[1], 0x3F);
    EXPECT_EQ(bytes[2], 'A');
    EXPECT_EQ(status, ULIB_STATUS_REPLACED);

    // With room for 2 units only 2 of the 3 bytes are converted, with status OUTPUT_FULL; a null
    // output or a length of -2 converts nothing.
    EXPECT_EQ(sbcs.ToUnicode(units, 2, "abc", 3, &status), 2);
    EXPECT_EQ(status, ULIB_STATUS_OUTPUT_FULL);
    EXPECT_EQ(sbcs.ToUnicode(nullptr, 2, "abc", 3, &status), 0);
    EXPECT_EQ(status, ULIB_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(sbcs.ToUnicode(units, 2, "abc", -2, &status), 0);
    EXPECT_EQ(status, ULIB_STATUS_INVALID_ARGUMENT);
}

TEST(UlibSbcs, ReverseTableIsBuiltOnceUnderManyThreads)
{
    // The trailing 0 ends the text, so the length -1 below converts up to it, giving 3 bytes.
    const UChar text[] = {0x20AC, 0x0178, 'z', 0};
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t) {
        // The eight threads convert on the shared converter at the same time; each writes only its
        // own results slot t, so no two share an element.
        threads.emplace_back([&, t] {
            CSConverterSBCS& sbcs = CSConverterSBCS::ProcessWide();
            char out[8];
            int32_t n = sbcs.FromUnicode(out, 8, text, -1, nullptr);
            results[static_cast<size_t>(t)].assign(out, static_cast<size_t>(n));
        });
    }
    for (auto& th : threads)
        th.join();
    for (const auto& r : results)
        EXPECT_EQ(r, std::string("\x80\x9Fz"));
}

TEST(UlibEscape, DecodesHexOctalAndUnicodeEscapes)
{
    CSConverter converter(ULIB_CHARSET_DEFAULT_ESCAPE);
    const char* input = "\\x41\\101\\u00e9\\z";
    UChar units[32];
    int32_t status = -1;
    int32_t n = converter.ToUnicode(units, 32, input, -1, &status);
    ASSERT_EQ(n, 5);
    const UChar expected[] = {0x41, 0x41, 0xE9, 0x5C, 0x7A};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(units[i], expected[i]) << i;
    EXPECT_EQ(status, 0);
    // An escape that the end of the text cuts short stays as written.
    n = converter.ToUnicode(units, 32, "a\\x4", -1, &status);
    // 'a' plus the three characters backslash, 'x' and '4' left as written makes 4.
    EXPECT_EQ(n, 4);
}

TEST(UlibIcu, Utf8RoundTripAndArguments)
{
    const int32_t utf8 = ULIB_getCharsetId("UTF-8");
    UChar units[8];
    int32_t status = -1;
    // The two UTF-8 bytes C3 A9 decode to one unit, U+00E9, which encodes back to the same 2
    // bytes.
    EXPECT_EQ(ULIB_toUnicode(utf8, units, 8, "\xC3\xA9", 2, &status), 1);
    EXPECT_EQ(units[0], 0xE9);
    EXPECT_EQ(status, 0);
    char bytes[8];
    EXPECT_EQ(ULIB_fromUnicode(utf8, bytes, 8, units, 1, &status), 2);
    EXPECT_EQ(std::string(bytes, 2), "\xC3\xA9");
    // A null output or an output capacity of 0 converts nothing and reports INVALID_ARGUMENT.
    EXPECT_EQ(ULIB_toUnicode(utf8, nullptr, 8, "x", 1, &status), 0);
    EXPECT_EQ(status, ULIB_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(ULIB_fromUnicode(utf8, bytes, 0, units, 1, &status), 0);
    EXPECT_EQ(status, ULIB_STATUS_INVALID_ARGUMENT);

    // An output at an odd address is filled through an aligned copy.
    alignas(2) unsigned char raw[9];
    // raw is 2-aligned, so raw + 1 is odd; 4 units need 8 bytes, which fit after it. The result is
    // read back through memcpy rather than through a misaligned UChar pointer.
    EXPECT_EQ(ULIB_toUnicode(utf8, raw + 1, 4, "\xC3\xA9", 2, &status), 1);
    UChar unit;
    std::memcpy(&unit, raw + 1, sizeof(unit));
    EXPECT_EQ(unit, 0xE9);
    // The same odd address serves as input for the way back.
    EXPECT_EQ(ULIB_fromUnicode(utf8, bytes, 8, raw + 1, 1, &status), 2);
    EXPECT_EQ(std::string(bytes, 2), "\xC3\xA9");
}

TEST(UlibIcu, ToAndFromUtf8ThroughOtherCharsets)
{
    const int32_t latin1 = ULIB_getCharsetId("ISO-8859-1");
    char out[16];
    int32_t status = -1;
    // Latin-1 E9 becomes C3 A9, so 4 bytes in give 5 out; the way back with length -1 reads up to
    // the terminating nul.
    EXPECT_EQ(ULIB_toUtf8(latin1, out, 16, "caf\xE9", 4, &status), 5);
    EXPECT_EQ(std::string(out, 5), "caf\xC3\xA9");
    EXPECT_EQ(ULIB_fromUtf8(latin1, out, 16, "caf\xC3\xA9", -1, &status), 4);
    EXPECT_EQ(std::string(out, 4), "caf\xE9");
    // Charset 0 passes plain ASCII through unchanged; a capacity of 0 is still rejected.
    EXPECT_EQ(ULIB_toUtf8(0, out, 16, "plain", -1, &status), 5);
    EXPECT_EQ(std::string(out, 5), "plain");
    EXPECT_EQ(ULIB_toUtf8(0, out, 0, "plain", -1, &status), 0);
    EXPECT_EQ(status, ULIB_STATUS_INVALID_ARGUMENT);
    // Latin-1 needs 1 byte per character, and charset 0 needs at least 3.
    EXPECT_EQ(ULIB_maxCharSize(latin1), 1);
    EXPECT_GE(ULIB_maxCharSize(0), 3);
}

} // namespace
