// Throughput of the row comparator as the merge uses it: a locator built once
// from two fitted tables (a decimal key, a byte key, three compare columns and
// the row hash), then per row pair one loadRows and one compareRows over
// pre-built row images. Prints rows per second for key-ordered pairs (decided
// by the first key) and for matching pairs (every slot compared), for keys of
// plain digits (an integer key and the row hash, as the agents send them), for
// the merge's identical-image match (wellFormed and a byte comparison), and
// the same for HashColumns::parseRow over full rows; each with the CPU seconds
// of the measuring thread and its CPU per row.
//
//   rowcomparator_bench [seconds per case, default 1]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/korvessa2_0/compare/HashColumns.h"
#include "app/korvessa2_0/compare/RowComparator.h"

namespace {

using Clock = std::chrono::steady_clock;
using Image = std::vector<unsigned char>;

void put16(Image& out, int v)
{
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}

// Columns of the agent's table, in its order: C1 K2 C2 K1 C3 H.
TableInfo makeTable()
{
    TableInfo table("BENCH");
    const char* names[] = {"C1", "K2", "C2", "K1", "C3", "H"};
    for (int i = 0; i < 6; ++i) {
        ColumnInfo column(names[i]);
        column.setPosition(i);
        column.setRowIndex(i);
        table.getColumns().push_back(column);
    }
    return table;
}

QVColumnPair columnPair(const char* name, QVFormat::Format format)
{
    QVColumn src(name), targ(name);
    src.setFormat(format);
    targ.setFormat(format);
    return QVColumnPair(src, targ);
}

QVComparePair makePair()
{
    QVComparePair pair;
    pair.getKeyColumnPairs().append(columnPair("K1", QVFormat::Number));
    pair.getKeyColumnPairs().append(columnPair("K2", QVFormat::String));
    pair.getHashColumnPairs().append(columnPair("H", QVFormat::String));
    pair.getLiteralColumnPairs().append(columnPair("C1", QVFormat::String));
    pair.getLiteralColumnPairs().append(columnPair("C2", QVFormat::DecFloat));
    pair.getLiteralColumnPairs().append(columnPair("C3", QVFormat::StringEn));
    return pair;
}

// A row as the row-hash agent sends it: keys, compare columns and the hash.
Image hashRow(long key)
{
    char k1[32], c2[32];
    std::snprintf(k1, sizeof(k1), "%ld.50", key);
    std::snprintf(c2, sizeof(c2), "%ld.125", key * 3);
    const std::string values[] = {k1, "customer-key", "some text of a column", c2, "", "0123456789abcdef"};
    const int columns[] = {3, 1, 0, 2, 4, 2002};
    Image out;
    put16(out, 6);
    for (int c : columns)
        put16(out, c);
    for (const std::string& v : values)
        put16(out, static_cast<int>(v.size()));
    for (const std::string& v : values)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

// A full row with every column, as the confirm step reads it.
Image fullRow(long key)
{
    char k1[32];
    std::snprintf(k1, sizeof(k1), "%ld", key);
    const std::string values[] = {"text", "customer-key", "1.5", k1, "", "hashed column value"};
    Image out;
    put16(out, 6);
    for (int c = 0; c < 6; ++c)
        put16(out, c);
    for (const std::string& v : values)
        put16(out, static_cast<int>(v.size()));
    for (const std::string& v : values)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <typename Body> void measure(const char* name, double seconds, Body body)
{
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    long rows = 0;
    long sink = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < 4096; ++i)
            sink += body(rows++);
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    const double cpu = threadCpuSeconds() - cpuStart;
    std::printf("%-34s %12.0f rows/s, %5.2f CPU s, %6.1f ns CPU per row  (%ld rows, check %ld)\n", name, rows / elapsed,
                cpu, cpu * 1e9 / double(rows), rows, sink);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    TableInfo source = makeTable();
    TableInfo target = makeTable();
    const QVComparePair pair = makePair();
    source.load(true, pair);
    target.load(false, pair);
    RowComparator comparator(source, target, false, false);

    const int kRows = 1024;
    std::vector<Image> rows, next;
    for (long i = 0; i < kRows; ++i) {
        rows.push_back(hashRow(i));
        next.push_back(hashRow(i + 1));
    }

    measure("merge, keys differ", seconds, [&](long n) {
        const Image& a = rows[n % kRows];
        const Image& b = next[n % kRows];
        comparator.loadRows(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), COLCMP_BOTH);
        unsigned char isKey;
        return comparator.compareRows(&isKey, false);
    });
    measure("merge, rows match", seconds, [&](long n) {
        const Image& a = rows[n % kRows];
        comparator.loadRows(a.data(), static_cast<int>(a.size()), a.data(), static_cast<int>(a.size()), COLCMP_BOTH);
        unsigned char isKey;
        return comparator.compareRows(&isKey, false) + isKey;
    });

    RowComparator keys(source, source, true, false);
    measure("sort, keys only", seconds, [&](long n) {
        const Image& a = rows[n % kRows];
        const Image& b = rows[(n * 7 + 3) % kRows];
        keys.loadRows(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), COLCMP_BOTH);
        return keys.compareRows(nullptr, true) != 0 ? 1 : 0;
    });

    // As the row-hash agents send integer keys: plain digits and a hash.
    const QVComparePair integerPair = [] {
        QVComparePair made;
        made.getKeyColumnPairs().append(columnPair("K1", QVFormat::Number));
        made.getHashColumnPairs().append(columnPair("H", QVFormat::String));
        return made;
    }();
    TableInfo integerSource = makeTable();
    TableInfo integerTarget = makeTable();
    integerSource.load(true, integerPair);
    integerTarget.load(false, integerPair);
    RowComparator integers(integerSource, integerTarget, false, false);
    std::vector<Image> integerRows;
    for (long i = 0; i <= kRows; ++i) {
        const std::string key = std::to_string(1000000 + i * 37);
        Image out;
        put16(out, 2);
        put16(out, 3);
        put16(out, 2002);
        put16(out, int(key.size()));
        put16(out, 8);
        out.insert(out.end(), key.begin(), key.end());
        for (int b = 0; b < 8; ++b)
            out.push_back(static_cast<unsigned char>(i * 31 + b));
        integerRows.push_back(out);
    }
    measure("merge, integer keys differ", seconds, [&](long n) {
        const Image& a = integerRows[n % kRows];
        const Image& b = integerRows[n % kRows + 1];
        integers.loadRows(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), COLCMP_BOTH);
        unsigned char isKey;
        return integers.compareRows(&isKey, false);
    });
    // What the merge does for a matching pair of identical images.
    measure("merge, identical images", seconds, [&](long n) {
        const Image& a = integerRows[n % kRows];
        const Image& b = integerRows[n % kRows];
        return RowComparator::wellFormed(a.data(), static_cast<int>(a.size())) && a.size() == b.size() &&
                       std::memcmp(a.data(), b.data(), a.size()) == 0
                   ? 1
                   : 0;
    });

    TableInfo full = makeTable();
    HashColumns hashes;
    hashes.build(full, true, pair);
    std::vector<Image> fullRows;
    for (long i = 0; i < kRows; ++i)
        fullRows.push_back(fullRow(i));
    measure("hash columns, parse full row", seconds, [&](long n) {
        const Image& a = fullRows[n % kRows];
        hashes.parseRow(a.data(), static_cast<int>(a.size()));
        return hashes.getValue(0)->length;
    });
    return 0;
}
