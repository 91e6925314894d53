// CPU of the row-hash reader's encoding step alone, on one thread and without
// the pipeline: the rows of table T of a run_job SQLite file (key ID, every
// other column hashed) are copied into raw blocks once, then encoded over and
// over, alternately by the general path (prepare, then writeImage) and by the
// one-pass path (writeCommonRow). Prints each path's ns/row (best and median
// of the rounds) and a checksum of the images, which must be equal.
//
//   rowhash_encode_cpu FILE [rows, default 1000000] [rounds, default 9]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "agent/AgentDatabase.h"
#include "agent/FastBytes.h"
#include "agent/RawRowBlock.h"
#include "agent/RowEncoder.h"
#include "agent/SqlText.h"

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Encodes every row of the blocks into out (length and image per row, as a
// stored frame carries them); answers the checksum of the bytes.
uint64_t encodeAll(RowEncoder& encoder, const std::vector<std::unique_ptr<RawRowBlock>>& blocks, int columns,
                   bool onePass, std::vector<char>& out)
{
    std::vector<SqlValue> values(static_cast<size_t>(columns));
    size_t at = 0;
    for (const auto& block : blocks) {
        size_t offset = 0;
        for (size_t row = 0; row < block->rows(); ++row) {
            offset = block->read(offset, columns, values.data());
            size_t length =
                onePass ? encoder.writeCommonRow(values.data(), out.data() + at + 4, out.size() - at - 4) : 0;
            if (length == 0) {
                if (!encoder.prepare(values.data(), false)) {
                    std::fprintf(stderr, "%s\n", encoder.error().c_str());
                    std::exit(1);
                }
                length = encoder.imageSize();
                encoder.writeImage(out.data() + at + 4);
            }
            putBigEndian32(out.data() + at, uint32_t(length));
            at += 4 + length;
        }
    }
    return XXH3_64bits(out.data(), at);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rowhash_encode_cpu FILE [rows] [rounds]\n");
        return 2;
    }
    const long long limit = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
    AgentDatabase db;
    TableShape shape;
    if (!db.open(argv[1]) || !db.describe("T", &shape)) {
        std::fprintf(stderr, "cannot open table T of %s\n", argv[1]);
        return 1;
    }
    RowLayout layout;
    layout.add(&layout.image, 0, shape.columns[0].type.type->format);
    layout.keyCount = 1;
    for (size_t i = 1; i < shape.columns.size(); ++i)
        layout.add(&layout.hash, int(i), shape.columns[i].type.type->format);
    const std::string sql = selectFrom(shape, layout) + " ORDER BY " + orderTerm(shape, layout.image[0], true, false) +
                            " LIMIT " + std::to_string(limit);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return 1;
    const int columns = int(layout.selected.size());
    std::vector<std::unique_ptr<RawRowBlock>> blocks;
    blocks.push_back(std::make_unique<RawRowBlock>(256 * 1024));
    size_t rows = 0, rawBytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (!blocks.back()->append(stmt, columns)) {
            rawBytes += blocks.back()->used();
            blocks.push_back(std::make_unique<RawRowBlock>(256 * 1024));
            blocks.back()->append(stmt, columns);
        }
        ++rows;
    }
    rawBytes += blocks.back()->used();
    sqlite3_finalize(stmt);
    std::vector<std::string> names;
    for (const TableColumn& c : shape.columns)
        names.push_back(c.name);
    RowEncoder encoder(layout, true, names, "T");
    std::vector<char> out(rawBytes * 2 + 1024);
    std::vector<double> times[2];
    uint64_t sums[2] = {0, 0};
    for (int round = 0; round < rounds; ++round)
        for (int onePass = 0; onePass < 2; ++onePass) {
            const double start = threadSeconds();
            sums[onePass] = encodeAll(encoder, blocks, columns, onePass != 0, out);
            times[onePass].push_back((threadSeconds() - start) * 1e9 / double(rows));
        }
    for (int onePass = 0; onePass < 2; ++onePass) {
        std::vector<double>& t = times[onePass];
        std::sort(t.begin(), t.end());
        std::printf("%-22s %zu rows, best %.1f ns/row, median %.1f ns/row, checksum %016llx\n",
                    onePass ? "one pass:" : "prepare + writeImage:", rows, t.front(), t[t.size() / 2],
                    (unsigned long long)sums[onePass]);
    }
    return sums[0] == sums[1] ? 0 : 1;
}
