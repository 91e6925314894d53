// The server's sort of one side through the library built in this tree: the
// callbacks' translation between queue blocks and sort records, cancellation,
// and whole sorts in memory and spilled.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "NSortFixture.h"
#include "ProcessTempFolder.h"
#include "RowImage.h"
#include "app/korvessa2_0/compare/NSortCallbacks.h"
#include "app/korvessa2_0/compare/NSortImp.h"
#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

using Image = std::vector<unsigned char>;

// Pair P1, whose only key is the Number column K on both sides.
QVComparePair keyPair()
{
    QVColumn src("K"), targ("K");
    src.setFormat(QVFormat::Number);
    targ.setFormat(QVFormat::Number);
    QVComparePair pair;
    pair.setName("P1");
    pair.getKeyColumnPairs().append(QVColumnPair(src, targ));
    return pair;
}

// A row of the side's agent: the decimal key K (or null) and an 8-byte hash.
Image keyRow(const std::string* key, uint64_t hash, size_t padTo = 0)
{
    // The image: 10 bytes of count, ids and lengths, the key, the hash.
    std::string hashBytes(reinterpret_cast<const char*>(&hash), 8);
    const size_t keyBytes = key ? key->size() : 0;
    // padTo fills the hash with 'h' bytes so the image reaches exactly padTo bytes: key "12.5"
    // with padTo 300 gives 300 - 10 - 4 = 286 hash bytes. A padTo not above the natural size
    // changes nothing.
    if (padTo > 10 + keyBytes + hashBytes.size())
        hashBytes.resize(padTo - 10 - keyBytes, 'h');
    return rowImage({key ? value(0, *key) : nullValue(0), value(COLCMP_ROW_HASH_COLUMN, hashBytes)});
}

// Appends the image to a queue block behind its length as 4 big-endian bytes, so a row takes its
// size plus 4 in a block.
void appendRow(std::string& block, const Image& image)
{
    uint32_t length = static_cast<uint32_t>(image.size());
    char prefix[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                      static_cast<char>(length)};
    block.append(prefix, 4);
    block.append(reinterpret_cast<const char*>(image.data()), image.size());
}

// The false flag marks an ordinary block; the end of stream is written as HeapQBufferBase(0,
// true).
QBufferBase blockOf(const std::string& bytes)
{
    return HeapQBufferBase(bytes.data(), static_cast<int32_t>(bytes.size()), false);
}

// Counts names not starting with '.', which skips '.' and '..'; a missing directory counts 0.
size_t filesIn(const std::string& directory)
{
    size_t n = 0;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

class NSortSortTest : public NSortFixture {
protected:
    void SetUp() override
    {
        NSortFixture::SetUp();
        pair_ = keyPair();
        TableInfo table("T");
        ColumnInfo key("K");
        key.setPosition(0);
        table.getColumns().push_back(key);
        // table_ holds only K at position 0 and is loaded with the same pair that the work items
        // are made from.
        table_ = table;
        table_.load(true, pair_);
    }

    // A work item of run (9, 1, 1), its reservation and the sort of one side.
    void makeSort(const SortSettings& settings, int side = 0)
    {
        item_ = WorkItem(pair_);
        item_.setSessionParams(sortParams(settings));
        item_.setRunId(RunID(9, 1, 1));
        memory_.reset(new NSortMemory(item_.getRunId()));
        // The sort is built over this reservation's definitions, so the reservation must be
        // granted first.
        ASSERT_EQ(0, memory_->reserve(item_)) << memory_->getErrorText();
        runState_ = item_.getRunStateMgr().newRunState("sorter");
        sort_.reset(new NSortImp(input_, output_, table_, item_, side, nullptr, runState_, *memory_));
        sort_->attach();
    }
    void TearDown() override
    {
        // The sort goes before the reservation it uses, and both go before the fixture deletes the
        // library.
        sort_.reset();
        memory_.reset();
        NSortFixture::TearDown();
    }
    BigSortDefinition* definition() { return memory_->getDefinition(0); }

    QVComparePair pair_;
    TableInfo table_{"T"};
    WorkItem item_;
    QBuffer input_{"test::rowhash_queue", QBuffer::kCapacity};
    QBuffer output_{"test::nsort_queue", QBuffer::kCapacity};
    RunState runState_;
    std::unique_ptr<NSortMemory> memory_;
    std::unique_ptr<NSortImp> sort_;
};

TEST_F(NSortSortTest, AGetAtTheEndOfStreamAnswersAnEmptyBufferAndCountsNothing)
{
    LogCapture log;
    makeSort({});
    input_.write(HeapQBufferBase(0, true));
    // At the end of stream the get answers 1 with a record length of 0, counts no record, and logs
    // the side and run id.
    EXPECT_EQ(1, NSortGetCallback(definition()));
    EXPECT_EQ(0, definition()->records.length);
    EXPECT_EQ(0u, definition()->recordCount);
    EXPECT_TRUE(log.contains("NSortGetCallback() (side=source) ((threadId="));
    EXPECT_TRUE(log.contains("runId=(9, 1, 1)) Returning EOF"));
    RunningComparePairStatsHandle& stats = item_.getComparePairInfo().getStatsHandle();
    StatsHandleLock lock(stats);
    EXPECT_EQ(0u, static_cast<uint64_t>(stats.stats()->rowsIntoSourceSort));
}

// Each side's rows are counted as that side's rows into the sort.
TEST_F(NSortSortTest, ARowTakesTwoBytesOfLengthInARecordAndFourInABlock)
{
    for (const int side : {0, 1}) {
        SCOPED_TRACE(side == 0 ? "source" : "target");
        makeSort({}, side);
        BigSortDefinition* sortDefinition = memory_->getDefinition(side);
        std::string key = "12.5";
        Image row = keyRow(&key, 1, 300);
        ASSERT_EQ(300u, row.size());
        std::string block;
        appendRow(block, row);
        input_.write(HeapQBufferBase(0, false)); // a block without rows is passed over
        input_.write(blockOf(block));
        ASSERT_EQ(1, NSortGetCallback(sortDefinition));
        // A record prefixes the 300-byte image with 2 length bytes, giving 302, while the
        // statistics count the block's 4-byte prefix, giving 304.
        EXPECT_EQ(302, sortDefinition->records.length);
        EXPECT_EQ(1u, sortDefinition->recordCount);
        {
            RunningComparePairStatsHandle& stats = item_.getComparePairInfo().getStatsHandle();
            StatsHandleLock lock(stats);
            const ComparePairStatsCounters& counters = *stats.stats();
            EXPECT_EQ(side == 0 ? 1u : 0u, static_cast<uint64_t>(counters.rowsIntoSourceSort));
            EXPECT_EQ(side == 0 ? 304u : 0u, static_cast<uint64_t>(counters.bytesIntoSourceSort));
            EXPECT_EQ(side == 1 ? 1u : 0u, static_cast<uint64_t>(counters.rowsIntoTargetSort));
            EXPECT_EQ(side == 1 ? 304u : 0u, static_cast<uint64_t>(counters.bytesIntoTargetSort));
        }
        // The records go back out as they came: a block of 304 bytes.
        ASSERT_EQ(1, NSortPutCallback(sortDefinition));
        QBufferBase out = output_.read();
        ASSERT_EQ(304, out.getSize());
        EXPECT_EQ(0, memcmp(block.data(), out.getData(), 304));
        // Each pass needs its own reservation and sort, so both are dropped before makeSort builds
        // the next side's.
        sort_.reset();
        memory_.reset();
    }
}

TEST_F(NSortSortTest, RowsThatDoNotFitARecordOrAreMalformedFailTheGet)
{
    struct Case {
        const char* name;
        std::string block;
    } cases[] = {
        {"row image over 32767 bytes",
         [] {
             std::string key = "1";
             std::string b;
             appendRow(b, keyRow(&key, 1, 32768));
             return b;
         }()},
        {"length past the block's end", std::string("\0\0\1\0abc", 7)},
        {"malformed row image", std::string("\0\0\0\3abc", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        makeSort({});
        input_.write(blockOf(c.block));
        EXPECT_EQ(0, NSortGetCallback(definition()));
        EXPECT_TRUE(log.contains("returning FALSE")) << log.text();
        sort_.reset();
        memory_.reset();
    }
}

TEST_F(NSortSortTest, TheEndOfOutputIsOneEndBlockAndTheStatisticsGoIntoTheReportOnce)
{
    std::string reportPath = processTempFolder() + "/pair-report.txt";
    makeSort({});
    Report& report = item_.getComparePairInfo().getReport();
    report.setFileName(reportPath);
    ASSERT_TRUE(report.open());
    input_.write(HeapQBufferBase(0, true));
    // With only the end of stream as input, submit and retrieve write a single block, the end
    // block, to the output.
    ASSERT_TRUE(sort_->submit());
    ASSERT_TRUE(sort_->retrieve());
    report.close();
    EXPECT_EQ(1, output_.entries());
    EXPECT_TRUE(output_.read().isEOF());
    std::ifstream in(reportPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    EXPECT_NE(std::string::npos, all.find("NSORT statistics:\nrecords sorted: 0"));
    // The first and last positions of the heading match only when it appears once.
    EXPECT_EQ(all.find("NSORT statistics:"), all.rfind("NSORT statistics:"));
    sort_->cleanup();
    // cleanup frees the source definition, so the reservation no longer holds it.
    EXPECT_EQ(nullptr, memory_->getDefinition(0));
    unlink(reportPath.c_str());
}

TEST_F(NSortSortTest, AfterCancelAPutDrainsTheOutputAndDeliversNothing)
{
    makeSort({});
    std::string key = "1";
    std::string block;
    appendRow(block, keyRow(&key, 1));
    output_.write(blockOf(block));
    definition()->records.length = 0;
    sort_->cancel();
    EXPECT_TRUE(sort_->isCancelled());
    // Once cancelled, the put answers 1 but empties the output queue, discarding the block already
    // there.
    EXPECT_EQ(1, NSortPutCallback(definition()));
    EXPECT_EQ(0, output_.entries());
}

TEST_F(NSortSortTest, TheCompareFunctionWithoutAnOwnerCallsRowsEqual)
{
    // A slot with no owner, or a null slot, makes the compare answer 0 whatever the rows hold.
    ComparisonFunction slot{};
    std::string a = "1", b = "2";
    Image first = keyRow(&a, 1), second = keyRow(&b, 1);
    EXPECT_EQ(0, NSortCompareFunction(first.data(), second.data(), static_cast<int>(second.size()),
                                      static_cast<int>(first.size()), &slot));
    EXPECT_EQ(0, NSortCompareFunction(first.data(), second.data(), 10, 10, nullptr));
    makeSort({});
    // With the reservation's source slot the Number keys are compared, and 1 sorts before 2.
    EXPECT_GT(0, NSortCompareFunction(first.data(), second.data(), static_cast<int>(second.size()),
                                      static_cast<int>(first.size()), memory_->getSlot(0)));
}

TEST_F(NSortSortTest, AMillionRowsComeOutInKeyOrderInMemoryAndSpilled)
{
    const size_t rows = 1000000;
    // A fixed seed gives the same rows on every run.
    std::mt19937_64 random(11);
    std::vector<std::string> blocks;
    std::vector<double> expected; // keys in order, nulls (as -inf) first
    std::string block;
    uint64_t bytes = 0;
    for (size_t i = 0; i < rows; ++i) {
        uint64_t r = random();
        // About one row in 50 has a null key, expected as -1e300 so that nulls sort first. Other
        // keys run from -1000000.9 to 1000000.9 with one decimal digit.
        bool isNull = r % 50 == 0;
        long whole = static_cast<long>(r % 2000001) - 1000000;
        std::string key = std::to_string(whole) + "." + std::to_string(r % 10);
        // std::to_string(0) is "0", so a whole part of 0 would give only positive keys. The random
        // low bit picks "-0." or "0.", so keys between -1 and 0 occur too.
        if (whole == 0 && key[0] != '-')
            key = (r & 1 ? "-0." : "0.") + std::to_string(r % 10);
        expected.push_back(isNull ? -1e300 : std::stod(key));
        Image image = keyRow(isNull ? nullptr : &key, r);
        // A block closes before a row would take it past 65536 bytes with its prefix. bytes sums
        // every block and must match the bytes counted into the source sort.
        if (block.size() + image.size() + 4 > 65536) {
            bytes += block.size();
            blocks.push_back(block);
            block.clear();
        }
        appendRow(block, image);
    }
    bytes += block.size();
    blocks.push_back(block);
    std::sort(expected.begin(), expected.end());

    std::string dirA = processTempFolder() + "/spill-a", dirB = processTempFolder() + "/spill-b";
    mkdir(dirA.c_str(), 0700);
    mkdir(dirB.c_str(), 0700);
    struct Case {
        const char* name;
        int32_t megabytes;
        bool spills;
    } cases[] = {{"in memory", 200, false}, {"spilled with 1 MB", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SortSettings settings;
        settings.memory = c.megabytes;
        settings.sourceDirectories = dirA + ";" + dirB;
        makeSort(settings);
        // submit and retrieve run on this thread, so input is fed on one other thread and output
        // drained on another.
        std::thread feeder([&] {
            for (const std::string& b : blocks)
                input_.write(blockOf(b));
            input_.write(HeapQBufferBase(0, true));
        });
        std::vector<double> keys;
        keys.reserve(rows);
        size_t filesA = 0, filesB = 0;
        std::thread drainer([&] {
            RowBuffers out(output_);
            for (RowBuffer row = out.next(); !row.getFlag(); row = out.next()) {
                // Spill files are counted when the first row comes out, which is after all input
                // is sorted and before cleanup removes them.
                if (keys.empty()) {
                    filesA = filesIn(dirA);
                    filesB = filesIn(dirB);
                }
                // The key value: after count, two ids and two lengths.
                const unsigned char* image = reinterpret_cast<const unsigned char*>(row.getData());
                // Bytes 6 and 7 hold the key length big-endian; a negative length is a null key.
                int16_t length = static_cast<int16_t>(image[6] << 8 | image[7]);
                keys.push_back(length < 0 ? -1e300
                                          : std::stod(std::string(reinterpret_cast<const char*>(image) + 10,
                                                                  static_cast<size_t>(length))));
            }
        });
        bool ok = sort_->submit() && sort_->retrieve();
        feeder.join();
        // A failed sort would write no end block and the drainer would wait forever, so one is
        // written before joining it.
        if (!ok)
            output_.write(HeapQBufferBase(0, true));
        drainer.join();
        ASSERT_TRUE(ok) << sort_->getErrorText();
        // Vector equality checks both the count and the order of all rows.
        EXPECT_TRUE(keys == expected) << keys.size() << " rows came back";
        if (c.spills) {
            EXPECT_GT(filesA, 0u);
            EXPECT_GT(filesB, 0u);
        } else {
            EXPECT_EQ(0u, filesA + filesB);
        }
        sort_->cleanup();
        EXPECT_EQ(0u, filesIn(dirA) + filesIn(dirB)) << "no spill file remains";
        RunningComparePairStatsHandle& stats = item_.getComparePairInfo().getStatsHandle();
        {
            StatsHandleLock lock(stats);
            // Every row and every block byte, prefixes included, is counted into the source sort.
            EXPECT_EQ(rows, static_cast<uint64_t>(stats.stats()->rowsIntoSourceSort));
            EXPECT_EQ(bytes, static_cast<uint64_t>(stats.stats()->bytesIntoSourceSort));
        }
        sort_.reset();
        memory_.reset();
    }
}

} // namespace
