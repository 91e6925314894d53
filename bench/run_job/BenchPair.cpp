/*
 * Generates and times the benchmark's pair of SQLite databases. makeOrReuse first counts the
 * expected changed, missing and extra keys with difference. It reuses the pair when the marker
 * file and both databases exist; otherwise it fills the source, then the target, and writes the
 * marker last, so an interrupted generation is redone. fill derives every row from its key alone,
 * so the two sides agree except on keys that difference selects. scanTiming measures a plain
 * ordered read of one database, and sqldiffTiming runs the sqldiff tool on the pair as a child
 * process.
 */
#include "BenchPair.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Wall seconds elapsed on the monotonic clock since start.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// True when stat succeeds on path; only existence is checked, not the kind of file.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// CPU time used by the calling thread alone, so other threads and child processes are not counted.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Which way key k differs when `perMillion` keys in a million do: 0 same,
// 1 changed, 2 missing from the target, 3 extra in the target. Key k differs
// when k * perMillion / 1e6 steps up, which spreads the differing keys
// evenly (at 1000 per million, every 1000th key).
int difference(uint64_t k, uint64_t perMillion)
{
    // Precondition k >= 1, since k - 1 below would wrap at 0. Example at 1000 per million: k =
    // 1000 gives step 1 against 0 for k = 999, so it differs with kind (1 - 1) % 3 + 1 = 1,
    // changed; k = 2000 gives kind 2, missing; k = 3000 gives kind 3, extra; k = 4000 is changed
    // again.
    const uint64_t step = k * perMillion / 1000000;
    if (step == (k - 1) * perMillion / 1000000)
        return 0;
    return static_cast<int>((step - 1) % 3) + 1;
}

bool fill(const std::string& file, uint64_t rows, uint64_t perMillion, uint32_t textBytes, bool target,
          std::string& error)
{
    // Any earlier file is deleted so the table is created fresh; a leftover file would make CREATE
    // TABLE fail.
    std::remove(file.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        error = "cannot create " + file;
        // sqlite3_open can hand back a handle even when it fails, and that handle must still be
        // closed.
        sqlite3_close(db);
        return false;
    }
    // No rollback journal and no syncing: any failed fill is regenerated from scratch, so
    // durability is not needed.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    // The table and an open transaction come in one call; every insert then joins that single
    // transaction, committed at the end.
    bool ok = sqlite3_exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, A INTEGER, B TEXT, C REAL); BEGIN;", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr) == SQLITE_OK;
    std::string text;
    // The loop stops at the first failed step, leaving ok false so the connection's message is
    // read before closing.
    for (uint64_t k = 1; ok && k <= rows; ++k) {
        const int kind = difference(k, perMillion);
        // Missing keys (kind 2) are left out of the target and extra keys (kind 3) out of the
        // source, so each kind exists on one side only.
        if ((kind == 2 && target) || (kind == 3 && !target))
            continue;
        // The text depends only on k, so both sides write the same B for a key.
        text = "customer " + std::to_string(k * 7919 % 1000003);
        // A longer text repeats the key's digits: as varied as the short one.
        while (textBytes > 0 && text.size() < textBytes)
            text += " " + std::to_string(k * 7919 % 1000003 + text.size());
        // resize trims the last appended piece so B is exactly textBytes long; with textBytes 0
        // the short text keeps its own length.
        if (textBytes > 0)
            text.resize(textBytes);
        sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(k));
        // Changed keys differ only in A: the target stores k * 3 + 1 instead of k * 3, e.g. 3001
        // against 3000 for k = 1000.
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(k * 3 + (kind == 1 && target ? 1 : 0)));
        // SQLITE_TRANSIENT makes SQLite copy the text, because the same buffer is rebuilt for the
        // next row.
        sqlite3_bind_text(insert, 3, text.data(), int(text.size()), SQLITE_TRANSIENT);
        // C repeats every 100000 keys in quarter steps, e.g. k = 6 gives 1.5.
        sqlite3_bind_double(insert, 4, static_cast<double>(k % 100000) / 4.0);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // Reset lets the single prepared statement run again with fresh bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Commit only when every insert succeeded.
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        error = std::string("cannot fill ") + file + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return ok;
}

} // namespace

bool BenchPair::makeOrReuse(const std::string& dir, uint64_t rows, uint64_t perMillion, uint32_t textBytes,
                            std::string& error)
{
    // A failing mkdir, as for a folder that already exists, is ignored; real problems show up when
    // the files are opened.
    mkdir(dir.c_str(), 0755);
    // The default share and text keep the names of pairs generated before
    // they could be chosen.
    const std::string base = dir + "/run_job_" + std::to_string(rows) +
                             (perMillion == 1000 ? "" : "_d" + std::to_string(perMillion)) +
                             (textBytes == 0 ? "" : "_t" + std::to_string(textBytes));
    // E.g. 1000000 rows at the default share and text give dir/run_job_1000000_source.db; 500 per
    // million with 64-byte text gives run_job_1000000_d500_t64_source.db.
    source = base + "_source.db";
    target = base + "_target.db";
    // The counts come from the same difference rule as fill, so they hold whether the pair is made
    // now or reused.
    changed = missing = extra = 0;
    for (uint64_t k = 1; k <= rows; ++k) {
        const int kind = difference(k, perMillion);
        changed += kind == 1;
        missing += kind == 2;
        extra += kind == 3;
    }
    // Missing keys stay in the source and extra keys stay in the target, so the two sides together
    // hold exactly keys 1 to rows.
    keys = rows;
    const std::string done = base + ".done";
    // The marker is written only after both fills succeed, so its presence beside both files means
    // a complete pair.
    if (exists(done) && exists(source) && exists(target))
        return true;
    // A stale marker is removed first, so a failure midway cannot leave a marker beside half-made
    // files.
    std::remove(done.c_str());
    const Clock::time_point start = Clock::now();
    std::printf("generating %llu-row pair in %s ...\n", static_cast<unsigned long long>(rows), dir.c_str());
    // Flushed so the progress line appears before the long fill even when stdout is buffered.
    std::fflush(stdout);
    if (!fill(source, rows, perMillion, textBytes, false, error) ||
        !fill(target, rows, perMillion, textBytes, true, error))
        return false;
    // An empty marker file; if it cannot be created, the pair is still returned but will be
    // generated again next time.
    const int fd = open(done.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0)
        close(fd);
    std::printf("generated in %.1f s\n", since(start));
    return true;
}

Timing scanTiming(const std::string& database)
{
    Timing timing;
    sqlite3* db = nullptr;
    // One thread reads: no connection mutex, as the agent opens its own. With
    // it every column call locks and unlocks, about 15 % of the scan's CPU,
    // which a bare scan must not count.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        // On an open failure both times keep their negative defaults.
        return timing;
    }
    // Both clocks start after the open, so opening is not measured, but preparing the statement
    // is.
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ID, A, B, C FROM T ORDER BY ID", -1, &select, nullptr) == SQLITE_OK) {
        uint64_t sum = 0;
        // Every column is read and summed so each value is really fetched; B adds only its length.
        while (sqlite3_step(select) == SQLITE_ROW) {
            sum += static_cast<uint64_t>(sqlite3_column_int64(select, 0));
            sum += static_cast<uint64_t>(sqlite3_column_int64(select, 1));
            sum += static_cast<uint64_t>(sqlite3_column_bytes(select, 2));
            sum += static_cast<uint64_t>(sqlite3_column_double(select, 3));
        }
        // A zero sum, as from an empty table, leaves both times negative.
        if (sum != 0) {
            timing.seconds = since(start);
            timing.cpuSeconds = threadCpuSeconds() - cpuStart;
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return timing;
}

Timing sqldiffTiming(const std::string& source, const std::string& target)
{
    Timing timing;
    // The wall clock starts before fork, so process creation and exec are counted.
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return timing;
    if (pid == 0) {
        // In the child both stdout and stderr go to /dev/null, so the diff output is discarded.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("sqldiff", "sqldiff", source.c_str(), target.c_str(), static_cast<char*>(nullptr));
        // Exit status 127 when sqldiff cannot be executed; the parent then sees a nonzero status
        // and returns the negative timing.
        _exit(127);
    }
    int status = 0;
    rusage used{};
    // wait4 also fills in the resource usage of the finished child, which gives its CPU time.
    wait4(pid, &status, 0, &used);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return timing;
    timing.seconds = since(start);
    // User plus system time, with the microsecond parts added separately: e.g. 1 s 600000 µs user
    // and 0 s 500000 µs system give 1 + 1.1 = 2.1 s.
    timing.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                        static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    return timing;
}
