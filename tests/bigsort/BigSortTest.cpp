// The sort library through its entry points, as the server calls it: records
// go in through the get callback and come back in compare order through the
// put callback, in memory and spilled to the temporary directories.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ProcessTempFolder.h"
#include "bigsort/BigSortApi.h"

namespace {

// Records are a 4-byte key (host order) and a filler whose length varies.
int compareKeys(const void* first, const void* second, int secondLength, int firstLength, void*)
{
    // The two lengths arrive in the order second, then first. A record too short to hold a key
    // compares equal to everything. memcpy reads the key bytes whatever the buffer's alignment.
    if (firstLength < 4 || secondLength < 4)
        return 0;
    int32_t a, b;
    memcpy(&a, first, 4);
    memcpy(&b, second, 4);
    return a < b ? -1 : a > b ? 1 : 0;
}

// One sort as the server drives it, with its records and what came back.
struct Sort {
    // The library is handed a pointer to this member. owner() steps back from it to the enclosing
    // Sort, which is how each callback reaches the test's state.
    BigSortDefinition definition{};
    std::vector<int32_t> keys;
    // Index into keys of the next key that getRecords delivers.
    size_t nextKey = 0;
    // Caps the records per get. At most 1000 records of at most 12 bytes each (2 + 4 + 6) gives
    // 12000 bytes, well within the 50000-byte recordMemory.
    size_t keysPerGet = 1000;
    std::vector<int32_t> sorted;
    size_t puts = 0;
    // expectSorted requires exactly one put with an empty buffer over a whole sort.
    size_t emptyPuts = 0;
    // When set, getRecords answers 0 without touching the buffer.
    bool failGet = false;
    std::vector<std::string> errors;
    std::vector<int> codes;
    // The one buffer handed to the library as records.data, used for both get and put.
    std::vector<char> recordMemory = std::vector<char>(50000);
    // Owns the strings whose c_str pointers prepare stores in definition.directories, so the
    // pointers stay valid while this Sort is neither copied nor changed.
    std::vector<std::string> directories;
};

int fillerOf(int32_t key)
{
    // Maps any key, negative included, to 0..6. For example, -3 % 7 is -3, then -3 + 7 = 4, and 4
    // % 7 = 4, so key -3 gets 4 filler bytes and a record length of 8.
    return ((key % 7) + 7) % 7;
}

Sort* owner(BigSortDefinition* definition)
{
    // Valid only for a definition that is the member of a Sort, which holds for every definition
    // the tests pass in.
    return reinterpret_cast<Sort*>(reinterpret_cast<char*>(definition) - offsetof(Sort, definition));
}

int getRecords(BigSortDefinition* definition)
{
    Sort* sort = owner(definition);
    if (sort->failGet)
        return 0;
    BigSortRecordBuffer& records = definition->records;
    records.length = 0;
    for (size_t n = 0; n < sort->keysPerGet && sort->nextKey < sort->keys.size(); ++n) {
        int32_t key = sort->keys[sort->nextKey++];
        // Key 10, for example, has filler 3, so its length is 7 and the record takes 9 bytes.
        int16_t length = static_cast<int16_t>(4 + fillerOf(key));
        memcpy(records.data + records.length, &length, 2);
        // The whole body is filled with 'x' first, and the key then overwrites the first 4 bytes.
        // The reverse order would wipe out the key.
        memset(records.data + records.length + 2, 'x', static_cast<size_t>(length));
        memcpy(records.data + records.length + 2, &key, 4);
        records.length += 2 + length;
    }
    return 1;
}

int putRecords(BigSortDefinition* definition)
{
    Sort* sort = owner(definition);
    BigSortRecordBuffer& records = definition->records;
    ++sort->puts;
    if (records.length == 0)
        ++sort->emptyPuts;
    for (int32_t at = 0; at < records.length;) {
        int16_t length;
        memcpy(&length, records.data + at, 2);
        int32_t key;
        memcpy(&key, records.data + at + 2, 4);
        EXPECT_EQ(4 + fillerOf(key), length);
        sort->sorted.push_back(key);
        at += 2 + length;
    }
    return 1;
}

void error(BigSortDefinition* definition, int code, const char* text)
{
    // Keeps the text and code in step, so errors[i] and codes[i] come from the same report.
    owner(definition)->errors.push_back(text);
    owner(definition)->codes.push_back(code);
}

class BigSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load, so a library with an unresolved symbol fails
        // here rather than midway through a test.
        module_ = dlopen(BIGSORT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, module_) << dlerror();
        declare_ = reinterpret_cast<BIGSORTDECLARECOMPARE_t>(dlsym(module_, "BIGSORTDECLARECOMPARE"));
        define_ = reinterpret_cast<BIGSORTDEFINECOMPARE_t>(dlsym(module_, "BIGSORTDEFINECOMPARE"));
        submit_ = reinterpret_cast<BIGSORTSUBMITUNSORTEDRECS_t>(dlsym(module_, "BIGSORTSUBMITUNSORTEDRECS"));
        retrieve_ = reinterpret_cast<BIGSORTRETRIEVESORTEDRECS_t>(dlsym(module_, "BIGSORTRETRIEVESORTEDRECS"));
        cleanup_ = reinterpret_cast<BIGSORTCLEANUP_t>(dlsym(module_, "BIGSORTCLEANUP"));
        stats_ = reinterpret_cast<BIGSORTSTATS_t>(dlsym(module_, "BIGSORTSTATS"));
        exec_ = reinterpret_cast<BIGSORTEXEC_t>(dlsym(module_, "BIGSORTEXEC"));
        init_ = reinterpret_cast<BIGSORTINIT_t>(dlsym(module_, "BIGSORTINIT"));
        // All eight entry points must resolve before any test runs.
        ASSERT_TRUE(declare_ && define_ && submit_ && retrieve_ && cleanup_ && stats_ && exec_ && init_);
        BigSortDefinition declaration{};
        declaration.compare = compareKeys;
        declaration.compareSlot = &comparisons_;
        // Registers compareKeys under "TestCompare", the name each test later passes to define_,
        // together with the same comparisons_ slot that prepare puts in every definition.
        ASSERT_EQ(1, declare_("TestCompare", &declaration));
        dirA_ = processTempFolder() + "/a";
        dirB_ = processTempFolder() + "/b";
        // Two spill directories let the spilling cases check that runs land in both.
        mkdir(dirA_.c_str(), 0700);
        mkdir(dirB_.c_str(), 0700);
    }
    void TearDown() override
    {
        // The tests that set these variables rely on this to keep them from reaching later tests.
        unsetenv("BIGSORT_MEMORY_LIMIT_MB");
        unsetenv("TMPDIR");
    }

    void prepare(Sort& sort, size_t count, int32_t megabytes, std::vector<std::string> directories = {})
    {
        // The fixed seed gives the same keys on every run. random() % 2000000 - 1000000 keeps
        // every key within [-1000000, 999999].
        std::mt19937 random(7);
        for (size_t i = 0; i < count; ++i)
            sort.keys.push_back(static_cast<int32_t>(random() % 2000000) - 1000000);
        BigSortDefinition& d = sort.definition;
        d.memoryMegabytes = megabytes;
        d.version = 4;
        d.compareSlot = &comparisons_;
        // The capacity is the full 50000 bytes of recordMemory.
        // SortsInMemoryAndSpilledWithEveryRecordOnce checks afterwards that neither this capacity
        // nor the data pointer has changed.
        d.records.capacity = static_cast<int32_t>(sort.recordMemory.size());
        d.records.data = sort.recordMemory.data();
        d.get = getRecords;
        d.put = putRecords;
        d.error = error;
        // The copy comes first and the pointers are taken from the copy, not from the parameter,
        // which is destroyed when prepare returns.
        sort.directories = directories;
        for (const std::string& directory : sort.directories)
            d.directories[d.directoryCount++] = const_cast<char*>(directory.c_str());
    }

    static size_t filesIn(const std::string& directory)
    {
        size_t n = 0;
        if (DIR* dir = opendir(directory.c_str())) {
            while (dirent* entry = readdir(dir))
                n += entry->d_name[0] != '.';
            closedir(dir);
        }
        return n;
    }

    static void expectSorted(const Sort& sort)
    {
        // The reference order comes from std::sort over the input keys, so every key, duplicates
        // included, must come back exactly once and in ascending order.
        std::vector<int32_t> expected = sort.keys;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(expected.size(), sort.sorted.size());
        EXPECT_TRUE(expected == sort.sorted);
        EXPECT_EQ(1u, sort.emptyPuts);
    }

    void* module_ = nullptr;
    // Its address goes to the library as compareSlot, both at declaration and in every definition.
    int comparisons_ = 0;
    std::string dirA_, dirB_;
    BIGSORTDECLARECOMPARE_t declare_;
    BIGSORTDEFINECOMPARE_t define_;
    BIGSORTSUBMITUNSORTEDRECS_t submit_;
    BIGSORTRETRIEVESORTEDRECS_t retrieve_;
    BIGSORTCLEANUP_t cleanup_;
    BIGSORTSTATS_t stats_;
    BIGSORTEXEC_t exec_;
    BIGSORTINIT_t init_;
};

// Spilling sorts check the files during the sort through the put callback.
size_t filesSeenA = 0, filesSeenB = 0;
std::string watchA, watchB;

int putAndWatch(BigSortDefinition* definition)
{
    // puts is still 0 on the first call, because putRecords increments it later. The count is
    // therefore taken once, before any output is delivered, while every spilled run still has its
    // file.
    if (owner(definition)->puts == 0) {
        for (const std::string* dir : {&watchA, &watchB}) {
            size_t n = 0;
            if (DIR* handle = opendir(dir->c_str())) {
                while (dirent* entry = readdir(handle))
                    n += entry->d_name[0] != '.';
                closedir(handle);
            }
            (dir == &watchA ? filesSeenA : filesSeenB) = n;
        }
    }
    return putRecords(definition);
}

TEST_F(BigSortTest, SortsInMemoryAndSpilledWithEveryRecordOnce)
{
    struct Case {
        const char* name;
        size_t count;
        int32_t megabytes;
        bool spills;
    } cases[] = {
        {"empty", 0, 1, false},
        {"one record", 1, 1, false},
        {"in memory, several threads", 300000, 64, false},
        {"spilled, merged in several passes", 300000, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sort sort;
        prepare(sort, c.count, c.megabytes, {dirA_, dirB_});
        sort.definition.put = putAndWatch;
        watchA = dirA_;
        watchB = dirB_;
        // The globals outlive each case and must be reset, or one case's counts would leak into
        // the next.
        filesSeenA = filesSeenB = 0;
        ASSERT_EQ(1, define_("TestCompare", &sort.definition));
        // On failure, the last text the library reported is shown.
        ASSERT_EQ(1, submit_(&sort.definition)) << (sort.errors.empty() ? "" : sort.errors.back());
        ASSERT_EQ(1, retrieve_(&sort.definition)) << (sort.errors.empty() ? "" : sort.errors.back());
        expectSorted(sort);
        // The output buffer was filled, never grown: one put per fill.
        EXPECT_EQ(sort.recordMemory.data(), sort.definition.records.data);
        EXPECT_EQ(50000, sort.definition.records.capacity);
        // With 1 MB, 300000 records of up to 12 bytes each cannot stay in memory. With 64 MB they
        // do, so no file may appear.
        if (c.spills) {
            EXPECT_GT(filesSeenA, 0u) << "runs go round robin over both directories";
            EXPECT_GT(filesSeenB, 0u);
        } else {
            EXPECT_EQ(0u, filesSeenA + filesSeenB);
        }
        std::string stats = stats_(&sort.definition);
        // The stats text must report exactly the number of records submitted, including 0 for the
        // empty case.
        EXPECT_NE(std::string::npos, stats.find("records sorted: " + std::to_string(c.count))) << stats;
        cleanup_(&sort.definition);
        // A null stats answer shows the library no longer knows the definition once cleanup has
        // run.
        EXPECT_EQ(nullptr, stats_(&sort.definition)) << "cleanup forgets the sort";
        EXPECT_EQ(0u, filesIn(dirA_) + filesIn(dirB_)) << "no spill file remains";
        EXPECT_TRUE(sort.errors.empty());
    }
}

// Input that arrives in order is found in order: a spilled sort then writes
// one run, which the retrieve reads straight back. Input with a break in the
// order still comes back sorted, however the runs fall.
TEST_F(BigSortTest, InputInOrderSpillsOneRunAndEveryOtherOrderStillSorts)
{
    const size_t count = 300000;
    struct Case {
        const char* name;
        int32_t megabytes;
        bool oneRun; // in one spill file when the first record is delivered
        void (*arrange)(std::vector<int32_t>& keys);
    } cases[] = {
        {"ascending, spilled", 1, true, [](std::vector<int32_t>& k) { std::sort(k.begin(), k.end()); }},
        {"ascending, in memory", 64, false, [](std::vector<int32_t>& k) { std::sort(k.begin(), k.end()); }},
        {"descending, in memory", 64, false,
         [](std::vector<int32_t>& k) { std::sort(k.begin(), k.end(), [](int32_t a, int32_t b) { return a > b; }); }},
        {"descending, spilled", 1, false,
         [](std::vector<int32_t>& k) { std::sort(k.begin(), k.end(), [](int32_t a, int32_t b) { return a > b; }); }},
        {"ascending with one key out of place, spilled", 1, false,
         [](std::vector<int32_t>& k) {
             std::sort(k.begin(), k.end());
             // This swaps the keys at 150000 and 150007, putting a larger key before a smaller
             // one.
             std::swap(k[k.size() / 2], k[k.size() / 2 + 7]);
         }},
        {"ascending twice over, spilled", 1, false,
         [](std::vector<int32_t>& k) {
             // Two sorted halves, each ascending on its own, with a break in the order at the
             // midpoint.
             std::sort(k.begin(), k.begin() + std::ptrdiff_t(k.size() / 2));
             std::sort(k.begin() + std::ptrdiff_t(k.size() / 2), k.end());
         }},
        {"all keys equal, spilled", 1, true, [](std::vector<int32_t>& k) { std::fill(k.begin(), k.end(), 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sort sort;
        prepare(sort, count, c.megabytes, {dirA_, dirB_});
        // prepare has already filled keys with random values. arrange then reorders them, or fills
        // them with one value, before anything is submitted.
        c.arrange(sort.keys);
        sort.definition.put = putAndWatch;
        watchA = dirA_;
        watchB = dirB_;
        filesSeenA = filesSeenB = 0;
        ASSERT_EQ(1, define_("TestCompare", &sort.definition));
        ASSERT_EQ(1, submit_(&sort.definition)) << (sort.errors.empty() ? "" : sort.errors.back());
        ASSERT_EQ(1, retrieve_(&sort.definition)) << (sort.errors.empty() ? "" : sort.errors.back());
        expectSorted(sort);
        // Ascending and all-equal input spill as exactly one file. Any other 1 MB case spills at
        // least one. The 64 MB cases spill none.
        if (c.oneRun)
            EXPECT_EQ(1u, filesSeenA + filesSeenB);
        else if (c.megabytes == 1)
            EXPECT_GT(filesSeenA + filesSeenB, 0u);
        else
            EXPECT_EQ(0u, filesSeenA + filesSeenB);
        std::string stats = stats_(&sort.definition);
        EXPECT_NE(std::string::npos, stats.find("records sorted: " + std::to_string(count))) << stats;
        cleanup_(&sort.definition);
        EXPECT_EQ(0u, filesIn(dirA_) + filesIn(dirB_)) << "no spill file remains";
        EXPECT_TRUE(sort.errors.empty());
    }
}

TEST_F(BigSortTest, ExecSubmitsAndRetrievesWithTheProcessTempDirectoryForAnEmptyText)
{
    Sort sort;
    setenv("TMPDIR", processTempFolder().c_str(), 1);
    // The only directory given is the empty text, so the spill goes to TMPDIR. 100000 records at 1
    // MB is enough to spill.
    prepare(sort, 100000, 1, {""});
    ASSERT_EQ(1, init_());
    ASSERT_EQ(1, define_("TestCompare", &sort.definition));
    // exec_ must both submit and retrieve, since expectSorted checks the finished output right
    // after this single call.
    ASSERT_EQ(1, exec_(&sort.definition));
    expectSorted(sort);
    cleanup_(&sort.definition);
}

TEST_F(BigSortTest, FailuresAreReportedBeforeAnsweringZeroAndFreeTheSort)
{
    Sort unknown;
    // No directories are passed, and define_ must refuse the unknown compare name and report it in
    // one error.
    prepare(unknown, 10, 1);
    EXPECT_EQ(0, define_("NoSuchCompare", &unknown.definition));
    ASSERT_EQ(1u, unknown.errors.size());
    EXPECT_NE(std::string::npos, unknown.errors[0].find("NoSuchCompare"));

    Sort failing;
    prepare(failing, 10, 1);
    ASSERT_EQ(1, define_("TestCompare", &failing.definition));
    failing.failGet = true;
    EXPECT_EQ(0, submit_(&failing.definition));
    ASSERT_EQ(1u, failing.errors.size());
    // After the failed submit the library has forgotten the sort. retrieve_ is then expected to
    // answer 0 too.
    EXPECT_EQ(nullptr, stats_(&failing.definition)) << "a failed submit frees its sort itself";
    EXPECT_EQ(0, retrieve_(&failing.definition));

    Sort unwritable;
    // The directory does not exist. 200000 records at 1 MB must spill, so the submit fails, and
    // the error names the path.
    prepare(unwritable, 200000, 1, {processTempFolder() + "/missing"});
    ASSERT_EQ(1, define_("TestCompare", &unwritable.definition));
    EXPECT_EQ(0, submit_(&unwritable.definition));
    ASSERT_FALSE(unwritable.errors.empty());
    EXPECT_NE(std::string::npos, unwritable.errors.back().find("missing"));

    // first was never accepted by define_, so cleanup_ is called on a definition the library does
    // not hold.
    cleanup_(&unknown.definition); // an unknown definition: nothing happens
}

TEST_F(BigSortTest, MemoryAboveTheLimitIsAShortageAndAStaleDefinitionIsReplaced)
{
    // 10 MB in total, while each sort asks for 6, so only one sort fits at a time.
    setenv("BIGSORT_MEMORY_LIMIT_MB", "10", 1);
    Sort first, second;
    prepare(first, 10, 6);
    prepare(second, 10, 6);
    ASSERT_EQ(1, define_("TestCompare", &first.definition));
    // Defining the same definition again must still count 6 MB, not 12, or second would be refused
    // for the wrong reason.
    ASSERT_EQ(1, define_("TestCompare", &first.definition)) << "the stale state goes, its megabytes with it";
    // 6 held plus 6 asked makes 12, which is above 10, so the library reports code -90 and the
    // define fails.
    EXPECT_EQ(0, define_("TestCompare", &second.definition));
    ASSERT_EQ(1u, second.codes.size());
    EXPECT_EQ(-90, second.codes[0]);
    EXPECT_NE(std::string::npos, second.errors[0].find("process rss space"));
    cleanup_(&first.definition);
    second.errors.clear();
    EXPECT_EQ(1, define_("TestCompare", &second.definition)) << "cleanup gave the megabytes back";
    cleanup_(&second.definition);
}

} // namespace
