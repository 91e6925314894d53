// RunningWorkItemImp::doReviewOOS: confirms again the rows the previous run
// left in its out-of-sync file and writes those still out of sync into this
// run's file, without reading the tables again.
//
// As with doCompare, every way out leaves the pair's statistics finished, so
// the job and the group count the pair exactly once.
#include <memory>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/compare/oos/AgeOOS.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/engine/counts/InitialCompareDelta.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/run/oosxml/OOSXML.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWxmsg.h"

namespace {

// Every status and phase call in this file uses the initial-compare phase of the pair's
// statistics.
const uint32_t PHASE_COMPARE = ComparePairStatsCounters::phaseInitialCompare;

} // namespace

void RunningWorkItemImp::doReviewOOS()
{
    const char* const op = "doReviewOOS";
    resetCounts();
    logTrace(op, "Starting");
    registerRunState();
    Report& report = comparePairInfo.getReport();
    try {
        jobInfo.getStatsHandle().comparePairStarted();
        groupInfo.getStatsHandle().comparePairStarted();
        // writeSubmitted fails only when the pair's report cannot be opened. This path ends
        // through finishWithOneError and returns without calling complete.
        if (!writeSubmitted()) {
            finishWithOneError();
            return;
        }
        cancelled = isCancelled();
        // A cancellation noticed before the review only writes this report line. The end goes
        // through complete like the other paths.
        if (cancelled)
            report.printf("Comparison was cancelled\n");
        else
            reviewPreviousRun();
    } catch (RWCancellation&) {
        caughtCancellation(op, false);
        throw;
    } catch (...) {
        // Any other exception is handled by caughtUnexpected, and complete still runs afterwards.
        caughtUnexpected(op, false, true);
    }
    complete(op);
}

// The order of steps matters: check both tables and the mapping, load the previous run, open its
// out-of-sync file, re-confirm its rows into this run's file, then record the counts. Each failure
// counts an error, sets status 1 and returns early.
void RunningWorkItemImp::reviewPreviousRun()
{
    const char* const op = "doReviewOOS";
    Report& report = comparePairInfo.getReport();
    QVComparePair& pair = workItem.getComparePair();
    enterPhase(PHASE_COMPARE);

    // The row-hash agents serve only the descriptions and the mapping; the
    // confirm step opens agents of its own.
    RHS_DBSort source(0, workItem);
    RHS_DBSort target(1, workItem);
    MetaTableDescription sourceDescription;
    MetaTableDescription targetDescription;
    // The && chain stops at the first failing step. For example, if the target agent does not
    // start, no table descriptions are fetched.
    bool checked = startRHSAgent(0, source) && startRHSAgent(1, target) &&
                   getTableDescriptions(0, source, pair, sourceDescription) &&
                   getTableDescriptions(1, target, pair, targetDescription) &&
                   checkSystemMapping(source, target, sourceDescription, targetDescription, pair) &&
                   validateMapping(source, target, sourceDescription, targetDescription, pair);
    // Only a failure of checkRunSettings adds an error here; failures of the chained steps are not
    // counted at this point.
    if (checked && !workItem.checkRunSettings()) {
        ++errorCount;
        checked = false;
    }
    if (!checked) {
        comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
        return;
    }
    // The agents are hung up once the descriptions and mapping checks have succeeded. The failure
    // paths above return without hanging up.
    source.getAgent().hangup();
    target.getAgent().hangup();

    QVComparePairRuns previous(repositoryConnection());
    if (!loadPreviousRun(previous)) {
        ++errorCount;
        report.printf("Previous run data could not be found.\n");
        comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
        return;
    }
    const std::string previousFile = previous.getOOSFileName();
    // An empty file name means the previous run produced no out-of-sync file to review.
    if (previousFile.empty()) {
        ++errorCount;
        report.printf("OOS file from previous run was not generated.\n");
        comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
        return;
    }
    COOSFileInput input(previousFile);
    if (!input.open()) {
        ++errorCount;
        Logger::log(logger, Logger::Error, 0, "File open error (%s)", input.getErrorText().c_str());
        comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
        return;
    }
    // The header is read before the confirm step reads the rows that follow it.
    input.readHeader();
    AgeOOS(workItem).purge();

    std::pair<bool, COOSFileOutput> opened = openOOSOutput();
    if (!opened.first) {
        ++errorCount;
        comparePairInfo.setStatus(1, false, int32_t(PHASE_COMPARE));
        return;
    }
    COOSFileOutput& output = opened.second;
    // This COOS gets an empty spool path and no skip, so every row from the input file is
    // confirmed again.
    COOS coos(workItem, source.getTableInfo(), target.getTableInfo(), std::string(), false);
    try {
        if (!coos.start(input, output)) {
            ++errorCount;
            report.printf("\nCOOS thread failed to start");
            endPhase(PHASE_COMPARE);
            return;
        }
        coos.wait();
    } catch (RWCancellation&) {
        cancelled = true;
        logTrace(op, " Caught RWCancellation ");
        coos.cancel();
        coos.wait();
        setStopTime();
        comparePairInfo.setStatus(0, true, int32_t(PHASE_COMPARE));
        runState.setState(RunState::state_cancelled);
        runState.clearThread();
        throw;
    }
    // The out-of-sync count is taken from the rows written, even when the confirm step reported
    // errors.
    outOfSync() = output.getCount();
    // If the confirm step had errors, the method returns before closing the output and before any
    // XML is generated.
    if (coos.getErrorCount() >= 1) {
        ++errorCount;
        endPhase(PHASE_COMPARE);
        return;
    }
    output.close();

    // The XML is built from this run's out-of-sync file, after close has finished writing it.
    if (sessionParams.isOosXml()) {
        OOSXML xml(comparePairInfo.getOosFileName(), comparePairInfo.getOosXmlDirectory(),
                   comparePairInfo.getOosXmlFileName(), sessionParams.getOosXmlChunkSize());
        if (xml.generate() < 0) {
            ++errorCount;
            comparePairInfo.setStatus(errorCount, false, int32_t(PHASE_COMPARE));
            report.printf("Could not generate OOSXML for prior run%s", xml.getErrorText().c_str());
            return;
        }
    }
    // In text mode, the out-of-sync file name is cleared both in the previous run's repository
    // record and in this run's info.
    if (!sessionParams.isOosBinary()) {
        previous.setOOSFileName(std::string());
        previous.updateOOSFile();
        comparePairInfo.setOosFileName(std::string());
    }
    InitialCompareDelta delta;
    const uint64_t confirmed = coos.getCounts();
    delta.updates = outOfSync();
    // Matches are the confirmed rows minus those still out of sync, floored at zero. For example,
    // 10 confirmed and 4 still out of sync give 4 updates and 6 matches; 3 confirmed and 5 out of
    // sync give 0 matches.
    delta.matches = confirmed > outOfSync() ? confirmed - outOfSync() : 0;
    comparePairInfo.getStatsHandle().addInitialCompareCounts(delta);
    endPhase(PHASE_COMPARE);
}
