/*
 * Writes one syslog entry per report, opening and closing the log around it under a mutex so
 * concurrent reports cannot mix their source names.
 */
#include "platform/os/EventLog.h"

#include <syslog.h>

#include <mutex>

namespace {

std::mutex eventLogLock;

} // namespace

void EventLog::report(const char* source, Type type, unsigned long eventId, const char* text)
{
    const int priority = type == Error ? LOG_ERR : type == Warning ? LOG_WARNING : LOG_INFO;
    std::lock_guard<std::mutex> lock(eventLogLock);
    // A null source falls back to a fixed identifier.
    openlog(source ? source : "korvessa", LOG_PID, LOG_DAEMON);
    syslog(priority, "[%lu] %s", eventId, text ? text : "");
    closelog();
}
