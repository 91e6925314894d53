// Reading korvessa.cfg: values, defaults and error texts over a table of files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "ConfigTestSupport.h"
#include "RunWithoutPrivileges.h"

namespace {

// One configuration text and its outcome. check may be null; when it is set it runs whether or not
// the read succeeded.
struct ReadCase {
    const char* name;
    const char* text;
    bool ok;
    // Expected error text; "%s" stands for the configuration file path.
    const char* error;
    std::function<void(const ServerConfig&)> check;
};

// Built once, on the first call, and kept for the rest of the program.
const std::vector<ReadCase>& readCases()
{
    // Errors in reading a value carry only 'Line N:', while range checks and unknown keys add
    // 'File <path>,'; line numbers count comment and blank lines. Sizes take one letter right
    // after the digits, so 512M is 512 × 1048576 = 536870912 and 1024k is 1048576. Numbers accept
    // 0x hexadecimal and leading-zero octal, so 0x18 is 24 and 010 is 8. Ports must lie in 0 to
    // 65535, and handle tables hold at most 65536.
    static const std::vector<ReadCase> cases = {
        {"port alone", "server.listen_port 4150\n", true, "",
         [](const ServerConfig& c) {
             // Defaults with only the port set: 419430400 is 400 × 1048576 and 104857600 is 100 ×
             // 1048576. The nine comparison threads are the figure computed under the 2 GB free
             // memory that readConfig sets by default. The directories derive from a root of '.',
             // because only -c was given.
             EXPECT_EQ(4150, c.getListenPort());
             EXPECT_EQ(100, c.getNumberAuthorizationHandles());
             EXPECT_EQ(86400, c.getAuthorizationHandleTimeout());
             EXPECT_EQ(100, c.getNumberMetaSessionHandles());
             EXPECT_EQ(900, c.getMetaSessionHandleTimeout());
             EXPECT_EQ(100, c.getMaxConcurrentJobs());
             EXPECT_EQ(9, c.getMaxConcurrentComparisonThreads());
             EXPECT_EQ(0u, c.getWorkerStackSize());
             EXPECT_EQ(0u, c.getTraceFlags());
             EXPECT_EQ(419430400u, c.getMaxNsortMemory());
             EXPECT_EQ(104857600u, c.getMaxComparisonNsortMemory());
             EXPECT_EQ(100, c.getNsortWaitingThreshold());
             EXPECT_EQ(100, c.getNsortCompareFunctionPoolSize());
             EXPECT_EQ("", c.getPersistenceDbType());
             EXPECT_EQ("./data", c.getDataDirectory());
             EXPECT_EQ(".", c.getRootDirectory());
             EXPECT_EQ(".", c.getConfDirectory());
             EXPECT_EQ(".", c.getLogsDirectory());
         }},
        {"equals sign is part of the value", "server.listen_port = 4150\n", false,
         "Line 1: Error reading number '= 4150'", nullptr},
        {"comment after a value belongs to it", "server.listen_port 4150 # port\n", false,
         "Line 1: Error reading number '4150 # port'", nullptr},
        {"indented comment line", "   # port\nserver.listen_port 4150\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(4150, c.getListenPort()); }},
        {"line numbers count comments and blanks", "# c\n\nserver.listen_port x\n", false,
         "Line 3: Error reading number 'x'", nullptr},
        {"first of a duplicate key wins", "server.listen_port 1\nserver.listen_port 2\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(1, c.getListenPort()); }},
        {"size letter M", "server.max_nsort_memory 512M\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(536870912u, c.getMaxNsortMemory()); }},
        {"size letter lower-case k", "server.max_comparison_nsort_memory 1024k\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(1048576u, c.getMaxComparisonNsortMemory()); }},
        {"blank before the size letter", "server.max_nsort_memory 512 M\n", false,
         "Line 1: Error reading size specifier '512 M', got ' '", nullptr},
        {"two letters after the digits", "server.max_nsort_memory 512MB\n", false,
         "Line 1: Error reading number '512MB'", nullptr},
        {"unknown size letter", "server.max_nsort_memory 2X\n", false,
         "Line 1: Error reading size specifier '2X', got 'X'", nullptr},
        {"stack sizes take no letter", "server.worker_stack_size 2M\n", false, "Line 1: Error reading number '2M'",
         nullptr},
        {"hexadecimal", "server.trace_flags 0x18\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(24u, c.getTraceFlags()); }},
        {"octal", "server.trace_flags 010\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(8u, c.getTraceFlags()); }},
        {"unsigned takes a minus sign modulo 2^32", "server.trace_flags -1\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(0xFFFFFFFFu, c.getTraceFlags()); }},
        {"32-bit unsigned out of range", "server.runner_stack_size 4294967296\n", false,
         "Line 1: Error reading number '4294967296'", nullptr},
        {"32-bit signed out of range", "server.listen_port 2147483648\n", false,
         "Line 1: Error reading number '2147483648'", nullptr},
        {"port above the TCP range", "# port\nserver.listen_port 99999\n", false,
         "File %s, Line 2: Port '99999' is outside 0 to 65535", nullptr},
        {"port just above the TCP range", "server.listen_port 0x10000\n", false,
         "File %s, Line 1: Port '0x10000' is outside 0 to 65535", nullptr},
        {"negative port", "server.listen_port -1\n", false, "File %s, Line 1: Port '-1' is outside 0 to 65535",
         nullptr},
        {"highest port", "server.listen_port 65535\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(65535, c.getListenPort()); }},
        {"session table above the handle limit", "# sizes\nserver.number_authorization_handles 65537\n", false,
         "File %s, Line 2: 'server.number_authorization_handles' is 65537, more than the 65536 handles a table holds",
         nullptr},
        {"metadata-session table above the handle limit",
         "server.number_authorization_handles 10\nserver.number_meta_session_handles 1000000\n", false,
         "File %s, Line 2: 'server.number_meta_session_handles' is 1000000, more than the 65536 handles a table "
         "holds",
         nullptr},
        {"handle tables at the limit",
         "server.number_authorization_handles 65536\nserver.number_meta_session_handles 65536\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(65536, c.getNumberAuthorizationHandles()); }},
        {"port 0 lets the system choose", "server.listen_port 0\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(0, c.getListenPort()); }},
        {"default word keeps the computed threads", "server.max_concurrent_comparison_threads default\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(9, c.getMaxConcurrentComparisonThreads()); }},
        {"default word where none is accepted", "server.max_concurrent_jobs default\n", false,
         "Line 1: Error reading number 'default'", nullptr},
        {"correct spelling wins over the old one",
         "server.max_concurrent_comparision_threads 6\nserver.max_concurrent_comparison_threads 7\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(7, c.getMaxConcurrentComparisonThreads()); }},
        {"old spelling alone", "server.max_concurrent_comparision_threads 6\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(6, c.getMaxConcurrentComparisonThreads()); }},
        {"root directory is no key", "server.root_directory /x\n", false,
         "File %s, Line 1: Unrecognized option 'server.root_directory'", nullptr},
        {"the last unknown key is named", "server.b 1\nserver.a 2\n", false,
         "File %s, Line 1: Unrecognized option 'server.b'", nullptr},
        {"other prefixes and case are ignored", "Server.listen_port 1\nclient.x 1\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(0, c.getListenPort()); }},
        {"key without a value is ignored", "server.listen_port\n", true, "",
         [](const ServerConfig& c) { EXPECT_EQ(0, c.getListenPort()); }},
        {"carriage returns before line feeds",
         "server.listen_port 4150\r\nserver.korvessa_data /d/x\r\nserver.listen_port\r\n", true, "",
         [](const ServerConfig& c) {
             // The carriage returns are stripped before values are read, and the third line, a key
             // with no value, leaves the first port in place.
             EXPECT_EQ(4150, c.getListenPort());
             EXPECT_EQ("/d/x", c.getDataDirectory());
         }},
        {"texts as given, paths normalised",
         "server.persistence_db_type SARVEX_QTL\n"
         "server.persistence_db_instance host one\n"
         "server.persistence_db_username u\n"
         "server.persistence_db_password p w\n"
         "server.persistence_db_name repo.db\n"
         "server.persistence_db_port 3306\n"
         "server.persistence.sarvex.kvn_admin /opt//kvn/\n"
         "server.korvessa_data \\srv\\data\\\n",
         true, "",
         [](const ServerConfig& c) {
             // Text values keep their inner blanks and the database port stays text. kvn_admin and
             // korvessa_data are normalised: '/opt//kvn/' becomes '/opt/kvn' and '\srv\data\'
             // becomes '/srv/data'.
             EXPECT_EQ("SARVEX_QTL", c.getPersistenceDbType());
             EXPECT_EQ("host one", c.getPersistenceDbInstance());
             EXPECT_EQ("u", c.getPersistenceDbUsername());
             EXPECT_EQ("p w", c.getPersistenceDbPassword());
             EXPECT_EQ("repo.db", c.getPersistenceDbName());
             EXPECT_EQ("3306", c.getPersistenceDbPort());
             EXPECT_EQ("/opt/kvn", c.getKvnAdmin());
             EXPECT_EQ("/srv/data", c.getDataDirectory());
         }},
        {"every numeric key",
         "server.number_authorization_handles 5\nserver.authorization_handle_timeout 6\n"
         "server.number_meta_session_handles 7\nserver.meta_session_handle_timeout 8\n"
         "server.max_concurrent_jobs 9\nserver.worker_stack_size 10\nserver.runner_stack_size 11\n"
         "server.rowhash_stack_size 12\nserver.nsort_stack_size 13\nserver.coos_stack_size 14\n"
         "server.nsort_waiting_threshold 15\nserver.nsort_compare_function_pool_size 16\n",
         true, "",
         [](const ServerConfig& c) {
             // Each of the twelve keys lands in its own getter, and every value differs, so two
             // crossed fields would show.
             EXPECT_EQ(5, c.getNumberAuthorizationHandles());
             EXPECT_EQ(6, c.getAuthorizationHandleTimeout());
             EXPECT_EQ(7, c.getNumberMetaSessionHandles());
             EXPECT_EQ(8, c.getMetaSessionHandleTimeout());
             EXPECT_EQ(9, c.getMaxConcurrentJobs());
             EXPECT_EQ(10u, c.getWorkerStackSize());
             EXPECT_EQ(11u, c.getRunnerStackSize());
             EXPECT_EQ(12u, c.getRowhashStackSize());
             EXPECT_EQ(13u, c.getNsortStackSize());
             EXPECT_EQ(14u, c.getCoosStackSize());
             EXPECT_EQ(15, c.getNsortWaitingThreshold());
             EXPECT_EQ(16, c.getNsortCompareFunctionPoolSize());
         }},
    };
    return cases;
}

// Besides the error texts, the table fixes edge results. -1 wraps to 0xFFFFFFFF for an unsigned
// key, and 2^32 and 2^31 overflow an unsigned and a signed key. The first of two equal keys wins,
// and 'default' is taken only for the comparison threads. The correct thread-key spelling beats
// the old one, and keys with another prefix or case are ignored.
TEST(ServerConfigRead, ConfigurationExamples)
{
    // Each case reads in a new scratch directory under the 2 GB figure. Only the first '%s' of an
    // expected error is replaced with the configuration file path.
    for (const ReadCase& rc : readCases()) {
        SCOPED_TRACE(rc.name);
        TempDir dir;
        bool ok = false;
        auto cfg = readConfig(dir, rc.text, &ok);
        // The ok flag is compared for every case, including those whose error text is not checked.
        EXPECT_EQ(rc.ok, ok);
        if (!rc.ok) {
            std::string expected = rc.error;
            size_t at = expected.find("%s");
            if (at != std::string::npos)
                expected.replace(at, 2, cfg->getConfigFilePath());
            EXPECT_EQ(expected, cfg->getErrorText());
        }
        // check runs for failing cases too, where it may test values set before the failure.
        if (rc.check)
            rc.check(*cfg);
    }
}

TEST(ServerConfigRead, ValuesReadBeforeAFailureStay)
{
    TempDir dir;
    // ok starts true, so a false result proves readFile reported failure.
    bool ok = true;
    auto cfg = readConfig(dir, "server.listen_port 77\nserver.trace_flags 0x4\nserver.max_nsort_memory 1Q\n", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(77, cfg->getListenPort());
    EXPECT_EQ(4u, cfg->getTraceFlags());
}

TEST(ServerConfigRead, MissingConfigFileNamedByDashC)
{
    TempDir dir;
    MemoryOverride mem(TWO_GB);
    // A missing -c file fails while locating the root, and the error ends with the system's text.
    ServerConfig cfg("", dir.file("absent.cfg"));
    EXPECT_FALSE(cfg.readFile());
    EXPECT_EQ("Could not locate root directory.\n'" + dir.file("absent.cfg") +
                  "' does not exist or could not be opened. Error (No such file or directory)",
              cfg.getErrorText());
}

TEST(ServerConfigRead, UnreadableConfigFile)
{
    TempDir dir;
    // The unprivileged reader must reach the file, not read it.
    chmod(dir.path().c_str(), 0755);
    // Mode 0 denies reading to any user without privileges, so the read runs inside
    // runWithoutPrivileges, whose returned text is empty on success. The directory was opened to
    // others with 0755, so only the file's own mode blocks the read.
    std::string path = dir.write("x.cfg", "server.listen_port 1\n");
    chmod(path.c_str(), 0);
    MemoryOverride mem(TWO_GB);
    const std::string expected =
        "Could not open config file.\n'" + path + "' could not be opened. Error (Permission denied)";
    // The lambda returns a description of what went wrong, or an empty string when readFile failed
    // with exactly the expected text.
    EXPECT_EQ("", runWithoutPrivileges([&]() -> std::string {
                  ServerConfig cfg("", path);
                  if (cfg.readFile())
                      return "an unreadable file was read";
                  return cfg.getErrorText() == expected ? "" : "error text: " + cfg.getErrorText();
              }));
}

TEST(ServerConfigRead, OverlongLinesAndNulBytesAreRefusedWithFileAndLine)
{
    // Read in pieces or cut at a NUL, the tail of such a line would be taken
    // as a setting of its own (or be lost).
    const std::string trace = "server.trace_flags 0x10";
    // The first text is exactly 2100 bytes: '# ', then 2075 x's, then the 23-byte trace setting.
    // The second is 22 bytes of key and slash plus 2026 d's, 2048 in all. Lines of 2047 pass, also
    // when a carriage return follows them, so the limit counts the characters before the CR.
    const struct {
        const char* name;
        std::string text;
        const char* error; // "%s" is the file; empty when the file is accepted
    } cases[] = {
        {"comment of 2100 bytes with a setting in its tail",
         "server.listen_port 5\n# " + std::string(2100 - 2 - trace.size(), 'x') + trace + "\n",
         "File %s, Line 2: Line longer than 2047 characters"},
        {"setting line of 2048 bytes", "server.korvessa_data /" + std::string(2048 - 22, 'd') + "\n",
         "File %s, Line 1: Line longer than 2047 characters"},
        {"last line without a line feed, too long", "#" + std::string(3000, 'x'),
         "File %s, Line 1: Line longer than 2047 characters"},
        {"line of 2047 bytes", "#" + std::string(2046, 'x') + "\nserver.listen_port 5\n", ""},
        {"line of 2047 bytes and a carriage return", "#" + std::string(2045, 'x') + "\r\nserver.listen_port 5\n", ""},
        {"NUL in a setting", std::string("server.listen_port 5\0", 21) + trace + "\n",
         "File %s, Line 1: Line holds a NUL byte"},
        {"NUL in a comment", std::string("# a\n#\0", 6) + trace + "\n", "File %s, Line 2: Line holds a NUL byte"},
    };
    // Each case uses a fresh scratch directory, so the configuration path is read back from cfg
    // for the expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        bool ok = false;
        auto cfg = readConfig(dir, c.text, &ok);
        std::string expected = c.error;
        // An accepted file must still reach the port line after the long comment.
        if (expected.empty()) {
            EXPECT_TRUE(ok) << cfg->getErrorText();
            EXPECT_EQ(5, cfg->getListenPort());
            continue;
        }
        EXPECT_FALSE(ok);
        expected.replace(expected.find("%s"), 2, cfg->getConfigFilePath());
        EXPECT_EQ(expected, cfg->getErrorText());
        // Trace flags still at 0 show that the trace setting hidden in the tail was never applied.
        EXPECT_EQ(0u, cfg->getTraceFlags());
    }
}

TEST(ServerConfigRead, RepeatedKeyKeepsTheFirstValueAndWarnsNamingBothLines)
{
    TempDir dir;
    // The mark is taken before the read, so only the read's own log output is seen.
    size_t mark = logMark();
    bool ok = false;
    auto cfg = readConfig(dir, "server.listen_port 1\n# c\nserver.listen_port 2\n", &ok);
    ASSERT_TRUE(ok) << cfg->getErrorText();
    EXPECT_EQ(1, cfg->getListenPort());
    std::vector<LogEntry> warnings;
    for (const LogEntry& entry : logSince(mark)) {
        // Only warnings are kept, so other entries logged by the read do not affect the count.
        if (entry.kind == "WARNING")
            warnings.push_back(entry);
    }
    // Exactly one warning, naming the file, the repeated line and the line whose value is kept.
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("File " + cfg->getConfigFilePath() +
                  ", Line 3: 'server.listen_port' was given before on line 1; the value of line 1 is kept",
              warnings[0].text);
}

} // namespace

namespace {

TEST(ServerConfigRead, BothSpellingsOfTheThreadKeyAreReported)
{
    TempDir dir;
    size_t mark = logMark();
    bool ok = false;
    // 8ULL << 30 gives 8 GiB of free memory instead of the default 2 GB.
    auto cfg = readConfig(dir,
                          "server.max_concurrent_comparison_threads 5\n"
                          "server.max_concurrent_comparision_threads 6\n",
                          &ok, 8ULL << 30);
    ASSERT_TRUE(ok) << cfg->getErrorText();
    EXPECT_EQ(5, cfg->getMaxConcurrentComparisonThreads());
    auto lines = logTextsSince(mark);
    // At least two lines must follow the mark before the first two are indexed, and the kept value
    // is the correct spelling's 5.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("Found both server.max_concurrent_comparision_threads and server.max_concurrent_comparison_threads "
              "in korvessa.cfg.",
              lines[0]);
    EXPECT_EQ("server.max_concurrent_comparison_threads will take precedence.", lines[1]);
}

TEST(ServerConfigRead, FailureIsLoggedWithTheErrorText)
{
    TempDir dir;
    size_t mark = logMark();
    bool ok = true;
    // The equals sign makes the port value unreadable, so the read fails and two ERROR entries
    // follow: a general one, then the error text itself.
    readConfig(dir, "server.listen_port = 4150\n", &ok);
    EXPECT_FALSE(ok);
    // The entries after the mark are exactly these two.
    auto entries = logSince(mark);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("ERROR", entries[0].kind);
    EXPECT_EQ("Could not initialize configuration.", entries[0].text);
    EXPECT_EQ("ERROR", entries[1].kind);
    EXPECT_EQ("Line 1: Error reading number '= 4150'", entries[1].text);
}

} // namespace
