/*
 * A handle and body for one running work item. The constructor snapshots the item's job, group,
 * compare pair, run id, session parameters, trace switch and the constructing thread's runnable
 * and id. The logging helpers prefix each line with the operation, thread id and run id. fail
 * writes to the pair's report and to the log. The caught handlers record the stop time, close the
 * phases and report the failure or the cancellation.
 */
#include "app/korvessa2_0/run/running/RunningWorkItem.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/run/report/Report.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWThreadId.h"

namespace {

bool traceOn()
{
    const ServerConfig* config = ServerConfig::getInstance();
    // The switch is read once, when the running item is constructed, and logTrace tests that
    // stored value.
    return config && config->isTraceOn(8);
}

} // namespace

RunningWorkItem::RunningWorkItem(const WorkItem& workItem, const std::string& operation)
    : RWHandleBase(new RunningWorkItemImp(workItem, operation))
{ }
// Copies share one body, so all copies see the same counts and flags.
RunningWorkItem::RunningWorkItem(const RunningWorkItem& other) : RWHandleBase(other)
{ }
RunningWorkItem& RunningWorkItem::operator=(const RunningWorkItem& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
RunningWorkItem::~RunningWorkItem() = default;

RunningWorkItemImp& RunningWorkItem::imp() const
{
    return static_cast<RunningWorkItemImp&>(body());
}

RunningWorkItemImp::RunningWorkItemImp(const WorkItem& item, const std::string& operation)
    : name(operation + "(" + item.getRunId().asString() + ")"), workItem(item), jobInfo(item.getJobInfo()),
      groupInfo(item.getGroupInfo()), comparePairInfo(item.getComparePairInfo()), runId(item.getRunId()),
      sessionParams(item.getSessionParams()), trace(traceOn()), runnable(rwRunnable()), threadId(rwThreadId().hash())
{ }

RunningWorkItemImp::~RunningWorkItemImp() = default;

// Zeros the error and out-of-sync counts, rows compared and the cancelled flag, which endPhase and
// the reports read.
void RunningWorkItemImp::resetCounts()
{
    errorCount = 0;
    outOfSync() = 0;
    cancelled = false;
    rowsCompared = 0;
}

const char* RunningWorkItemImp::sideName(int side)
{
    // Side 0 is "source"; any other value is "target".
    return side == 0 ? "source" : "target";
}

void RunningWorkItemImp::vlogLine(int kind, const char* operation, const char* format, va_list args)
{
    // The message is cut to 2,047 characters.
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    Logger::log(logger, Logger::Kind(kind), 0, "RunningWorkItemImp::%s() (threadId=%lu, %s) %s", operation, threadId,
                runId.asString().c_str(), text);
}

void RunningWorkItemImp::logInfo(const char* operation, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogLine(Logger::Info, operation, format, args);
    va_end(args);
}

void RunningWorkItemImp::logError(const char* operation, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogLine(Logger::Error, operation, format, args);
    va_end(args);
}

void RunningWorkItemImp::logTrace(const char* operation, const char* format, ...)
{
    // Returns before va_start, so nothing is formatted while tracing is off.
    if (!trace)
        return;
    va_list args;
    va_start(args, format);
    vlogLine(Logger::Info, operation, format, args);
    va_end(args);
}

bool RunningWorkItemImp::fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[2048];
    // The arguments are read twice, once here for the log and once by the report's vprintf. A copy
    // is needed because a va_list can be walked only once.
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    comparePairInfo.getReport().vprintf(format, args);
    va_end(args);
    ++errorCount;
    // The report's lines, joined into one log line: the server's log then
    // says why the compare pair failed, not only its report.
    std::string line = text;
    // For example, "bad key\nrow 3\n" becomes "bad key row 3".
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    logError("compare", "Compare pair '%s' failed: %s", workItem.getComparePair().getName().c_str(), line.c_str());
    // Always false, so a caller can return fail(...) from a check.
    return false;
}

void RunningWorkItemImp::enterPhase(uint32_t bits)
{
    comparePairInfo.getStatsHandle().startPhase(int32_t(bits));
}

void RunningWorkItemImp::endPhase(uint32_t bits)
{
    // The phase status takes errorCount and cancelled as they are now, so both must be set before
    // this call.
    comparePairInfo.setStatus(errorCount, cancelled, int32_t(bits));
}

void RunningWorkItemImp::endBothPhases()
{
    endPhase(ComparePairStatsCounters::phaseInitialCompare);
    endPhase(ComparePairStatsCounters::phaseSorting);
}

void RunningWorkItemImp::setStopTime()
{
    workItem.setInitialCompareStop(RWDateTime::now());
}

void RunningWorkItemImp::caughtUnexpected(const char* operation, bool bothPhases, bool toReport)
{
    Report& report = comparePairInfo.getReport();
    auto stop = [&] {
        setStopTime();
        if (bothPhases)
            endBothPhases();
        else
            endPhase(ComparePairStatsCounters::phaseInitialCompare);
    };
    // Counted before stop(), so the phase status records the error.
    ++errorCount;
    const CaughtException caught = describeCurrentException();
    logError(operation, " Caught %s", caught.describe().c_str());
    stop();
    // With toReport false the exception is only logged and counted; the pair's report gets no
    // line.
    if (!toReport)
        return;
    const char* message = caught.message.c_str();
    switch (caught.kind) {
    case CaughtException::Kind::Korvessa:
        report.printf("Unexpected korvessa exception (%s) (%s),\n", caught.name.c_str(), message);
        break;
    case CaughtException::Kind::Platform:
        report.printf("Unexpected RW exception (%s),\n", message);
        break;
    case CaughtException::Kind::Standard:
        report.printf("Unexpected std::exception (%s),\n", message);
        break;
    // Any other kind prints a generic line.
    default:
        report.printf("Unexpected '...' exception.\n");
    }
}

void RunningWorkItemImp::caughtCancellation(const char* operation, bool bothPhases)
{
    // Set before the phases end, so their status records the cancellation.
    cancelled = true;
    logInfo(operation, " Caught RWCancellation ");
    setStopTime();
    if (bothPhases)
        endBothPhases();
    else
        endPhase(ComparePairStatsCounters::phaseInitialCompare);
    Report& report = comparePairInfo.getReport();
    report.printf("Comparison was cancelled\n");
    // The pair's report is closed first; the completion lines go to the job and group reports with
    // 0 errors and cancelled set, so their outcome reads "Cancelled".
    report.close();
    jobInfo.getReport().writeCompletion(jobInfo, groupInfo, comparePairInfo, 0, true);
    runState.setState(RunState::state_cancelled);
    runState.clearThread();
}
