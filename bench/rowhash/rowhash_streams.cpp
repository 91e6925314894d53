// Throughput of the engine's share of a comparison: two producer threads
// fill two row-hash block queues with generated 256 KiB blocks (a decimal key
// and an 8-byte row hash per row; the target misses or changes 0.1 % of the
// rows), the main thread walks both row cursors in merge order with the row
// comparator and writes every differing row into a record queue, which a
// third thread drains. Prints row pairs and rows per second.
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
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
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

// Fills the queue with rows 0..rows-1; the target side misses every row
// whose number ends in 000 (per thousand) and changes those ending in 500.
void produce(QBuffer queue, uint64_t rows, bool target)
{
    std::vector<char> block(kBlockBytes);
    size_t used = 0;
    DecimalKey text;
    for (uint64_t key = 0; key < rows; ++key, text.next()) {
        if (target && key % 1000 == 0)
            continue;
        const uint64_t hash = key * 0x9E3779B97F4A7C15ull ^ (target && key % 1000 == 500 ? 1 : 0);
        if (used + 64 > block.size()) {
            queue.write(HeapQBufferBase(block.data(), int32_t(used), false));
            used = 0;
        }
        used += putRow(block.data() + used, text, hash);
    }
    if (used)
        queue.write(HeapQBufferBase(block.data(), int32_t(used), false));
    queue.write(HeapQBufferBase(0, true));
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
    RowComparator comparator(source, target, false, true);

    QBuffer sourceQueue("bench(source)::rowhash_queue", QBuffer::kCapacity);
    QBuffer targetQueue("bench(target)::rowhash_queue", QBuffer::kCapacity);
    COOSQueueOutput output;
    COOSQueueInput input(output);
    uint64_t drained = 0;

    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    timespec mergeStart;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &mergeStart);
    RWThreadFunction sourceProducer = RWThreadFunction::make([&] { produce(sourceQueue, rows, false); });
    RWThreadFunction targetProducer = RWThreadFunction::make([&] { produce(targetQueue, rows, true); });
    RWThreadFunction drainer = RWThreadFunction::make([&] {
        while (!input.read().getFlag())
            ++drained;
    });
    sourceProducer.start();
    targetProducer.start();
    drainer.start();

    RowBuffers sourceRows(sourceQueue);
    RowBuffers targetRows(targetQueue);
    uint64_t pairs = 0, rowsRead = 0, inserts = 0, deletes = 0, updates = 0;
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
        ++pairs;
        if (order == 0) {
            s = sourceRows.next();
            t = targetRows.next();
            rowsRead += 2;
        } else if (!isKey) {
            output.write(1, 1, 0, now, s, t, 0);
            ++updates;
            s = sourceRows.next();
            t = targetRows.next();
            rowsRead += 2;
        } else if (order < 0) {
            output.write(3, 1, 0, now, s, t, 0);
            ++inserts;
            s = sourceRows.next();
            ++rowsRead;
        } else {
            output.write(2, 1, 0, now, s, t, 0);
            ++deletes;
            t = targetRows.next();
            ++rowsRead;
        }
    }
    output.write(1, 1, 0, now, RowBuffer(), RowBuffer(), 1);
    timespec mergeEnd;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &mergeEnd);
    const double mergeCpu =
        double(mergeEnd.tv_sec - mergeStart.tv_sec) + double(mergeEnd.tv_nsec - mergeStart.tv_nsec) / 1e9;
    drainer.join();
    sourceProducer.join();
    targetProducer.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    std::printf("rows per side %llu: %llu row pairs, %llu rows, %llu out of sync (%llu updates, %llu inserts, "
                "%llu deletes, %llu drained)\n",
                static_cast<unsigned long long>(rows), static_cast<unsigned long long>(pairs),
                static_cast<unsigned long long>(rowsRead), static_cast<unsigned long long>(updates + inserts + deletes),
                static_cast<unsigned long long>(updates), static_cast<unsigned long long>(inserts),
                static_cast<unsigned long long>(deletes), static_cast<unsigned long long>(drained));
    std::printf("%.2f s wall, %.2f s CPU of all threads (generation included), %.2f s CPU of the merging thread\n",
                seconds, cpu, mergeCpu);
    std::printf("%12.0f row pairs/s\n%12.0f rows/s\n", pairs / seconds, rowsRead / seconds);
    // On a busy machine the wall clock also counts time the merging thread
    // waited for a core; its own CPU time does not.
    std::printf("%12.0f row pairs per CPU second of the merging thread\n", pairs / mergeCpu);
    return 0;
}
