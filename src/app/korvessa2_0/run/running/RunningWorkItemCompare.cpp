// RunningWorkItemImp::doCompare: one compare pair's comparison on its runner
// thread. Sort memory, the two row-hash streams with their agents, the table
// checks, the confirm step, the initial compare, the summaries and the
// optional out-of-sync XML, then the completion lines, the run state and the
// statistics.
//
// Every way out except the retry-later return leaves the pair's statistics
// finished (no phase entered and left open), so the job and the group count
// the pair exactly once.
#include <ctime>
#include <memory>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/compare/NSortResources.h"
#include "app/korvessa2_0/compare/RHSFactory.h"
#include "app/korvessa2_0/compare/rowhash/DeltaSkipDecision.h"
#include "app/korvessa2_0/compare/oos/COOSQueueInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/run/oosxml/OOSXML.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "platform/kit/RWCancellation.h"

namespace {

const char* const OP = "doCompare";
// The source location the inner handlers print.
const char* const SOURCE_FILE = "korvessa2_0/runjob";
const uint32_t PHASE_COMPARE = ComparePairStatsCounters::phaseInitialCompare;
const uint32_t PHASE_SORTING = ComparePairStatsCounters::phaseSorting;

// The end-of-input record: it ends a confirm thread that reads the queue.
void writeEndRecord(COOSQueueOutput& queue)
{
    queue.write(1, 1, 0, int64_t(time(nullptr)), RowBuffer(), RowBuffer(), 1);
}

} // namespace

// The objects one comparison makes, released in reverse order on every way
// out (the streams stop and join their threads, a file output that keeps no
// binary file removes it).
struct RunningWorkItemImp::CompareParts {
    std::unique_ptr<RHS> source;
    std::unique_ptr<RHS> target;
    std::unique_ptr<COOSQueueOutput> queue;
    std::unique_ptr<COOS> coos;
    std::unique_ptr<COOSFileOutput> file;
};

void RunningWorkItemImp::finishWithOneError()
{
    setStopTime();
    enterPhase(PHASE_COMPARE);
    comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
    ++errorCount;
    jobInfo.getReport().writeCompletion(jobInfo, groupInfo, comparePairInfo, errorCount, cancelled);
    runState.setState(RunState::state_error);
    runState.clearThread();
}

void RunningWorkItemImp::compareErrorStop(CompareParts& parts)
{
    if (parts.coos)
        parts.coos->stop();
    if (parts.queue) {
        parts.queue->flush();
        writeEndRecord(*parts.queue);
    }
    if (parts.target) {
        logInfo(OP, " (num_errors > 0)  will stop target RHS");
        parts.target->stop();
    }
    if (parts.source) {
        logInfo(OP, " (num_errors > 0)  will stop source RHS");
        parts.source->stop();
    }
    // The confirm thread, told to stop and given the end record, ends its own
    // phase; it must have ended before the pair is reported.
    if (parts.coos)
        parts.coos->wait();
    setStopTime();
    endBothPhases();
}

void RunningWorkItemImp::doCompare()
{
    resetCounts();
    logTrace(OP, "Starting");
    NSortResources reservation(workItem);
    bool waitCancelled = false;
    if (!reserveSortMemory(reservation, waitCancelled))
        return;
    if (reservation.getStatus() == NSortResources::notNow)
        return; // the runner puts the item back for a later retry

    registerRunState();
    CompareParts parts;
    Report& report = comparePairInfo.getReport();
    try {
        jobInfo.getStatsHandle().comparePairStarted();
        groupInfo.getStatsHandle().comparePairStarted();
        if (!writeSubmitted()) {
            finishWithOneError();
            return;
        }
        cancelled = waitCancelled || isCancelled();
        if (cancelled)
            report.printf("Comparison was cancelled\n");
        else if (checkReservation(reservation))
            compareStreams(reservation, parts);
    } catch (RWCancellation&) {
        caughtCancellation(OP, true);
        throw;
    } catch (...) {
        caughtUnexpected(OP, true, true);
    }

    // A stream's reader writes its last statistics into the pair's report
    // after its end of rows: the readers must have ended before the report
    // is closed. The parts go in the order their destruction would take.
    parts.file.reset();
    parts.coos.reset();
    parts.queue.reset();
    parts.target.reset();
    parts.source.reset();
    complete(OP);
}

void RunningWorkItemImp::complete(const char* operation)
{
    Report& report = comparePairInfo.getReport();
    jobInfo.getReport().writeCompletion(jobInfo, groupInfo, comparePairInfo, errorCount, cancelled);
    report.printf("Comparison terminated %s.\n", errorCount != 0 ? "with errors" : "normally");
    report.close();
    runState.setState(RunState::endState(errorCount, cancelled));
    runState.clearThread();
    finalExit(operation);
}

void RunningWorkItemImp::finalExit(const char* operation)
{
    logTrace(operation, "Final exit");
    try {
        rwServiceCancellation();
    } catch (RWCancellation&) {
        logTrace(operation, "Cleared dangling cancellation.");
        throw;
    }
}

bool RunningWorkItemImp::reserveSortMemory(NSortResources& reservation, bool& waitCancelled)
{
    try {
        waitCancelled = nsortAcquireResources(reservation);
        return true;
    } catch (RWCancellation&) {
        throw; // the pair has not started: the job's cancellation counts it
    } catch (...) {
        logError(OP, " Caught %s", describeCurrentException().describe().c_str());
    }
    // The pair fails with one error and is counted like any other.
    registerRunState();
    jobInfo.getStatsHandle().comparePairStarted();
    groupInfo.getStatsHandle().comparePairStarted();
    finishWithOneError();
    return false;
}

void RunningWorkItemImp::compareStreams(NSortResources& reservation, CompareParts& parts)
{
    Report& report = comparePairInfo.getReport();
    QVComparePair& pair = workItem.getComparePair();
    enterPhase(PHASE_COMPARE);

    RHSFactory factory;
    const bool serverSorts = sessionParams.isUnsortedInput();
    parts.source =
        serverSorts ? factory.newRHS(0, workItem, reservation.getReservation()) : factory.newRHS(0, workItem);
    parts.target =
        serverSorts ? factory.newRHS(1, workItem, reservation.getReservation()) : factory.newRHS(1, workItem);
    RHS& source = *parts.source;
    RHS& target = *parts.target;
    // A delta run leaves out a side's rows only when both sides' agents
    // skipped them: the two readers decide together.
    const DeltaSkipDecision deltaDecision;
    source.shareDeltaSkipDecision(deltaDecision);
    target.shareDeltaSkipDecision(deltaDecision);

    MetaTableDescription sourceDescription;
    MetaTableDescription targetDescription;
    if (!openBothSides(source, target, pair, sourceDescription, targetDescription)) {
        endPhase(PHASE_COMPARE);
        return;
    }
    bool checked = checkSystemMapping(source, target, sourceDescription, targetDescription, pair) &&
                   validateMapping(source, target, sourceDescription, targetDescription, pair);
    if (checked && !workItem.checkRunSettings()) {
        ++errorCount;
        checked = false;
    }
    if (!checked) {
        endPhase(PHASE_COMPARE);
        return;
    }
    setNullOrdering(source, target);
    if (pair.getDeltaProcessingEnabled() && pair.getDeltaRunId() != 0 && !pair.getDeltaBaseProblem().empty())
        report.printf("Delta processing: the base run %d %s: both sides are read whole.\n", int(pair.getDeltaRunId()),
                      pair.getDeltaBaseProblem().c_str());

    enterPhase(PHASE_SORTING);
    if (!startBothStreams(source, target))
        return;

    TableInfo& sourceInfo = source.getTableInfo();
    TableInfo& targetInfo = target.getTableInfo();
    parts.queue.reset(new COOSQueueOutput());
    parts.coos.reset(new COOS(mkCOOS(sourceInfo, targetInfo)));
    std::pair<bool, COOSFileOutput> opened = openOOSOutput();
    parts.file.reset(new COOSFileOutput(opened.second));
    if (!opened.first) {
        comparePairInfo.setStatus(1, false, int32_t(PHASE_SORTING));
        comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
        ++errorCount;
        return;
    }

    if (!parts.coos->start(COOSInput(COOSQueueInput(*parts.queue)), *parts.file)) {
        ++errorCount;
        report.printf("\nCOOS thread failed to start");
        compareErrorStop(parts);
        return;
    }

    try {
        initialCompare(source, sourceInfo, target, targetInfo, *parts.queue);
        // A stream that ended because its wait on the agent was cancelled.
        if (source.hasError() || target.hasError())
            rwServiceCancellation();
        if (source.hasError())
            fail("Error from source RHS. (%s)\n", source.getErrorText().c_str());
        if (target.hasError())
            fail("Error from target RHS. (%s)\n", target.getErrorText().c_str());

        setStopTime();
        logInfo(OP, " writing EOF to MOOS");
        writeEndRecord(*parts.queue);
        report.writeInitialCompareSummary(comparePairInfo, workItem);
        if (sessionParams.isInitSummaryErrEvent()) {
            if (int64_t(outOfSync()) > int64_t(sessionParams.getInitErrAlarmThreshold()))
                report.printf("tables out-of-sync: source %s, target %s, rows %llu\n",
                              pair.getSrcQualifiedTableName().c_str(), pair.getTargQualifiedTableName().c_str(),
                              static_cast<unsigned long long>(outOfSync()));
            else if (outOfSync() == 0)
                report.printf("tables in sync: source %s, target %s\n", pair.getSrcQualifiedTableName().c_str(),
                              pair.getTargQualifiedTableName().c_str());
        }

        parts.coos->wait();
        if (parts.coos->getErrorCount() > 0) {
            ++errorCount;
            setStopTime();
            endBothPhases();
            return;
        }
        outOfSync() = parts.coos->getTotals();
        parts.file->close();
        if (errorCount == 0)
            recordDeltaPartitions(sourceInfo.getDeltaInfo(), targetInfo.getDeltaInfo());
        endBothPhases();
        if (sessionParams.isOosXml() && outOfSync() > 0) {
            OOSXML xml(comparePairInfo.getOosFileName(), comparePairInfo.getOosXmlDirectory(),
                       comparePairInfo.getOosXmlFileName(), sessionParams.getOosXmlChunkSize());
            if (xml.generate() < 0) {
                fail("Could not generate OOSXML for run: %s\n", xml.getErrorText().c_str());
                return;
            }
        }
        if (!sessionParams.isOosBinary())
            comparePairInfo.setOosFileName(std::string());
        if (errorCount > 0)
            compareErrorStop(parts);
        return;
    } catch (RWCancellation&) {
        cancelled = true;
        logInfo(OP, " Caught RWCancellation  START CANCELLATION.");
        parts.coos->cancel();
        // A confirm thread waiting for its next record sees the cancellation
        // only after its wait: the end record wakes it at once.
        if (parts.queue) {
            parts.queue->flush();
            try {
                writeEndRecord(*parts.queue);
            } catch (RWCancellation&) {
                // already cancelling
            }
        }
        logInfo(OP, " Caught RWCancellation  will cancel target RHS");
        target.cancel();
        logInfo(OP, " Caught RWCancellation  will cancel source RHS");
        source.cancel();
        // The confirm thread ends its own phase; it must have ended before the
        // pair is reported, or the run could finish without it.
        parts.coos->wait();
        setStopTime();
        endBothPhases();
        logInfo(OP, " Caught RWCancellation ");
        throw;
    } catch (...) {
        ++errorCount;
        // The number after the file names the kind, as it always has.
        const CaughtException caught = describeCurrentException();
        const char* message = caught.message.c_str();
        switch (caught.kind) {
        case CaughtException::Kind::Korvessa:
            logError(OP, " Caught KorvessaException::%s (%s) (%s:%d)", caught.name.c_str(), message, SOURCE_FILE, 1);
            break;
        case CaughtException::Kind::Platform:
            logError(OP, " Caught RWxmsg, msg : %s (%s:%d)", message, SOURCE_FILE, 2);
            break;
        case CaughtException::Kind::Standard:
            logError(OP, " Caught std::exception, msg : %s (%s:%d)", message, SOURCE_FILE, 3);
            break;
        default:
            logError(OP, " Caught '...' exception (%s:%d)", SOURCE_FILE, 4);
        }
    }
    compareErrorStop(parts);
}
