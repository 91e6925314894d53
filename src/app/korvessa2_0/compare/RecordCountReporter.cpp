/*
 * Throttles progress lines. The server's clock in seconds, or else the row count, decides when a
 * line is due, and the wall clock in milliseconds gives each line its time and rate.
 */
#include "app/korvessa2_0/compare/RecordCountReporter.h"

#include <cinttypes>
#include <ctime>

#include "app/korvessa2_0/core/server/KorvessaServer.h"

namespace {

// The server's cached clock; the system clock when no server runs.
int64_t serverClock()
{
    const KorvessaServer* server = KorvessaServer::getInstance();
    return server ? server->now() : int64_t(std::time(nullptr));
}

} // namespace

RecordCountReporter::RecordCountReporter(int minutes, int seconds, int64_t records, PairReport& report,
                                         const std::string& stepName)
    : intervalSeconds_(minutes * 60 + seconds), intervalRecords_(records), report_(&report), stepName_(stepName)
{ }

void RecordCountReporter::writeRecordCounts(uint64_t rows, int64_t outOfSync)
{
    if (intervalSeconds_ == 0 && intervalRecords_ == 0)
        return;
    const int64_t clock = serverClock();
    if (lastClock_ < 0) {
        lastClock_ = clock;
        lastRows_ = rows;
        lastTime_ = RWDateTime::now();
        return;
    }
    // A nonzero time interval always wins, and the record interval counts only when the time
    // interval is 0. Example: 0 minutes, 30 seconds and 1000 records checks only the clock.
    if (intervalSeconds_ != 0) {
        if (clock - lastClock_ < intervalSeconds_)
            return;
    } else if (rows - lastRows_ < uint64_t(intervalRecords_)) {
        return;
    }
    RWDateTime t = RWDateTime::now();
    // The time is pushed at least 1 ms past the last line, which keeps the divisor below positive.
    // Two lines in one millisecond, or a clock that went back, would otherwise divide by zero or
    // less.
    if (t.milliSeconds() <= lastTime_.milliSeconds())
        t = RWDateTime::fromMilliseconds(lastTime_.milliSeconds() + 1);
    // Example: 5000 rows over 2500 ms gives 5000*1000/2500 = 2000 rows per second.
    const uint64_t rate = (rows - lastRows_) * 1000 / uint64_t(t.milliSeconds() - lastTime_.milliSeconds());
    lastTime_ = t;
    lastRows_ = rows;
    lastClock_ = clock;
    report_->printf("Record counts at %04d-%02d-%02d %02d:%02d:%02d\n %s:   rows compared: %" PRId64
                    " rate per sec %" PRId64 "\n   out-of-sync rows: %" PRId64 "\n",
                    t.year(), t.month(), t.dayOfMonth(), t.hour(), t.minute(), t.second(), stepName_.c_str(),
                    int64_t(rows), int64_t(rate), outOfSync);
}
