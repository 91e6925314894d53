// Throughput of the engine's share of a comparison: two producer threads
// fill two row-hash block queues with generated 256 KiB blocks (a decimal key
// and an 8-byte row hash per row; the target misses or changes 0.1 % of the
// rows), the main thread walks both row cursors in merge order with the row
// comparator and writes every differing row into a record queue, which a
// third thread drains. Prints row pairs and rows per second.
//
// Each producer runs the stream reader's key order check over every block
// before it queues it, and marks the block's well-formed rows as the reader
// does; the check's CPU per row is printed apart.
//
// Two walks over the same generated streams, one after the other:
// - the bare walk: the row cursors and the comparator in a loop of its own;
// - the initial compare: the run's merge (InitialCompareMerge, what
//   RunningWorkItemImp::initialCompare runs) over two streams that read the
//   queues, with its limits, statistics pushes every 100 turns, progress
//   writer (a time interval, so the clock is read every turn) and run state.
// The merge must keep up with the bare walk: the goal is 10 million row pairs
// per second on one core.
//
//   rowhash_streams [rows per side, default 10000000]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <time.h>
#include <vector>

#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/oos/COOSQueueInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/compare/rowhash/KeyOrderCheck.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/merge/InitialCompareMerge.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kBlockBytes = 256 * 1024;

TableInfo makeTable()
{
    TableInfo table("BENCH");
    ColumnInfo column("K");
    column.setPosition(0);
    column.setRowIndex(0);
    table.getColumns().push_back(column);
    return table;
}

QVComparePair makePair()
{
    QVColumn src("K"), targ("K");
    src.setFormat(QVFormat::Number);
    targ.setFormat(QVFormat::Number);
    QVComparePair pair;
    pair.setName("bench");
    pair.getKeyColumnPairs().append(QVColumnPair(src, targ));
    return pair;
}

void put16(char*& at, int value)
{
    *at++ = char(value >> 8);
    *at++ = char(value);
}

// The decimal text of a counter, counted up in place so that generating a
// row costs little next to what is measured.
class DecimalKey {
public:
    void next()
    {
        for (int i = kDigits - 1;; --i) {
            if (digits_[i] != '9') {
                ++digits_[i];
                if (i < first_)
                    first_ = i;
                return;
            }
            digits_[i] = '0';
        }
    }
    const char* text() const { return digits_ + first_; }
    int length() const { return kDigits - first_; }

private:
    static constexpr int kDigits = 20;
    char digits_[kDigits + 1] = "00000000000000000000";
    int first_ = kDigits - 1;
};

// One row in the block layout: its length, then the row image (value count,
// column ids, value lengths, the key text and the 8-byte row hash).
size_t putRow(char* at, const DecimalKey& key, uint64_t hash)
{
    const char* text = key.text();
    const int keyLength = key.length();
    const uint32_t length = uint32_t(2 + 4 + 4 + keyLength + 8);
    char* p = at;
    *p++ = char(length >> 24);
    *p++ = char(length >> 16);
    *p++ = char(length >> 8);
    *p++ = char(length);
    put16(p, 2);
    put16(p, 0);
    put16(p, 2002);
    put16(p, keyLength);
    put16(p, 8);
    std::memcpy(p, text, size_t(keyLength));
    p += keyLength;
    std::memcpy(p, &hash, 8);
    return 4 + length;
}

double threadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What one producer's key order check did.
struct CheckResult {
    uint64_t rows = 0;
    double cpu = 0;
};

// Checks the block's key order as the stream reader does and queues it with
// its well-formed rows marked.
void checkAndQueue(QBuffer& queue, const std::vector<char>& bytes, size_t used, KeyOrderCheck& check,
                   CheckResult& result)
{
    HeapQBufferBase block(bytes.data(), int32_t(used), false);
    const double start = threadCpuSeconds();
    if (!check.checkBlock(reinterpret_cast<const unsigned char*>(block.getData()), block.getSize())) {
        std::fprintf(stderr, "key order check failed: %s\n", check.problem().c_str());
        std::exit(1);
    }
    block.setWellFormedBytes(check.wellFormedBytes());
    result.cpu += threadCpuSeconds() - start;
    queue.write(block);
}

// Fills the queue with rows 0..rows-1; the target side misses every row
// whose number ends in 000 (per thousand) and changes those ending in 500.
void produce(QBuffer queue, uint64_t rows, bool target, CheckResult& result)
{
    TableInfo table = makeTable();
    table.load(!target, makePair());
    KeyOrderCheck check(table, false);
    std::vector<char> block(kBlockBytes);
    size_t used = 0;
    DecimalKey text;
    for (uint64_t key = 0; key < rows; ++key, text.next()) {
        if (target && key % 1000 == 0)
            continue;
        const uint64_t hash = key * 0x9E3779B97F4A7C15ull ^ (target && key % 1000 == 500 ? 1 : 0);
        if (used + 64 > block.size()) {
            checkAndQueue(queue, block, used, check, result);
            used = 0;
        }
        used += putRow(block.data() + used, text, hash);
        ++result.rows;
    }
    if (used)
        checkAndQueue(queue, block, used, check, result);
    queue.write(HeapQBufferBase(0, true));
}

// A stream over a block queue that a producer thread fills: what a row-hash
// stream hands the merge, without an agent.
class QueueStreamImp : public RHSImp {
public:
    QueueStreamImp(int side, const WorkItem& item, const QBuffer& queue, TableInfo& table)
        : RHSImp("RHS_Bench", "producer", side, item), queue_(queue), rows_(queue), table_(table)
    { }
    RowBuffer nextRow() override { return rows_.next(); }
    RowBuffersImp* rowCursor() override { return &rows_.cursor(); }
    int connect() override { return 0; }
    int start() override { return 0; }
    int stop() override
    {
        queue_.drain(true);
        return 0;
    }
    int cancel() override { return stop(); }
    RHSAgent& getAgent() override { std::abort(); }
    TableInfo& getTableInfo() override { return table_; }

private:
    QBuffer queue_;
    RowBuffers rows_;
    TableInfo& table_;
};

struct WalkResult {
    uint64_t pairs = 0;
    uint64_t outOfSync = 0;
    uint64_t drained = 0;
    double wall = 0;
    double mergeCpu = 0;
    CheckResult sourceCheck;
    CheckResult targetCheck;
};

// Starts the two producers and the record drainer, runs walk on this thread,
// and joins them.
template <class Walk> WalkResult withStreams(uint64_t rows, Walk walk)
{
    QBuffer sourceQueue("bench(source)::rowhash_queue", QBuffer::kCapacity);
    QBuffer targetQueue("bench(target)::rowhash_queue", QBuffer::kCapacity);
    COOSQueueOutput output;
    COOSQueueInput input(output);
    WalkResult result;

    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    RWThreadFunction sourceProducer =
        RWThreadFunction::make([&] { produce(sourceQueue, rows, false, result.sourceCheck); });
    RWThreadFunction targetProducer =
        RWThreadFunction::make([&] { produce(targetQueue, rows, true, result.targetCheck); });
    RWThreadFunction drainer = RWThreadFunction::make([&] {
        while (!input.read().getFlag())
            ++result.drained;
    });
    sourceProducer.start();
    targetProducer.start();
    drainer.start();
    walk(sourceQueue, targetQueue, output, result);
    output.write(1, 1, 0, int64_t(std::time(nullptr)), RowBuffer(), RowBuffer(), 1);
    result.mergeCpu = threadCpuSeconds() - cpuStart;
    drainer.join();
    sourceProducer.join();
    targetProducer.join();
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// The comparator and the row cursors alone.
WalkResult bareWalk(uint64_t rows, const TableInfo& source, const TableInfo& target)
{
    RowComparator comparator(source, target, false, false);
    return withStreams(
        rows, [&](QBuffer& sourceQueue, QBuffer& targetQueue, COOSQueueOutput& output, WalkResult& result) {
            RowBuffers sourceRows(sourceQueue);
            RowBuffers targetRows(targetQueue);
            const int64_t now = int64_t(std::time(nullptr));
            RowBuffer s = sourceRows.next();
            RowBuffer t = targetRows.next();
            while (!s.getFlag() || !t.getFlag()) {
                int order;
                unsigned char isKey = 1;
                if (s.getFlag()) {
                    order = 1;
                } else if (t.getFlag()) {
                    order = -1;
                } else {
                    comparator.loadRows(s.getData(), s.getLength(), t.getData(), t.getLength(), COLCMP_BOTH);
                    order = comparator.compareRows(&isKey, false);
                }
                ++result.pairs;
                if (order == 0) {
                    s = sourceRows.next();
                    t = targetRows.next();
                } else if (!isKey) {
                    output.write(1, 1, 0, now, s, t, 0);
                    ++result.outOfSync;
                    s = sourceRows.next();
                    t = targetRows.next();
                } else if (order < 0) {
                    output.write(3, 1, 0, now, s, t, 0);
                    ++result.outOfSync;
                    s = sourceRows.next();
                } else {
                    output.write(2, 1, 0, now, s, t, 0);
                    ++result.outOfSync;
                    t = targetRows.next();
                }
            }
        });
}

// The run's initial compare over two streams of a work item.
WalkResult mergeWalk(uint64_t rows, const QVComparePair& pair, TableInfo& source, TableInfo& target)
{
    WorkItem item(pair);
    item.setRunId(RunID(1, 1, 1));
    QVProfile profile;
    profile.setValue(QVProfile::InitCompRptRptIntervalSecs, QVProfileValue("3600", false));
    item.getSessionParams().setFromProfile(profile);
    item.getComparePairInfo().getStatsHandle().startPhase(2);
    item.getComparePairInfo().getStatsHandle().startPhase(16);
    RunState runState = item.getRunStateMgr().newRunState("doCompare(runid=(1, 1, 1))");
    runState.setState(RunState::state_running);
    int32_t errors = 0;
    uint64_t outOfSync = 0;
    uint64_t rowsCompared = 0;
    WalkResult result =
        withStreams(rows, [&](QBuffer& sourceQueue, QBuffer& targetQueue, COOSQueueOutput& output, WalkResult&) {
            RHS sourceStream(new QueueStreamImp(0, item, sourceQueue, source));
            RHS targetStream(new QueueStreamImp(1, item, targetQueue, target));
            InitialCompareMerge merge(item, runState, 1, errors, outOfSync, rowsCompared);
            merge.run(sourceStream, source, targetStream, target, output);
        });
    result.pairs = rowsCompared;
    result.outOfSync = outOfSync;
    if (errors != 0)
        std::fprintf(stderr, "initial compare counted %d errors\n", int(errors));
    return result;
}

void print(const char* name, const WalkResult& r)
{
    // On a busy machine the wall clock also counts time the merging thread
    // waited for a core; its own CPU time does not.
    std::printf("%-16s %llu row pairs, %llu out of sync (%llu drained): %.2f s wall, %.2f s CPU of the merging thread\n"
                "%-16s %12.0f row pairs/s, %12.0f row pairs per CPU second of the merging thread\n",
                name, static_cast<unsigned long long>(r.pairs), static_cast<unsigned long long>(r.outOfSync),
                static_cast<unsigned long long>(r.drained), r.wall, r.mergeCpu, name, r.pairs / r.wall,
                r.pairs / r.mergeCpu);
}

void printCheck(const char* name, const WalkResult& r)
{
    const uint64_t checked = r.sourceCheck.rows + r.targetCheck.rows;
    const double cpu = r.sourceCheck.cpu + r.targetCheck.cpu;
    std::printf("%-16s key order check: %llu rows in %.2f s CPU, %12.0f rows per CPU second, %.1f ns per row\n", name,
                static_cast<unsigned long long>(checked), cpu, checked / cpu, cpu * 1e9 / double(checked));
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000ull;
    TableInfo source = makeTable();
    TableInfo target = makeTable();
    const QVComparePair pair = makePair();
    source.load(true, pair);
    target.load(false, pair);
    // The rows carry the agents' row hash; the merge compares it last.
    source.setHasHashColumns(true);
    target.setHasHashColumns(true);

    std::printf("rows per side %llu\n", static_cast<unsigned long long>(rows));
    const WalkResult bare = bareWalk(rows, source, target);
    print("bare walk", bare);
    const WalkResult merge = mergeWalk(rows, pair, source, target);
    print("initial compare", merge);
    printCheck("initial compare", merge);
    std::printf("initial compare / bare walk: %.2f (CPU of the merging thread)\n", bare.mergeCpu / merge.mergeCpu);
    return 0;
}
