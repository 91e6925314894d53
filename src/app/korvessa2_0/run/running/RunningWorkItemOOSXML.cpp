// RunningWorkItemImp::doGenerateOOSXML: the previous run's out-of-sync file
// as out-of-sync XML, its name recorded with that run. No compare-pair report.
//
// Every way out leaves the pair's statistics finished, so the job and the
// group count the pair exactly once.
#include "app/korvessa2_0/core/config/Hierarchy.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/run/oosxml/OOSXML.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLWriterLock.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWxmsg.h"

namespace {

// The export is recorded under the initial-compare phase of the pair's statistics. That is the
// phase passed to enterPhase, endPhase and setStatus below.
const uint32_t PHASE_COMPARE = ComparePairStatsCounters::phaseInitialCompare;

} // namespace

// Returns a connection on the Persistence singleton when one exists, otherwise a
// default-constructed DBConnection. Callers hand it to QVComparePairRuns to read and update the
// previous run's record.
DBConnection RunningWorkItemImp::repositoryConnection()
{
    const Persistence* pool = Persistence::getInstance();
    return pool ? DBConnection(*pool) : DBConnection();
}

void RunningWorkItemImp::doGenerateOOSXML()
{
    const char* const op = "doGenerateOOSXML";
    resetCounts();
    logTrace(op, "Starting");
    registerRunState();
    try {
        // Both started calls come before any way out. Each exit below therefore goes through
        // endPhase, a cancellation handler or caughtUnexpected before the end-state lines.
        jobInfo.getStatsHandle().comparePairStarted();
        groupInfo.getStatsHandle().comparePairStarted();
        // If a cancellation is noticed here, the export is skipped and the pair ends through the
        // common end-state lines below.
        cancelled = isCancelled();
        if (!cancelled) {
            QVComparePairRuns previous(repositoryConnection());
            // loadPreviousRun returns true only when the repository load of the latest run returns
            // 0.
            if (!loadPreviousRun(previous)) {
                // Nothing to export and no error; the pair still ends.
                endPhase(PHASE_COMPARE);
            } else {
                try {
                    const QVComparePair& pair = workItem.getComparePair();
                    Hierarchy hierarchy("oosxml", jobInfo.getJobName(), runId, pair.getGroupName(), pair.getName(),
                                        "oosxml", pair.getId());
                    const std::string baseName = hierarchy.getFileName();
                    // The XML name is the hierarchy's file name plus ".oosxml"; for example, base
                    // "p" gives "p.oosxml". It is set on the record so that updateOOSXMLFile
                    // stores it.
                    previous.setOOSXMLFileName(baseName + ".oosxml");
                    OOSXML xml(previous.getOOSFileName(), previous.getOOSXMLDirectory(), baseName,
                               sessionParams.getOosXmlChunkSize());
                    enterPhase(PHASE_COMPARE);
                    int64_t records;
                    {
                        // One writer at a time for a pair run's XML files:
                        // FinishedStatsGenerateOOSXML writes the same ones.
                        OOSXMLWriterLock writing(
                            RunID(previous.getRunId(), previous.getGroupNum(), previous.getComparePairNum()));
                        records = xml.generate();
                    }
                    // A negative record count means the generation failed. One error is counted,
                    // the writer's error text is logged, and outOfSync is left unchanged.
                    if (records < 0) {
                        ++errorCount;
                        Logger::log(logger, Logger::Error, 0, "RunningWorkItemImp::%s() (threadId=%lu, %s) %s", op,
                                    threadId, runId.asString().c_str(), xml.getErrorText().c_str());
                    } else if (previous.updateOOSXMLFile() != 0) {
                        ++errorCount;
                    } else {
                        // The record count becomes the out-of-sync count only after both the XML
                        // and the repository update succeeded.
                        outOfSync() = uint64_t(records);
                    }
                    endPhase(PHASE_COMPARE);
                } catch (RWCancellation&) {
                    setStopTime();
                    comparePairInfo.setStatus(0, true, int32_t(PHASE_COMPARE));
                    cancelled = true;
                    logTrace(op, " Caught RWCancellation ");
                    runState.setState(RunState::state_cancelled);
                    runState.clearThread();
                    throw;
                }
            }
        }
    } catch (RWCancellation&) {
        cancelled = true;
        logInfo(op, " Caught RWCancellation ");
        setStopTime();
        endPhase(PHASE_COMPARE);
        runState.setState(RunState::state_cancelled);
        runState.clearThread();
        throw;
    } catch (...) {
        caughtUnexpected(op, false, false);
    }
    // Cancellation outranks errors here. For example, a cancelled run with 2 errors ends as
    // state_cancelled.
    runState.setState(RunState::endState(errorCount, cancelled));
    runState.clearThread();
    finalExit(op);
}
