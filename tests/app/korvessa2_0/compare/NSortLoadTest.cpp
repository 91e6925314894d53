// The external sort library when it is not installed: the load fails with a
// logged reason, and every call into it is refused.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "app/korvessa2_0/compare/NSortCallbacks.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"

TEST(NSortLoadTest, AbsentLibraryIsLoggedAndCallsAreRefused)
{
    LogCapture log;
    NSortLibrary* library = NSortLibrary::instance();
    // With no path the load does not find the library and declares no compare-function slots. It
    // keeps an error text that begins with the load message, names the library file and is also
    // logged.
    EXPECT_FALSE(library->load()) << "the load tells that the library is missing";
    EXPECT_FALSE(library->isLoaded());
    EXPECT_EQ(0u, library->freeSlotCount());
    const std::string error = library->getErrorText();
    EXPECT_EQ(0u, error.find("Could not load bigsort (")) << error;
    EXPECT_NE(std::string::npos, error.find(NSortLibrary::libraryFileName()));
    EXPECT_TRUE(log.contains(error));

    BigSortDefinition definition = {};
    const std::string refusal = "NSort could not be loaded. Error was (" + error + ")";
    // Every call into the missing library fails, returning false or an empty stats text, and each
    // of the six logs the refusal together with the load error.
    EXPECT_FALSE(library->callDefineCompare("KorvessaCompareFunction0", &definition));
    EXPECT_FALSE(library->callExec(&definition));
    EXPECT_FALSE(library->callSubmit(&definition));
    EXPECT_FALSE(library->callRetrieve(&definition));
    EXPECT_FALSE(library->callCleanup(&definition));
    EXPECT_EQ("", library->callStats(&definition));
    EXPECT_EQ(6u, log.count(refusal)) << log.text();

    // Deleting the instance clears the singleton, so a later instance() starts anew.
    delete library;
    EXPECT_EQ(nullptr, NSortLibrary::getInstance());
}

TEST(NSortLoadTest, MemoryShortageIsCode90WithTheRssText)
{
    struct Case {
        int code;
        const char* text;
        bool shortage;
    } cases[] = {
        {-90, "exceeded process rss space limit", true},
        {-90, "process rss space", true},
        {-90, "Process RSS Space", false},
        {-90, "out of disk space", false},
        {-90, "", false},
        {-90, nullptr, false},
        {90, "process rss space", false},
        {-91, "process rss space", false},
        {0, "process rss space", false},
    };
    // Only code -90 with the exact lowercase rss phrase in a non-null text counts as a shortage;
    // case, sign and any other code all matter.
    for (const Case& c : cases)
        EXPECT_EQ(c.shortage, isMemoryShortage(c.code, c.text)) << c.code << " " << (c.text ? c.text : "(null)");
}
