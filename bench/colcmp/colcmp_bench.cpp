// Throughput of the row comparator: locates and compares pairs of row images
// the way the merge does (decimal key, float text, binary double, byte text and
// a row hash) and prints rows and values per second for each kind of pair.
//
//   colcmp_bench [seconds per case, default 1]
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/korvessa/colcmp.h"

namespace {

// Appends v as two bytes, most significant first: 300 becomes 0x01 0x2C.
void put16(std::vector<unsigned char>& out, int v)
{
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}

// One row image of the five values in column order 0..3 and the row hash.
std::vector<unsigned char> makeRow(long key, const std::string& text, const std::string& hash)
{
    char keyText[32];
    // Key 12 gives the decimal text "12.25" and the float text "84e-3".
    std::snprintf(keyText, sizeof(keyText), "%ld.25", key);
    char floatText[32];
    std::snprintf(floatText, sizeof(floatText), "%lde-3", key * 7);
    double d = static_cast<double>(key) / 3.0;
    unsigned char dbl[8];
    uint64_t bits;
    static_assert(sizeof(bits) == sizeof(d), "double is 64 bits");
    std::memcpy(&bits, &d, sizeof(bits));
    // The double's bits are stored most significant byte first, so the image is the same whatever
    // the host byte order.
    for (int i = 0; i < 8; ++i)
        dbl[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    const std::string values[5] = {keyText, floatText, std::string(reinterpret_cast<char*>(dbl), 8), text, hash};
    const int columns[5] = {0, 1, 2, 3, COLCMP_ROW_HASH_COLUMN};
    std::vector<unsigned char> out;
    // Image layout: a count, then that many column numbers, then that many lengths, each as two
    // big-endian bytes, then the value bytes in the same order.
    put16(out, 5);
    for (int c : columns)
        put16(out, c);
    for (const auto& v : values)
        put16(out, static_cast<int>(v.size()));
    for (const auto& v : values)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

// One measured case: a label and two equally long lists of images, paired by index.
struct Case {
    const char* name;
    std::vector<std::vector<unsigned char>> source, target;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int rows = 4096;

    int map[4] = {0, 1, 2, 3};
    C_ColumnValue sourceValues[5];
    C_ColumnValue targetValues[5];
    // Slot types in image order: the key as decimal text, float text, the 8-byte binary double,
    // then the text and the row hash both as bytes.
    int types[5] = {COLCMP_TYPE_DECIMAL, COLCMP_TYPE_FLOAT, COLCMP_TYPE_BINARY_FLOAT, COLCMP_TYPE_BYTE,
                    COLCMP_TYPE_BYTE};
    // Source and target slots start alike and empty; the third field is set for slot 0 alone, the
    // decimal key, and the last field holds the slot's index.
    for (int i = 0; i < 5; ++i)
        sourceValues[i] = targetValues[i] = C_ColumnValue{nullptr, 0, static_cast<unsigned char>(i == 0), i};
    C_ColumnLocator locator{5, 4, 4, map, map, sourceValues, targetValues, types, 4};

    std::vector<Case> cases(3);
    cases[0].name = "equal rows (every value compared)";
    cases[1].name = "keys differ (first value decides)";
    cases[2].name = "row hash differs (every value compared)";
    const std::string text = "a text value of some thirty bytes";
    for (int i = 0; i < rows; ++i) {
        cases[0].source.push_back(makeRow(i, text, "0123456789abcdef"));
        cases[0].target.push_back(makeRow(i, text, "0123456789abcdef"));
        cases[1].source.push_back(makeRow(i, text, "0123456789abcdef"));
        // The target key is one higher, so every pair of this case differs in its first value.
        cases[1].target.push_back(makeRow(i + 1, text, "0123456789abcdef"));
        cases[2].source.push_back(makeRow(i, text, "0123456789abcdef"));
        // Only the last character of the hash differs, so the difference shows only after every
        // value has been compared.
        cases[2].target.push_back(makeRow(i, text, "0123456789abcdeF"));
    }

    std::printf("%-52s %14s %14s\n", "row pairs", "rows/s", "values/s");
    for (const Case& c : cases) {
        long pairs = 0;
        long values = 0;
        long sink = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        // Whole passes of 4096 pairs repeat until the time is spent, so at least one pass runs
        // even when seconds is 0.
        do {
            for (int i = 0; i < rows; ++i) {
                const auto& s = c.source[static_cast<size_t>(i)];
                const auto& t = c.target[static_cast<size_t>(i)];
                // A pair that cannot be loaded ends the program with status 1.
                if (!COLCMP_loadRows(&locator, s.data(), static_cast<int>(s.size()), t.data(),
                                     static_cast<int>(t.size()), COLCMP_BOTH)) {
                    std::fprintf(stderr, "row %d is malformed\n", i);
                    return 1;
                }
                unsigned char isKey = 0;
                // Every result is summed into sink, and the test against 42 uses it, so the
                // compiler cannot drop the comparisons as unused.
                sink += COLCMP_compareRows(&locator, &isKey, 0) + isKey;
            }
            pairs += rows;
            // Each pair holds five values, so values per second is five times rows per second.
            values += static_cast<long>(rows) * 5;
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < seconds);
        std::printf("%-52s %14.0f %14.0f\n", c.name, pairs / elapsed, values / elapsed);
        if (sink == 42)
            std::printf(" ");
    }
    return 0;
}
