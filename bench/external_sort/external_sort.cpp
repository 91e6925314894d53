// Throughput of the server-side sort: rows in random order, each a decimal key
// (negatives and nulls among them) and an 8-byte row hash, go from one
// QBuffer through NSortImp and the sort library into another QBuffer, as the
// sorter thread of a server-sorted stream drives it. Runs once with the rows
// in memory and once spilling to the process's temporary directory, and
// prints rows per second, runs and bytes spilled.
//
//   external_sort [rows, default 10000000] [library path, default libbigsort.so beside this program]
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/korvessa2_0/compare/NSortImp.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

using Clock = std::chrono::steady_clock;
// Upper bound on one block's bytes, length prefixes included.
const int32_t BLOCK_BYTES = 64 * 1024;

// A one-column table whose column K is loaded as the source side of the pair.
TableInfo makeTable(const QVComparePair& pair)
{
    TableInfo table("BENCH");
    ColumnInfo key("K");
    key.setPosition(0);
    table.getColumns().push_back(key);
    table.load(true, pair);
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

void put16(std::string& out, int v)
{
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

// Blocks of rows in the agent's layout: 4-byte big-endian length, row image.
std::vector<QBufferBase> makeBlocks(uint64_t rows)
{
    // The fixed seed makes the rows the same on every run, and the blocks are built once, so both
    // cases sort the same input.
    std::mt19937_64 random(42);
    std::vector<QBufferBase> blocks;
    std::string block, image;
    auto flush = [&] {
        blocks.push_back(HeapQBufferBase(block.data(), static_cast<int32_t>(block.size()), false));
        block.clear();
    };
    for (uint64_t i = 0; i < rows; ++i) {
        uint64_t r = random();
        // About one row in a hundred, those whose r is divisible by 100, gets a null key.
        bool isNull = r % 100 == 0;
        char key[40];
        // The integer part comes from the high bits of r, moved into -1000000000..999999999, and
        // the two decimals from r % 100: an r % 100 of 7 gives ".07".
        int keyLength = snprintf(key, sizeof key, "%" PRId64 ".%02d",
                                 static_cast<int64_t>(r >> 20) % 2000000000 - 1000000000, static_cast<int>(r % 100));
        image.clear();
        // Image: count 2, column numbers 0 and 2002, the key length, the hash length 8, then the
        // key text and the hash bytes.
        put16(image, 2);
        put16(image, 0);
        put16(image, 2002);
        // A null key is written as length -32768, the bytes 0x80 0x00, and no key bytes follow.
        put16(image, isNull ? -32768 : keyLength);
        put16(image, 8);
        if (!isNull)
            image.append(key, static_cast<size_t>(keyLength));
        // The hash is the 8 bytes of r in host byte order.
        image.append(reinterpret_cast<const char*>(&r), 8);
        // A block is closed before adding a row would pass BLOCK_BYTES, so each row with its
        // prefix lies wholly inside one block.
        if (block.size() + 4 + image.size() > static_cast<size_t>(BLOCK_BYTES))
            flush();
        uint32_t length = static_cast<uint32_t>(image.size());
        // The 4-byte length is written most significant byte first.
        char prefix[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
        block.append(prefix, 4);
        block += image;
    }
    if (!block.empty())
        flush();
    return blocks;
}

// Builds a work item whose session parameters come from a profile holding two attribute values,
// the text "server" and the megabyte figure.
WorkItem makeWorkItem(const QVComparePair& pair, int32_t megabytes)
{
    QVProfile profile;
    profile.setValue(QVProfile::toAttribute(901), QVProfileValue("server", false));
    profile.setValue(QVProfile::toAttribute(902), QVProfileValue(std::to_string(megabytes).c_str(), false));
    SessionParams params;
    params.setFromProfile(profile);
    WorkItem item(pair);
    item.setSessionParams(params);
    item.setRunId(RunID(1, 1, 1));
    return item;
}

// Sorts the blocks once under the given megabyte figure and prints the rate; any failure prints a
// message and exits with status 1.
void runCase(const char* name, int32_t megabytes, const std::vector<QBufferBase>& blocks, uint64_t rows,
             const QVComparePair& pair, const TableInfo& table)
{
    WorkItem item = makeWorkItem(pair, megabytes);
    // The library is told 4096 MB are available before the reservation is taken.
    NSortLibrary::instance()->setAvailableMemory(4096ULL * 1048576ULL);
    NSortMemory memory(item.getRunId());
    if (memory.reserve(item) != 0) {
        fprintf(stderr, "%s: reservation failed: %s\n", name, memory.getErrorText().c_str());
        exit(1);
    }
    QBuffer input("bench::rowhash_queue", QBuffer::kCapacity);
    QBuffer output("bench::nsort_queue", QBuffer::kCapacity);
    RunState runState = item.getRunStateMgr().newRunState("bench::sorter");
    NSortImp sort(input, output, table, item, 0, nullptr, runState, memory);
    sort.attach();

    Clock::time_point start = Clock::now();
    // The feeder writes every block and then an empty block made with a true flag; the drainer
    // counts rows until it reads one whose flag is set.
    std::thread feeder([&] {
        for (const QBufferBase& block : blocks)
            input.write(block);
        input.write(HeapQBufferBase(0, true));
    });
    uint64_t received = 0;
    std::thread drainer([&] {
        RowBuffers rowsOut(output);
        while (!rowsOut.next().getFlag())
            ++received;
    });
    // submit and retrieve run on this thread while the feeder and drainer run beside it; the
    // moment submit returns splits the printed submit and retrieve times.
    bool ok = sort.submit();
    double submitted = std::chrono::duration<double>(Clock::now() - start).count();
    ok = ok && sort.retrieve();
    std::string stats = sort.stats();
    feeder.join();
    // After a failed sort an end marker is written to the output, so the drainer's loop can stop
    // before it is joined.
    if (!ok)
        output.write(HeapQBufferBase(0, true));
    drainer.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sort.cleanup();
    // A row count other than rows is a failure even when both calls succeeded.
    if (!ok || received != rows) {
        fprintf(stderr, "%s: sort failed (%s), %" PRIu64 " of %" PRIu64 " rows\n", name, sort.getErrorText().c_str(),
                received, rows);
        exit(1);
    }
    printf("%-20s %10.0f rows/s  (%" PRIu64 " rows in %.2f s: submit %.2f s, retrieve %.2f s; %s)\n", name,
           static_cast<double>(rows) / seconds, rows, seconds, submitted, seconds - submitted, stats.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t rows = argc > 1 ? strtoull(argv[1], nullptr, 10) : 10000000ULL;
    std::string library = argc > 2 ? argv[2] : BIGSORT_LIBRARY_PATH;
    // The sort library must load before any case runs; otherwise the program exits with status 1.
    if (!NSortLibrary::instance()->loadFrom(library.c_str())) {
        fprintf(stderr, "cannot load %s: %s\n", library.c_str(), NSortLibrary::instance()->getErrorText().c_str());
        return 1;
    }
    QVComparePair pair = makePair();
    TableInfo table = makeTable(pair);
    std::vector<QBufferBase> blocks = makeBlocks(rows);
    // The two cases differ only in the megabyte figure given to the work item.
    runCase("in memory (512 MB)", 512, blocks, rows, pair, table);
    runCase("spilling (32 MB)", 32, blocks, rows, pair, table);
    return 0;
}
