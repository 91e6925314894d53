/*
 * Sets up the server sort for the NSort tests. setUpWith writes a configuration file with the
 * compare-function pool size, reads it and clears the per-run sort memory limit. It then loads the
 * sort library from the given path with 1000 MB available. TearDown deletes both singletons and
 * clears the library's memory-limit environment variable, so each test starts fresh. sortParams
 * turns SortSettings into session parameters through profile attributes 901 to 906. Tests that
 * need another library or pool size override SetUp and call setUpWith themselves.
 */
#pragma once
// A server-side sort setting for tests: the process-wide configuration with a
// pool of three compare functions, and the sort library loaded from the
// build tree. Work items come with the sort settings of a profile.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ConfigTestSupport.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

const uint64_t MB = 1048576ULL;

struct SortSettings {
    const char* sortUsing = "server";
    // Megabytes for each side; a run sorts two sides, so the default reserves 150 MB.
    int32_t memory = 75;
    int32_t retryLimit = 0;
    std::string sourceDirectories;
    std::string targetDirectories;
};

inline SessionParams sortParams(const SortSettings& s)
{
    QVProfile profile;
    auto set = [&profile](int32_t id, const std::string& text) {
        profile.setValue(QVProfile::toAttribute(id), QVProfileValue(text.c_str(), false));
    };
    set(901, s.sortUsing);
    set(902, std::to_string(s.memory));
    set(904, s.sourceDirectories);
    set(905, s.targetDirectories);
    set(906, std::to_string(s.retryLimit));
    SessionParams params;
    params.setFromProfile(profile);
    return params;
}

class NSortFixture : public ::testing::Test {
protected:
    void SetUp() override { setUpWith(BIGSORT_LIBRARY_PATH, 3); }
    void setUpWith(const char* libraryPath, int poolSize)
    {
        MemoryOverride memory(TWO_GB);
        std::string file =
            dir_.write("korvessa.cfg", "server.nsort_compare_function_pool_size " + std::to_string(poolSize) + "\n");
        config_ = ServerConfig::instance("", file);
        ASSERT_TRUE(config_->readFile()) << config_->getErrorText();
        // A value of 0 sets no per-run limit, so only the available memory limits reservations
        // until a test sets one.
        ASSERT_TRUE(config_->setValue("server.max_comparison_nsort_memory 0"));
        library_ = NSortLibrary::instance();
        library_->loadFrom(libraryPath);
        library_->setAvailableMemory(1000 * MB);
    }
    void TearDown() override
    {
        delete NSortLibrary::getInstance();
        delete ServerConfig::getInstance();
        unsetenv("BIGSORT_MEMORY_LIMIT_MB");
    }

    TempDir dir_;
    ServerConfig* config_ = nullptr;
    NSortLibrary* library_ = nullptr;
};
