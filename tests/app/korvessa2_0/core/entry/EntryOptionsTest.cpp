/*
 * Checks the command-line scan and the service naming helpers without starting a process. A value
 * option takes the next word as its value even when that word starts with '-', and the scan still
 * reads that word as an option. A value option that comes last is reported as not given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/korvessa2_0/core/entry/EntryOptions.h"
#include "app/korvessa2_0/core/entry/ServiceInstaller.h"

namespace {

// Puts the program name in argv[0] and ends argv with a null pointer, as main receives it. The
// pointers point into the local copy of words, which lives until scan returns.
EntryOptions scan(std::vector<std::string> words)
{
    words.insert(words.begin(), "korvessa");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    return EntryOptions::scan(static_cast<int>(words.size()), argv.data());
}

TEST(EntryOptions, ValuesAreTheNextArgumentWhichIsStillScanned)
{
    const EntryOptions options = scan({"-name", "-root", "/r", "-display_name", "D", "-manual_start", "-other"});
    EXPECT_TRUE(options.haveName);
    EXPECT_EQ(options.name, "-root");
    EXPECT_TRUE(options.haveRoot);
    EXPECT_EQ(options.root, "/r");
    EXPECT_EQ(options.displayName, "D");
    EXPECT_TRUE(options.manualStart);
    EXPECT_FALSE(options.installService || options.uninstallService || options.startService || options.version);
}

TEST(EntryOptions, ValueOptionAtTheEndIsNotGiven)
{
    EXPECT_FALSE(scan({"-display_name"}).haveDisplayName);
    EXPECT_FALSE(scan({"-name"}).haveName);
    EXPECT_FALSE(scan({"-root"}).haveRoot);
    // A later -auto_start clears the manual start that an earlier -manual_start set.
    EXPECT_FALSE(scan({"-manual_start", "-auto_start"}).manualStart);
}

TEST(ServiceInstaller, ServiceNameReplacesBothSeparators)
{
    EXPECT_EQ(serviceNameOf("Comp/1"), "Comp_1");
    EXPECT_EQ(serviceNameOf("a\\b/c"), "a_b_c");
    EXPECT_EQ(serviceCommandLine("Comp/1", "/tmp/kv"),
              "\"/tmp/kv/server/bin/korvessa\" -name \"Comp/1\" -root \"/tmp/kv\" -start_service");
}

} // namespace
