// Dynamic library loading over the system loader.
#include "app/korvessa/dllutl.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The loader's own message comes back in the buffer: it names the file that was asked for and
// carries the system's "No such file" reason, and the call returns null.
TEST(Dllutl, MissingLibraryGivesTheLoadersText)
{
    char text[DLLUTL_ERROR_TEXT_SIZE] = "";
    EXPECT_EQ(DLLUTL_loadLibrary("libkorv-no-such-library.so", text), nullptr);
    EXPECT_NE(std::string(text).find("libkorv-no-such-library.so"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("No such file"), std::string::npos) << text;
}

TEST(Dllutl, SymbolsAreFoundAndMissingOnesReported)
{
    char text[DLLUTL_ERROR_TEXT_SIZE] = "";
    // zlibVersion is an export of the zlib library, and BIGSORTINIT is not one. The same handle is
    // used for both lookups, so the missing symbol's text is also the loader's message.
    void* lib = DLLUTL_loadLibrary("libz.so.1", text);
    ASSERT_NE(lib, nullptr) << text;
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(DLLUTL_getSymbol(lib, "zlibVersion", text));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
    EXPECT_EQ(DLLUTL_getSymbol(lib, "BIGSORTINIT", text), nullptr);
    EXPECT_NE(std::string(text).find("BIGSORTINIT"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("undefined symbol"), std::string::npos) << text;
}

TEST(Dllutl, NullHandleLeavesTheBufferAlone)
{
    // The buffer is filled beforehand so the test can show that a null handle gives null without
    // writing any text.
    char text[DLLUTL_ERROR_TEXT_SIZE] = "untouched";
    EXPECT_EQ(DLLUTL_getSymbol(nullptr, "anything", text), nullptr);
    EXPECT_STREQ(text, "untouched");
}

TEST(Dllutl, NoPendingErrorIsUnknownError)
{
    char text[DLLUTL_ERROR_TEXT_SIZE] = "";
    // The first call takes up any message an earlier test left pending, so the second call finds
    // none.
    DLLUTL_getErrorText(text); // clears whatever is pending
    DLLUTL_getErrorText(text);
    EXPECT_STREQ(text, "unknown error");
}

} // namespace
