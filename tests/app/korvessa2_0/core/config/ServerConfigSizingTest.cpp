// Fitting the comparison threads and the sort memory to the free memory, with
// the free memory set through KORVESSA_AVAILABLE_MEMORY.

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"

namespace {

// Key names shared by the expected log lines below.
const std::string THREADS = "server.max_concurrent_comparison_threads";
const std::string SORT = "server.max_nsort_memory";

// Expected line when reading the file changes the thread count to fit the free memory.
std::string recalcThreads(int from, int to)
{
    return THREADS + " was recalculated from " + std::to_string(from) + " to " + std::to_string(to) +
           " to better fit available virtual memory resources.";
}

// Same for the sort memory; figures are passed as text in K bytes, where byte counts such as
// 1500000000 appear divided by 1024 and rounded down, as 1464843.
std::string recalcMemory(const std::string& fromK, const std::string& toK)
{
    return SORT + " was recalculated from " + fromK + "K bytes to " + toK +
           "K bytes to better fit available virtual memory resources.";
}

// Builds the listing a successful fit writes: a heading with the available K bytes, any
// recalculation lines, then the two final values. A memory figure ending in " (default)" is split
// so the mark follows the unit, "409600 (default)" becoming "409600K bytes (default)".
std::vector<std::string> configured(const std::string& availableK, const std::vector<std::string>& changes,
                                    const std::string& threads, const std::string& memoryK)
{
    std::vector<std::string> lines{"Resource allocation for available virtual memory of : " + availableK + "K bytes"};
    lines.insert(lines.end(), changes.begin(), changes.end());
    lines.push_back("Configuring server to use the following parameters:");
    lines.push_back("    " + THREADS + " = " + threads);
    const std::string suffix = " (default)";
    // The length test keeps a figure that is only the suffix from being treated as marked.
    bool isDefault =
        memoryK.size() > suffix.size() && memoryK.compare(memoryK.size() - suffix.size(), suffix.size(), suffix) == 0;
    std::string k = isDefault ? memoryK.substr(0, memoryK.size() - suffix.size()) : memoryK;
    lines.push_back("    " + SORT + " = " + k + "K bytes" + (isDefault ? suffix : std::string()));
    return lines;
}

// One read of a configuration file with the free memory forced to freeBytes: whether it must
// succeed, the three values that must result and the whole log it must write.
struct SizingCase {
    const char* name;
    uint64_t freeBytes;
    const char* text;
    bool ok;
    int32_t threads;
    uint64_t sortMemory;
    uint64_t comparisonSortMemory;
    std::vector<std::string> lines;
};

// The available memory for TWO_GB, 2118123520 bytes, expressed in K bytes.
const std::string A2G = "2068480";

// In these cases each comparison thread counts 78432K, and threads times 78432K plus the sort
// memory must stay within the available memory: 4 threads leave 2068480 - 313728 = 1754752K for
// sorting, and a 1G sort memory leaves room for 1019904 / 78432 = 13 threads.
const std::vector<SizingCase>& sizingCases()
{
    // Where both values are too large, each step takes one thread and 78432K of sort memory until
    // they fit: 30 threads with 1855468K need 14 steps, ending at 16 threads and 757420K. Once the
    // sort memory reaches zero it stays there and only threads drop, as with 60 threads ending at
    // 26, since 27 × 78432 exceeds 2068480. A failed fit keeps the values as specified and ends
    // its log with an empty line.
    static const std::vector<SizingCase> cases = {
        {"nothing set", TWO_GB, "", true, 9, 419430400, 104857600,
         configured(A2G, {}, "9 (default)", "409600 (default)")},
        {"threads 20", TWO_GB, "server.max_concurrent_comparison_threads 20\n", true, 9, 419430400, 104857600,
         configured(A2G, {recalcThreads(20, 9)}, "9 (default)", "409600 (default)")},
        {"threads 4", TWO_GB, "server.max_concurrent_comparison_threads 4\n", true, 4, 1796866048, 104857600,
         configured(A2G, {recalcMemory("409600", "1754752")}, "4", "1754752")},
        {"sort memory 1G", TWO_GB, "server.max_nsort_memory 1G\n", true, 13, 1073741824, 104857600,
         configured(A2G, {recalcThreads(9, 13)}, "13", "1048576")},
        {"sort memory 50M, comparison 80M", TWO_GB,
         "server.max_nsort_memory 50M\nserver.max_comparison_nsort_memory 80M\n", true, 25, 52428800, 52428800,
         [] {
             // A comparison sort memory above the sort memory is cut down to it, here 80M to
             // 51200K, and the notice is one log entry holding a newline and a tab.
             auto l = configured(A2G, {recalcThreads(9, 25)}, "25", "51200");
             l.push_back("    server.max_comparison_nsort_memory cannot be greater than server.max_nsort_memory\n"
                         "\tadjusting server.max_comparison_nsort_memory to 51200K bytes");
             // When the file sets no comparison value, the 50M case that follows keeps 104857600
             // and logs no such notice.
             return l;
         }()},
        {"sort memory 50M, comparison left at 100M", TWO_GB, "server.max_nsort_memory 50M\n", true, 25, 52428800,
         104857600, configured(A2G, {recalcThreads(9, 25)}, "25", "51200")},
        {"sort memory 2G cannot be fitted",
         TWO_GB,
         "server.max_nsort_memory 2G\n",
         false,
         9,
         2147483648ULL,
         104857600,
         {"Could not configure the server for available virtual memory of : 2068480K bytes.",
          "    " + THREADS + " is specified as 9", "    " + SORT + " is specified as 2097152K bytes",
          "The available virtual memory of : 2068480K bytes", "Would only allow for the following configuration:",
          "    " + THREADS + " = 9", "    " + SORT + " = 409600K bytes", "Could not initialize configuration.", ""}},
        {"threads 10, sort memory 200M fit", TWO_GB,
         "server.max_concurrent_comparison_threads 10\nserver.max_nsort_memory 200M\n", true, 10, 209715200, 104857600,
         configured(A2G, {}, "10", "204800")},
        {"threads 30, sort memory 500M", TWO_GB,
         "server.max_concurrent_comparison_threads 30\nserver.max_nsort_memory 500M\n", true, 19, 524288000, 104857600,
         configured(A2G, {recalcThreads(30, 19)}, "19", "512000")},
        {"threads 12, sort memory 1500000000", TWO_GB,
         "server.max_concurrent_comparison_threads 12\nserver.max_nsort_memory 1500000000\n", true, 12, 1154351104,
         104857600, configured(A2G, {recalcMemory("1464843", "1127296")}, "12", "1127296")},
        {"threads 30, sort memory 1900000000: stepwise", TWO_GB,
         "server.max_concurrent_comparison_threads 30\nserver.max_nsort_memory 1900000000\n", true, 16, 775598848,
         104857600, configured(A2G, {recalcThreads(30, 16), recalcMemory("1855468", "757420")}, "16", "757420")},
        {"threads 30, sort memory 2500000000: stepwise", TWO_GB,
         "server.max_concurrent_comparison_threads 30\nserver.max_nsort_memory 2500000000\n", true, 12, 1054341376,
         104857600, configured(A2G, {recalcThreads(30, 12), recalcMemory("2441406", "1029630")}, "12", "1029630")},
        {"threads 60, sort memory 2000000000: sort memory stops at zero", TWO_GB,
         "server.max_concurrent_comparison_threads 60\nserver.max_nsort_memory 2000000000\n", true, 26, 0, 104857600,
         configured(A2G, {recalcThreads(60, 26), recalcMemory("1953125", "0")}, "26", "0")},
        {"stepwise reduction to four threads fails",
         629145600,
         "server.max_concurrent_comparison_threads 8\nserver.max_nsort_memory 500M\n",
         false,
         8,
         524288000,
         104857600,
         {"Could not configure the server for available virtual memory of : 585728K bytes.",
          "    " + THREADS + " is specified as 8", "    " + SORT + " is specified as 512000K bytes",
          "The available virtual memory of : 585728K bytes", "Would only allow for the following configuration:",
          "    " + THREADS + " = 3", "    " + SORT + " = 102400K bytes", "Could not initialize configuration.", ""}},
        {"120 MB free", 125829120, "", true, 1, 0, 104857600, configured("94208", {}, "1 (default)", "0 (default)")},
        {"200 MB free", 209715200, "", true, 0, 0, 104857600, configured("176128", {}, "0 (default)", "0 (default)")},
        {"300 MB free", 314572800, "", true, 2, 104857600, 104857600,
         configured("278528", {}, "2 (default)", "102400 (default)")},
    };
    return cases;
}

TEST(ServerConfigSizing, SizingExamples)
{
    // Each case reads its own file in its own directory.
    for (const SizingCase& sc : sizingCases()) {
        SCOPED_TRACE(sc.name);
        TempDir dir;
        size_t mark = logMark();
        // Starts as the opposite of the expected result, so a readConfig that never writes the
        // flag fails the check.
        bool ok = !sc.ok;
        // The fourth argument forces the free memory, in bytes, for this read.
        auto cfg = readConfig(dir, sc.text, &ok, sc.freeBytes);
        EXPECT_EQ(sc.ok, ok);
        EXPECT_EQ(sc.threads, cfg->getMaxConcurrentComparisonThreads());
        EXPECT_EQ(sc.sortMemory, cfg->getMaxNsortMemory());
        EXPECT_EQ(sc.comparisonSortMemory, cfg->getMaxComparisonNsortMemory());
        // Every log line from the read is compared, including the trailing empty line of a failed
        // fit.
        EXPECT_EQ(sc.lines, logTextsSince(mark));
    }
}

TEST(ServerConfigSizing, DefaultsAtTwoGigabytes)
{
    MemoryOverride mem(TWO_GB);
    ServerConfig cfg("", "");
    // The same figure an override of 2147483648 gives below: that count less the 29360128-byte
    // reserve.
    EXPECT_EQ(2118123520u, cfg.getAvailableMemory());
    // Until computeDefaults runs, the constructor leaves four threads and no sort memory;
    // computeDefaults then sets 9 and 400M for this free memory.
    EXPECT_EQ(4, cfg.getMaxConcurrentComparisonThreads()); // before the file is read
    EXPECT_EQ(0u, cfg.getMaxNsortMemory());
    EXPECT_TRUE(cfg.computeDefaults());
    EXPECT_EQ(9, cfg.getDefaultComparisonThreads());
    EXPECT_EQ(419430400u, cfg.getDefaultNsortMemory());
    EXPECT_EQ(104857600u, cfg.getMaxComparisonNsortMemory());
}

// Free memory from the variable is capped at 3221225472 bytes (3 GB) and then lowered by a
// 29360128-byte (28M) reserve; a figure below the reserve gives zero, and blanks around the number
// are ignored.
TEST(ServerConfigSizing, AvailableMemoryIsCappedAndReserved)
{
    struct {
        const char* env;
        uint64_t expected;
    } cases[] = {
        {"4294967296", 3221225472ULL - 29360128ULL}, // capped at 3 GB
        {"3221225472", 3221225472ULL - 29360128ULL},
        {"10485760", 0}, // less than the reserve
        {" 2147483648 ", 2118123520ULL}, // blanks around the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        // The third argument 1 replaces the value left by the previous case.
        setenv("KORVESSA_AVAILABLE_MEMORY", c.env, 1);
        ServerConfig cfg("", "");
        EXPECT_EQ(c.expected, cfg.getAvailableMemory());
    }
    // Removed so later tests measure the real free memory.
    unsetenv("KORVESSA_AVAILABLE_MEMORY");
}

// A value that is not a byte count fitting the type, such as one with a size suffix, a sign,
// nothing at all or an inner blank, is refused with one warning, and the measured free memory is
// used instead.
TEST(ServerConfigSizing, BadOverrideIsIgnoredWithAWarning)
{
    unsetenv("KORVESSA_AVAILABLE_MEMORY");
    // Measured once with the variable unset, as the figure each fallback is compared with.
    uint64_t measured = ServerConfig("", "").getAvailableMemory();
    for (const char* bad : {"2G", "-5", "", "99999999999999999999999", "12 34"}) {
        SCOPED_TRACE(bad);
        setenv("KORVESSA_AVAILABLE_MEMORY", bad, 1);
        size_t mark = logMark();
        ServerConfig cfg("", "");
        auto entries = logSince(mark);
        // Exactly one entry, the warning, is logged by the constructor.
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("WARNING", entries[0].kind);
        EXPECT_EQ(std::string("KORVESSA_AVAILABLE_MEMORY '") + bad +
                      "' is not a byte count; using the measured free virtual memory.",
                  entries[0].text);
        // The machine's figure moves a little between measurements.
        EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(cfg.getAvailableMemory()), 512.0 * 1048576);
    }
    unsetenv("KORVESSA_AVAILABLE_MEMORY");
}

// The sizing runs before the server's own log is opened: a thread count it
// lowered is repeated, with the figures that made it, in the runtime listing
// that goes to that log.
TEST(ServerConfigSizing, ALoweredThreadCountIsExplainedInTheRuntimeListing)
{
    // Lowering without a sort memory in the file cites the default of 9 threads; lowering with one
    // cites both figures. Keeping 4 threads, or raising them to 13 for a 1G sort memory, writes no
    // such line.
    struct {
        const char* name;
        const char* text;
        std::string expected; // empty: no such line
    } cases[] = {
        {"threads 64", "server.max_concurrent_comparison_threads 64\n",
         THREADS + " lowered from 64 to 9: without " + SORT +
             " in the file, no more than the default of 9 comparison threads (78432K bytes each) is used with the "
             "available virtual memory of 2068480K bytes"},
        {"threads 30, sort memory 500M", "server.max_concurrent_comparison_threads 30\nserver.max_nsort_memory 500M\n",
         THREADS + " lowered from 30 to 19: 30 comparison threads of 78432K bytes each and " + SORT +
             " of 512000K bytes do not fit the available virtual memory of 2068480K bytes"},
        {"threads 4 kept", "server.max_concurrent_comparison_threads 4\n", ""},
        {"sort memory 1G raises the threads", "server.max_nsort_memory 1G\n", ""},
    };
    // Each case reads its file at two gigabytes free, then searches only the dump's lines for the
    // explanation of a lowered thread count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        bool ok = false;
        auto cfg = readConfig(dir, c.text, &ok, TWO_GB);
        ASSERT_TRUE(ok);
        // Marked after the read, so the sizing lines written while reading are left out of the
        // search.
        const size_t mark = logMark();
        cfg->dump();
        std::vector<std::string> lowered;
        for (const std::string& line : logTextsSince(mark))
            if (line.find(" lowered from ") != std::string::npos)
                lowered.push_back(line);
        // Expects exactly one matching line when a case names one, and none otherwise.
        EXPECT_EQ(c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected}, lowered);
    }
}

} // namespace
