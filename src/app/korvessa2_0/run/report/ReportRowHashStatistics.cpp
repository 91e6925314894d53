/*
 * Builds the performance block for one side's row-hash stream in a local string, then hands it to
 * the report in a single print. The threaded report locks each print, so the block never
 * interleaves with the other side's block. Rates are taken over the measured microseconds, and
 * every division by a count or a time falls back to 0 when that divisor is not positive.
 */
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/korvessa2_0/agent/reply/MetaStats.h"
#include "app/korvessa2_0/run/report/Report.h"

namespace {

// Formats one line into a 256-byte buffer. vsnprintf returns the full length it wanted, so a
// 300-character line is cut to 255 characters, and an empty or failed format appends nothing.
void append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& text, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0)
        text.append(line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
}

} // namespace

// The block is printed at once: both sides' readers write theirs as
// their streams end, possibly at once, and their lines must not interleave.
bool Report::writeRowHashStatistics(const MetaStats& stats)
{
    std::string text;
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    append(text, "\n\nPerformance Statistics for %s Rowhash at %04d-%02d-%02d %02d:%02d:%02d.\n\n",
           stats.isSource() ? "source" : "target", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
           local.tm_min, local.tm_sec);

    const int64_t rows = stats.getRows();
    const int64_t rb = stats.getRb();
    const int64_t rhb = stats.getRhb();
    const int64_t tott = stats.getTott();
    const int64_t wcnt = stats.getIpcWcnt();
    const int64_t wb = stats.getIpcWb();
    const int64_t wcb = stats.getIpcWcb();
    // Whole seconds for the duration line. For example, a tott of 3,725,000,000 µs gives 3725 s,
    // which prints as 01:02:05.
    const int64_t secs = tott / 1000000;
    // Rates over the measured microseconds: over whole seconds a 1.9 s
    // stream would count as 1 s and one under a second as none.
    const auto perSecond = [tott](int64_t count) { return tott <= 0 ? 0.0 : double(count) * 1e6 / double(tott); };
    // With no compressed bytes the ratio is 1.0, so "total comp rate" then equals "hash comp
    // rate".
    const double ratio = wcb <= 0 ? 1.0 : double(wcb) / double(wb);
    // The row-hash bytes as a share of the row bytes. For example, rb 1000 and rhb 250 give 0.25.
    const double hashRate = rb <= 0 ? 0.0 : double(rhb) / double(rb);
    // The value is narrowed to 32 bits and then printed below as hours, minutes and seconds of
    // that value.
    const long firstRow = long(int32_t(stats.getFrt()));

    append(text, "%25s: %" PRId64 "\n", "rows", rows);
    append(text, "%25s: %02d:%02d:%02d\n", "duration (secs)", int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
    append(text, "%25s: %.2f\n", "rows/sec", perSecond(rows));
    append(text, "%25s: %" PRId64 "\n", "row bytes", rb);
    append(text, "%25s: %" PRId64 "\n", "row bytes/sec", int64_t(perSecond(rb)));
    // These per-row averages use integer division, so 1,000 bytes over 3 rows prints 333.
    append(text, "%25s: %" PRId64 "\n", "bytes/row", rows <= 0 ? 0 : rb / rows);
    append(text, "%25s: %" PRId64 "\n", "rh bytes/row", rows <= 0 ? 0 : rhb / rows);
    append(text, "%25s: %" PRId64 "\n", "rows skipped", stats.getRowsSkipped());
    append(text, "%25s: %" PRId64 "\n", "blocks skipped", stats.getBlocksSkipped());
    append(text, "%25s: %.2f\n", "hash comp rate", hashRate);
    append(text, "%25s: %.2f\n", "total comp rate", hashRate * ratio);
    // Both percentages share the same total time. A stream with no measured time prints 0.00 for
    // each.
    append(text, "%25s: %.2f\n", "pct time fetching", tott <= 0 ? 0.0 : double(stats.getRhft()) * 100 / double(tott));
    append(text, "%25s: %.2f\n", "pct time waiting", tott <= 0 ? 0.0 : double(stats.getIpct()) * 100 / double(tott));
    append(text, "%25s: %02ld:%02ld:%02ld\n", "time until first row", firstRow / 3600, firstRow / 60 % 60,
           firstRow % 60);
    append(text, "%25s: %" PRId64 "\n", "ipc msgs", wcnt);
    append(text, "%25s: %" PRId64 "\n", "ipc bytes", wb);
    append(text, "%25s: %" PRId64 "\n", "bytes/msg", wcnt < 1 ? 0 : wb / wcnt);
    append(text, "%25s: %" PRId64 "\n", "compressed bytes/msg", wcnt < 1 ? 0 : wcb / wcnt);
    append(text, "%25s: %" PRId64 "\n", "bytes/sec", int64_t(perSecond(wb)));
    append(text, "%25s: %" PRId64 "\n", "compressed bytes/sec", int64_t(perSecond(wcb)));
    append(text, "%25s: %.2f\n", "msg compression ratio", ratio);
    append(text, "\n\n");
    // The text is passed as a "%s" argument, so a percent sign inside it is not read as a format.
    return printf("%s", text.c_str());
}
