/*
 * Rate-limits the log lines for refused handles through one process-wide Minute record guarded by
 * its mutex. note either counts a refusal into the open minute or, once that minute has passed,
 * logs the pending count through logCount and then logs the new refusal, which opens a fresh
 * minute. flush logs the pending count at once, and setClock swaps the time source and drops the
 * open minute uncounted.
 */
#include "app/korvessa2_0/core/handles/RefusedHandleLog.h"

#include <mutex>
#include <string>

#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

struct Minute {
    std::mutex lock;
    SecondsClock clock = systemSeconds;
    int64_t start = 0; // first second of the minute being counted
    bool open = false;
    uint64_t unlogged = 0; // refusals counted but not logged yet
    std::string lastWhat;
};

Minute& minute()
{
    // Allocated once and never deleted, so the record outlives static destructors and notes made
    // during shutdown still find it.
    static Minute* instance = new Minute();
    return *instance;
}

// Called under the lock.
void logCount(Minute& m)
{
    if (m.unlogged == 0)
        return;
    Logger::log(logger, Logger::Info, 0, "Refused handles: %" PRIu64 " more in the minute (last refused by %s)",
                m.unlogged, m.lastWhat.c_str());
    m.unlogged = 0;
}

} // namespace

namespace RefusedHandleLog {

void note(const char* what, uint64_t handle)
{
    Minute& m = minute();
    std::lock_guard<std::mutex> guard(m.lock);
    const int64_t now = m.clock();
    // Counts only within the same minute: with start 100, now 159 is counted and now 160 opens a
    // new minute; now below start, as when the clock moves back, also opens one.
    if (m.open && now - m.start < 60 && now >= m.start) {
        ++m.unlogged;
        m.lastWhat = what ? what : "";
        return;
    }
    // The count of the minute that ended is logged before the new minute's first line, so the two
    // stay in order.
    logCount(m);
    m.open = true;
    m.start = now;
    if (handle == kNoHandle)
        Logger::log(logger, Logger::Info, 0, "Refused handle (%s); further refusals this minute are counted",
                    what ? what : "");
    else
        Logger::log(logger, Logger::Info, 0,
                    "Refused handle " KORV_HANDLE_FMT " (%s); further refusals this minute are counted", handle,
                    what ? what : "");
}

void flush()
{
    Minute& m = minute();
    std::lock_guard<std::mutex> guard(m.lock);
    logCount(m);
}

void setClock(SecondsClock clock)
{
    Minute& m = minute();
    std::lock_guard<std::mutex> guard(m.lock);
    // An empty clock falls back to the system clock, so m.clock() is always callable.
    m.clock = clock ? std::move(clock) : SecondsClock(systemSeconds);
    m.open = false;
    m.unlogged = 0;
}

} // namespace RefusedHandleLog
