// Runtime values: the reset of single values, the trace flags and the dump.

#include <gtest/gtest.h>

#include <functional>

#include "ConfigTestSupport.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"

namespace {

// One setValue call on a freshly read empty configuration: the line given, whether it must be
// stored, the log lines it must write, and an optional check of the getters afterwards.
struct ResetCase {
    const char* text;
    // Expected return of setValue; false covers rejected values as well as lines that carry no
    // setting, such as comments, blanks or a key with no value.
    bool stored;
    std::vector<std::string> lines;
    const char* error; // expected error text when not empty
    // Runs against the configuration after the call; null where only the return, the log and the
    // error text are checked.
    std::function<void(const ServerConfig&)> check;
};

// The table shows the accepted forms: hex such as 0x18 or 0x20 (32), size suffixes such as 1G
// (1073741824) and 200M (209715200), the word default, and blanks, tabs and a trailing carriage
// return around key and value. A bad number leaves the old value in place. listen_port, a key with
// a capital letter and lines without a value are refused without any error text being checked. The
// key spelled comparision is accepted and logged under that spelling.
const std::vector<ResetCase>& resetCases()
{
    static const std::vector<ResetCase> cases = {
        {"server.trace_flags 0x18",
         true,
         {"Resetting server.trace_flags from 0x00000000 to 0x00000018."},
         "",
         [](const ServerConfig& c) { EXPECT_EQ(0x18u, c.getTraceFlags()); }},
        {"server.max_concurrent_jobs 12abc",
         false,
         {},
         "Line 0: Error reading number '12abc'",
         [](const ServerConfig& c) { EXPECT_EQ(100, c.getMaxConcurrentJobs()); }},
        {"server.trace_flags 12abc",
         false,
         {},
         "Line 0: Error reading number '12abc'",
         [](const ServerConfig& c) { EXPECT_EQ(0u, c.getTraceFlags()); }},
        {"server.max_concurrent_jobs default", false, {}, "Line 0: Error reading number 'default'", nullptr},
        {"server.max_nsort_memory 2Q", false, {}, "Line 0: Error reading size specifier '2Q', got 'Q'", nullptr},
        {"server.listen_port 5000", false, {}, "", [](const ServerConfig& c) { EXPECT_EQ(0, c.getListenPort()); }},
        {"# x", false, {}, "", nullptr},
        {"", false, {}, "", nullptr},
        {"   ", false, {}, "", nullptr},
        {"server.trace_flags", false, {}, "", nullptr},
        {"server.trace_flags  \t\r", false, {}, "", nullptr},
        {"Server.trace_flags 1", false, {}, "", nullptr},
        {" \tserver.max_concurrent_jobs\t 12 \r",
         true,
         {"Resetting server.max_concurrent_jobs from 100 to 12."},
         "",
         [](const ServerConfig& c) { EXPECT_EQ(12, c.getMaxConcurrentJobs()); }},
        {"server.max_concurrent_comparision_threads 6",
         true,
         {"Resetting server.max_concurrent_comparision_threads from 9 to 6."},
         "",
         [](const ServerConfig& c) { EXPECT_EQ(6, c.getMaxConcurrentComparisonThreads()); }},
        {"server.max_concurrent_comparison_threads default",
         true,
         {"Resetting server.max_concurrent_comparison_threads from 9 to 9."},
         "",
         nullptr},
        {"server.max_nsort_memory 1G",
         true,
         {"Resetting server.max_nsort_memory from 419430400 to 1073741824."},
         "",
         [](const ServerConfig& c) { EXPECT_EQ(1073741824u, c.getMaxNsortMemory()); }},
        {"server.max_comparison_nsort_memory 200M",
         true,
         {"Resetting server.max_comparison_nsort_memory from 104857600 to 209715200."},
         "",
         [](const ServerConfig& c) { EXPECT_EQ(209715200u, c.getMaxComparisonNsortMemory()); }},
        {"server.nsort_waiting_threshold 0x20",
         true,
         {"Resetting server.nsort_waiting_threshold from 100 to 32."},
         "",
         [](const ServerConfig& c) { EXPECT_EQ(32, c.getNsortWaitingThreshold()); }},
    };
    // The vector is built once on the first call and shared by every later call.
    return cases;
}

// Reads an empty file, so every value is at its default, and records a failed read as a test
// failure without stopping the caller.
std::unique_ptr<ServerConfig> emptyConfig(const TempDir& dir)
{
    bool ok = false;
    auto cfg = readConfig(dir, "", &ok);
    EXPECT_TRUE(ok);
    return cfg;
}

TEST(ServerConfigRuntime, ResetExamples)
{
    // Each case gets its own directory and configuration, so no value set by one case is seen by
    // the next.
    for (const ResetCase& rc : resetCases()) {
        SCOPED_TRACE(rc.text);
        TempDir dir;
        auto cfg = emptyConfig(dir);
        // Only log lines written after this mark are compared, which keeps the lines from reading
        // the file out of the expected list.
        size_t mark = logMark();
        EXPECT_EQ(rc.stored, cfg->setValue(rc.text));
        EXPECT_EQ(rc.lines, logTextsSince(mark));
        // An empty expected error means the error text is left unchecked, not that it must be
        // empty.
        if (*rc.error) {
            EXPECT_EQ(rc.error, cfg->getErrorText());
        }
        if (rc.check)
            rc.check(*cfg);
    }
}

// The default word gives back the values computed from the free memory, 419430400 (400M),
// 104857600 (100M) and 100, not the 300M, 50M and 7 that the file set.
TEST(ServerConfigRuntime, DefaultWordRestoresComputedValues)
{
    TempDir dir;
    bool ok = false;
    auto cfg = readConfig(dir,
                          "server.max_nsort_memory 300M\nserver.max_comparison_nsort_memory 50M\n"
                          "server.nsort_waiting_threshold 7\n",
                          &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(cfg->setValue("server.max_nsort_memory default"));
    EXPECT_EQ(419430400u, cfg->getMaxNsortMemory());
    EXPECT_TRUE(cfg->setValue("server.max_comparison_nsort_memory default"));
    EXPECT_EQ(104857600u, cfg->getMaxComparisonNsortMemory());
    EXPECT_TRUE(cfg->setValue("server.nsort_waiting_threshold default"));
    EXPECT_EQ(100, cfg->getNsortWaitingThreshold());
}

// Sort memory changes reach the listener in bytes as a 64-bit value, while the sort library
// reports whole megabytes: 4G must arrive as 4096 and not wrap to 0, and 1048575 bytes, one short
// of a megabyte, reports 0.
TEST(ServerConfigRuntime, SortMemoryResetReachesTheSortLibraryWithoutTruncation)
{
    TempDir dir;
    auto cfg = emptyConfig(dir);
    // Wired as the start-up wires it.
    int calls = 0;
    // The lambda captures calls by reference, so the count is visible here after setValue returns.
    cfg->setSortLimitListener([&calls](uint64_t bytes) {
        ++calls;
        NSortLibrary::instance()->setAvailableMemory(bytes);
    });
    // A value other than the sort memory must leave the listener uncalled, which the count below
    // checks.
    EXPECT_TRUE(cfg->setValue("server.nsort_waiting_threshold 50"));
    EXPECT_EQ(0, calls) << "only a new sort memory reaches the listener";
    struct {
        const char* text;
        uint32_t megabytes;
    } cases[] = {
        {"server.max_nsort_memory 1G", 1024},     {"server.max_nsort_memory 4G", 4096}, // 2^32 bytes must not become 0
        {"server.max_nsort_memory 1048575", 0},   {"server.max_nsort_memory 5G", 5120},
        {"server.max_nsort_memory default", 400},
    };
    // Cases run in order on one configuration, so each reset starts from the value the one before
    // left; default at the end brings back 400 megabytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(cfg->setValue(c.text));
        EXPECT_EQ(c.megabytes, NSortLibrary::instance()->getAvailableMemory());
    }
}

// A thread count set at runtime is taken as given, 500 here, and only the Resetting line is
// logged, with none of the recalculation messages that reading a file can write.
TEST(ServerConfigRuntime, ValuesResetAreNotFittedAgain)
{
    TempDir dir;
    auto cfg = emptyConfig(dir);
    size_t mark = logMark();
    EXPECT_TRUE(cfg->setValue("server.max_concurrent_comparison_threads 500"));
    EXPECT_EQ(500, cfg->getMaxConcurrentComparisonThreads());
    EXPECT_EQ(1u, logTextsSince(mark).size());
}

// Each single bit in the list must test on exactly when it is set in the flags value, for no bits,
// two bits (0x18) and all bits.
TEST(ServerConfigTrace, FlagsAgainstMasks)
{
    // Bit 31 is included so the top bit of the 32-bit value is covered as well.
    const uint32_t bits[] = {0x1,   0x2,   0x4,   0x8,   0x10,   0x20,   0x40,       0x80,
                             0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x80000000u};
    struct {
        const char* value;
        uint32_t on; // the bits that must test true
    } cases[] = {
        {"0", 0},
        {"0x18", 0x18},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempDir dir;
        auto cfg = emptyConfig(dir);
        ASSERT_TRUE(cfg->setValue(std::string("server.trace_flags ") + c.value));
        for (uint32_t bit : bits)
            EXPECT_EQ((c.on & bit) != 0, cfg->isTraceOn(bit)) << std::hex << bit;
    }
    // Checks masks of more than one named bit against the flags 0x18; the two masks share
    // TRACE_HOUSEKEEPER and still give different answers.
    TempDir dir;
    auto cfg = emptyConfig(dir);
    ASSERT_TRUE(cfg->setValue("server.trace_flags 0x18"));
    EXPECT_TRUE(cfg->isTraceOn(ServerConfig::TRACE_HOUSEKEEPER | ServerConfig::TRACE_SQL));
    EXPECT_FALSE(cfg->isTraceOn(ServerConfig::TRACE_HOUSEKEEPER | ServerConfig::TRACE_SESSIONS));
    // After all flags are cleared, the same named bit must test off.
    ASSERT_TRUE(cfg->setValue("server.trace_flags 0"));
    EXPECT_FALSE(cfg->isTraceOn(ServerConfig::TRACE_SQL));
}

// The dump writes a heading and one line per value in a fixed order: the password as eight
// asterisks, empty values as nothing after the colon, flags as eight hex digits without a prefix,
// and sort memory in K bytes with (default) while the computed default is in use.
TEST(ServerConfigDump, EveryValueWithThePasswordMasked)
{
    // Marked before the file is read, so the final scan for the password covers the lines from
    // loading as well as both dumps.
    size_t start = logMark();
    TempDir dir;
    bool ok = false;
    auto cfg = readConfig(dir,
                          "server.listen_port 4150\nserver.persistence_db_type SARVEX_QTL\n"
                          "server.persistence_db_password s3cret!pw\nserver.trace_flags 0x18\n"
                          "server.korvessa_data /srv/kv\n",
                          &ok);
    ASSERT_TRUE(ok);
    size_t mark = logMark();
    cfg->dump();
    // Right-aligns each key in 40 columns: server.listen_port, 18 characters, gets 22 blanks, and
    // server.max_concurrent_comparison_threads, exactly 40, gets none.
    auto pad = [](const std::string& key) { return std::string(40 - key.size(), ' ') + key + ": "; };
    std::vector<std::string> expected = {
        "Configuration runtime values",
        pad("server.listen_port") + "4150",
        pad("server.root_directory") + ".",
        pad("server.korvessa_data") + "/srv/kv",
        pad("server.persistence_db_type") + "SARVEX_QTL",
        pad("server.persistence_db_instance"),
        pad("server.persistence_db_username"),
        pad("server.persistence_db_password") + "********",
        pad("server.persistence_db_name"),
        pad("server.persistence_db_port"),
        pad("server.persistence.sarvex.kvn_admin"),
        pad("server.number_authorization_handles") + "100",
        pad("server.authorization_handle_timeout") + "86400",
        pad("server.number_meta_session_handles") + "100",
        pad("server.meta_session_handle_timeout") + "900",
        pad("server.max_concurrent_jobs") + "100",
        pad("server.max_concurrent_comparison_threads") + "9 (default)",
        pad("server.worker_stack_size") + "0",
        pad("server.runner_stack_size") + "0",
        pad("server.rowhash_stack_size") + "0",
        pad("server.nsort_stack_size") + "0",
        pad("server.coos_stack_size") + "0",
        pad("server.trace_flags") + "00000018",
        pad("server.max_nsort_memory") + "409600K bytes (default)",
        pad("server.max_comparison_nsort_memory") + "102400K bytes (default)",
        pad("server.nsort_waiting_threshold") + "100",
        pad("server.nsort_compare_function_pool_size") + "100",
    };
    EXPECT_EQ(expected, logTextsSince(mark));
    // Only the dump masks the password; the getter still returns it in full.
    EXPECT_EQ("s3cret!pw", cfg->getPersistenceDbPassword());

    // Values set at runtime lose the (default) mark: 300M shows as 307200K bytes (314572800 /
    // 1024) and the thread count as a plain 3.
    ASSERT_TRUE(cfg->setValue("server.max_nsort_memory 300M"));
    ASSERT_TRUE(cfg->setValue("server.max_concurrent_comparison_threads 3"));
    mark = logMark();
    cfg->dump();
    auto lines = logTextsSince(mark);
    ASSERT_EQ(expected.size(), lines.size());
    // Counting the heading as 0, index 16 is the thread line and 23 the sort memory line; a value
    // inserted earlier in the dump shifts both.
    EXPECT_EQ(pad("server.max_concurrent_comparison_threads") + "3", lines[16]);
    EXPECT_EQ(pad("server.max_nsort_memory") + "307200K bytes", lines[23]);
    for (const std::string& line : logTextsSince(start))
        EXPECT_EQ(std::string::npos, line.find("s3cret")) << line;
}

} // namespace

#include <thread>

namespace {

// Four readers load the sort memory while three writers switch it between 4G (0x100000000) and
// 0xFFFFFFFF, which share no set bit, so a read mixing halves of two writes would show a value
// outside the three allowed.
TEST(ServerConfigRuntime, ResetsWhileOtherThreadsRead)
{
    TempDir dir;
    auto cfg = emptyConfig(dir);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                uint64_t m = cfg->getMaxNsortMemory();
                // Only whole values ever written are seen.
                EXPECT_TRUE(m == 419430400u || m == 0x100000000ULL || m == 0xFFFFFFFFULL) << m;
                (void)cfg->isTraceOn(ServerConfig::TRACE_SQL);
            }
        });
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i)
        writers.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                // Odd passes write 4G and even passes 0xFFFFFFFF, the hex form read as a plain
                // byte count.
                EXPECT_TRUE(cfg->setValue(n % 2 ? "server.max_nsort_memory 4G" : "server.max_nsort_memory 0xFFFFFFFF"));
                EXPECT_TRUE(cfg->setValue("server.trace_flags " + std::to_string(i + n)));
                // A failing line on each pass keeps the error text being rewritten while other
                // threads read and write.
                EXPECT_FALSE(cfg->setValue("server.max_concurrent_jobs x"));
            }
        });
    // The readers stop only after every writer has finished, so they keep reading through all the
    // writes.
    for (auto& w : writers)
        w.join();
    stop = true;
    for (auto& r : readers)
        r.join();
    // Every writer's failing line has the same text, so whichever ran last leaves this message.
    EXPECT_EQ("Line 0: Error reading number 'x'", cfg->getErrorText());
}

} // namespace
