// CPU of korvagent's row-hash reader alone, without the network: the agent's
// RowHashReader (stored frames) over table T of a run_job SQLite file (key ID,
// every other column hashed, each by its column's own format), against a bare
// typed scan of the same rows. Prints the rows, bytes per row, the CPU seconds
// of each, their ratio, and an XXH3 checksum of the rows the frames carry:
// equal checksums from two builds mean the same rows on the wire (where the
// frames split them varies with the threads' pace). Runs in one process so
// that callgrind counts every thread's instructions.
//
//   rowhash_reader_cpu FILE [rows, default all] [--read-only | --scan-only]
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "agent/AgentDatabase.h"
#include "agent/ReplyXml.h"
#include "agent/RowHashReader.h"
#include "agent/SqlText.h"

namespace {

double cpuSeconds()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double wall = 0, cpu = 0;
    long long rows = 0, bytes = 0, frames = 0;
    double fetchCpu = 0, workerCpu = 0; // the reader's threads
    uint64_t checksum = 0;
};

// The typed scan run_job compares an agent with.
bool scan(const std::string& file, const std::string& limit, Figures* f)
{
    AgentDatabase db;
    if (!db.open(file))
        return false;
    const std::string sql = "SELECT ID, A, B, C FROM T ORDER BY ID" + limit;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    uint64_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += uint64_t(sqlite3_column_int64(stmt, 0));
        sum += uint64_t(sqlite3_column_int64(stmt, 1));
        sum += uint64_t(sqlite3_column_bytes(stmt, 2));
        sum += uint64_t(sqlite3_column_double(stmt, 3));
        ++f->rows;
    }
    f->cpu = cpuSeconds() - cpu;
    f->wall = since(start);
    f->checksum = sum;
    sqlite3_finalize(stmt);
    return true;
}

bool read(const std::string& file, const std::string& limit, Figures* f)
{
    auto db = std::make_unique<AgentDatabase>();
    TableShape shape;
    if (!db->open(file) || !db->describe("T", &shape)) {
        std::fprintf(stderr, "cannot open table T of %s\n", file.c_str());
        return false;
    }
    RowLayout layout;
    layout.add(&layout.image, 0, shape.columns[0].type.type->format);
    layout.keyCount = 1;
    for (size_t i = 1; i < shape.columns.size(); ++i)
        layout.add(&layout.hash, int(i), shape.columns[i].type.type->format);
    layout.extra = layout.hash;
    const std::string sql =
        selectFrom(shape, layout) + " ORDER BY " + orderTerm(shape, layout.image[0], true, false) + limit;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db->handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    std::vector<std::string> names;
    for (const TableColumn& c : shape.columns)
        names.push_back(c.name);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    RowHashReader reader(1024 * 1024, layout, true, true, false, names, "T", ReplyXml().text(), FramePacking::Store);
    reader.start(std::move(db), stmt);
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    for (const StreamReply* r = &reader.next(); !r->last; r = &reader.next()) {
        // Frame boundaries follow the workers' pace; the rows in them do not.
        XXH3_64bits_update(state, r->frame + r->frameLength - r->payloadBytes, r->payloadBytes);
        f->bytes += (long long)r->payloadBytes;
        ++f->frames;
    }
    const StreamReply& end = reader.next();
    f->cpu = cpuSeconds() - cpu;
    f->wall = since(start);
    f->rows = reader.counters().rows;
    reader.stop(); // the threads add their CPU time as they end
    f->fetchCpu = double(reader.counters().fetchCpuMicros) / 1e6;
    f->workerCpu = double(reader.counters().workerCpuMicros) / 1e6;
    f->checksum = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (end.code != 0) {
        std::fprintf(stderr, "read ended with code %d: %s\n", end.code, end.message.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rowhash_reader_cpu FILE [rows] [--read-only | --scan-only]\n");
        return 2;
    }
    // One malloc arena as in korvagent. Its page cache pool (PageCachePool)
    // stays off: the bare scan after the reader would reuse its pages.
    mallopt(M_ARENA_MAX, 1);
    const std::string file = argv[1];
    std::string limit;
    bool doRead = true, doScan = true;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--read-only") == 0)
            doScan = false;
        else if (strcmp(argv[i], "--scan-only") == 0)
            doRead = false;
        else
            limit = std::string(" LIMIT ") + std::to_string(std::atoll(argv[i]));
    }
    Figures r, s;
    if (doRead) {
        if (!read(file, limit, &r))
            return 1;
        std::printf("reader: %lld rows, %lld frames, %.2f bytes/row, wall %.3f s, CPU %.3f s (%.1f ns/row), "
                    "checksum %016llx\n",
                    r.rows, r.frames, r.rows ? double(r.bytes) / double(r.rows) : 0.0, r.wall, r.cpu,
                    r.rows ? r.cpu * 1e9 / double(r.rows) : 0.0, (unsigned long long)r.checksum);
        if (r.rows)
            std::printf("reader threads: fetch %.1f ns/row, workers %.1f ns/row\n", r.fetchCpu * 1e9 / double(r.rows),
                        r.workerCpu * 1e9 / double(r.rows));
    }
    if (doScan) {
        if (!scan(file, limit, &s))
            return 1;
        std::printf("scan:   %lld rows, wall %.3f s, CPU %.3f s (%.1f ns/row)\n", s.rows, s.wall, s.cpu,
                    s.rows ? s.cpu * 1e9 / double(s.rows) : 0.0);
    }
    if (doRead && doScan && s.cpu > 0)
        std::printf("reader CPU / scan CPU: %.2f\n", r.cpu / s.cpu);
    return 0;
}
