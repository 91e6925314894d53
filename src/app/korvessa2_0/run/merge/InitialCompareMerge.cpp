/*
 * Walks the source and target row streams side by side for a compare pair's initial compare. Each
 * turn reads the next row of one or both sides and classifies the pair as a match, a missing
 * update, a missing insert or a missing delete. Out-of-sync pairs go to the output, and each turn
 * is counted. The error, out-of-sync and compared-row counters are the caller's, bound by
 * reference, so the limits test running totals. Per-turn counts collect in a delta that is pushed
 * to the pair's statistics every 100 rows and once at the end.
 */
#include "app/korvessa2_0/run/merge/InitialCompareMerge.h"

#include <cassert>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include "app/korvessa2_0/compare/PairReportBlock.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/engine/counts/InitialCompareDelta.h"
#include "app/korvessa2_0/compare/RecordCountReporter.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWRunnableSelf.h"

namespace {

const char* const WHO = "RunningWorkItemImp::initialCompare()";
// Sides of the row dump and the report's row values, by turn state.
const int DUMP_SIDES[] = {3, 3, 2, 1};
// Indexed by turn, like DUMP_SIDES: the word printed after "missing" in a mismatched row's report
// line; the match entry is never printed there.
const char* const MISSING[] = {"", "update", "delete", "insert"};
// The sleep after each match under server trace option 1.
const unsigned long MATCH_SLEEP_MS = 15000;

// The next row of a stream: from its row cursor when it has one (inline, no
// virtual call per row), else through the stream.
inline RowBuffer nextRowOf(RHS& stream, RowBuffersImp* cursor)
{
    return cursor != nullptr ? cursor->next() : stream.nextRow();
}

// Whether a row just read is well formed: the stream's reader vouched for it
// when it checked the block, else its image is checked here.
inline bool wellFormedRow(const RowBuffer& row, const RowBuffersImp* cursor)
{
    // The cursor's own check comes first, so a row its reader already vouched for is not parsed
    // again.
    return (cursor != nullptr && cursor->lastRowWellFormed()) ||
           RowComparator::wellFormed(row.getData(), row.getLength());
}

// Whether two images of equal length hold the same bytes. Row-hash images are
// a few dozen bytes: compared a word at a time here, without a call.
inline bool sameBytes(const char* a, const char* b, size_t length)
{
    // Other lengths use memcmp; below 8, a word read would run past the image.
    if (length > 64 || length < 8)
        return std::memcmp(a, b, length) == 0;
    uint64_t x;
    uint64_t y;
    // Example, length 20: the loop compares bytes 0-7 and 8-15 and stops at at = 16 because 24 is
    // not below 20; the tail then compares bytes 12-19.
    for (size_t at = 0; at + 8 < length; at += 8) {
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y)
            return false;
    }
    // The last eight bytes, overlapping the words before where the length is
    // not a multiple of eight.
    std::memcpy(&x, a + length - 8, 8);
    std::memcpy(&y, b + length - 8, 8);
    return x == y;
}

// The server's cached clock (seconds); the system clock when no server runs.
int64_t serverClock()
{
    const KorvessaServer* server = KorvessaServer::getInstance();
    return server ? server->now() : int64_t(std::time(nullptr));
}

bool traceOn(uint32_t mask)
{
    const ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(mask);
}

// A profile limit: a signed number widened to 64 bits and compared unsigned,
// so a negative one is never reached; 0 is no limit.
uint64_t limitOf(int32_t value)
{
    // Example: -1 becomes 2^64 - 1, which no counter reaches; the caller skips the test for 0.
    return uint64_t(int64_t(value));
}

} // namespace

// The counters are references, so run adds to the caller's totals across calls; the run id text is
// built once for every log line.
InitialCompareMerge::InitialCompareMerge(const WorkItem& workItem, RunState& runState, unsigned long threadId,
                                         int32_t& errors, uint64_t& outOfSync, uint64_t& rowsCompared)
    : workItem_(workItem), runState_(runState), threadId_(threadId), runIdText_(workItem.getRunId().asString()),
      errors_(errors), outOfSync_(outOfSync), rowsCompared_(rowsCompared)
{ }

const char* InitialCompareMerge::turnName(int turn)
{
    switch (turn) {
    case missingUpdate:
        return "missing update";
    case missingDelete:
        return "missing delete";
    case missingInsert:
        return "missing insert";
    default:
        return "rows match";
    }
}

// Called when the run state answers stop at a stream's end; the row count is the caller's running
// total.
void InitialCompareMerge::reportStopped(Report& report)
{
    report.printf("\nInitial compare stopped after %" PRIu64 " rows: the compare pair's run is stopping\n",
                  rowsCompared_);
    Logger::log(logger, Logger::Info, 0, "%s (threadId=%lu, %s) stopped after %" PRIu64 " rows", WHO, threadId_,
                runIdText_.c_str(), rowsCompared_);
}

// Returns the caller's error total after this call, not only the errors found here.
int32_t InitialCompareMerge::run(RHS& source, const TableInfo& sourceTable, RHS& target, const TableInfo& targetTable,
                                 COOSOutput& output)
{
    const SessionParams& params = workItem_.getSessionParams();
    ComparePairInfo& info = workItem_.getComparePairInfo();
    Report& report = info.getReport();
    RunningComparePairStatsHandle& stats = info.getStatsHandle();

    // The raw settings are kept for the report lines; the widened values drive the tests.
    const int32_t maxOosSetting = params.getInitMaxRecsOutOfSync();
    const int32_t rowLimitSetting = params.getInitLimitInputRows();
    const uint64_t maxOos = limitOf(maxOosSetting);
    const uint64_t rowLimit = limitOf(rowLimitSetting);
    const bool details = params.isInitOutputRecordDetails();
    const bool reportInSync = params.isReportInSyncRows();
    const bool sleepAfterMatch = workItem_.getRunOptions().isServerTraceSet(1);
    const bool dumpRows = traceOn(ServerConfig::TRACE_COMPARE_ROWS);
    const bool nullsHigh = workItem_.isNullsHigh();
    const char* const runId = runIdText_.c_str();

    RowComparator comparator(sourceTable, targetTable, false, false);
    // Rows are located only when a turn needs their values: a pair of
    // byte-identical images is a match without it, which is most turns. The
    // reports and the row dump read located values, so they load every row.
    const bool lazy = comparator.identicalImagesMatch() && !details && !reportInSync && !dumpRows;
    // Whether the comparator holds the located values of the current row of each side; a lazy read
    // clears its flag, so a row kept over several turns is located at most once.
    bool sourceLoaded = false;
    bool targetLoaded = false;
    RecordCountReporter progress(params.getInitReportIntervalMinutes(), params.getInitReportIntervalSeconds(),
                                 params.getInitReportIntervalRecords(), report, "initial compare step");
    InitialCompareDelta delta;
    RowBuffer sourceRow;
    RowBuffer targetRow;
    // The streams' bodies, held once: their error flags are read after every
    // row.
    const RHSImp& sourceImp = source.imp();
    const RHSImp& targetImp = target.imp();
    RowBuffersImp* const sourceCursor = source.imp().rowCursor();
    RowBuffersImp* const targetCursor = target.imp().rowCursor();
    bool sourceAtEnd = false;
    bool targetAtEnd = false;
    // The last turn's outcome chooses which sides advance: after a missing delete only the target,
    // after a missing insert only the source, otherwise both.
    int turn = rowsMatch;
    // What has gone to the statistics so far: every turn is counted once, as a
    // match or as one of the three out-of-sync kinds, so these follow the
    // item's counters at each push.
    uint64_t pushedTurns = rowsCompared_;
    uint64_t pushedOutOfSync = outOfSync_;
    // The asserts hold because every turn that increments rowsCompared_ also adds exactly one
    // match or out-of-sync count to the delta before any break.
    const auto push = [&]() {
        const uint64_t outOfSync = delta.updates + delta.inserts + delta.deletes;
        pushedTurns += delta.matches + outOfSync;
        pushedOutOfSync += outOfSync;
        assert(pushedTurns == rowsCompared_);
        assert(pushedOutOfSync == outOfSync_);
        stats.addInitialCompareCounts(delta);
        delta.clear();
    };

    for (;;) {
        // Limits are tested before reading, so a reached limit consumes no further row; with a
        // maximum of 10, the turn that finds the tenth out-of-sync row is the last.
        if (maxOos != 0 && outOfSync_ >= maxOos) {
            report.printf("\nMaximum records out of sync %d reached in initial compare step\n", maxOosSetting);
            break;
        }
        if (rowLimit != 0 && rowsCompared_ >= rowLimit) {
            report.printf("\n*** Terminating initial comparison, row limit reached (%d) ***\n", rowLimitSetting);
            break;
        }
        // After a missing delete the source row is kept: the target's row was the one without a
        // partner.
        if (turn != missingDelete) {
            sourceRow = nextRowOf(source, sourceCursor);
            bool malformed = false;
            // At the end of the stream the run state is set to running; an answer to stop ends the
            // compare at once.
            if (sourceRow.getFlag()) {
                sourceAtEnd = true;
                if (runState_.setState(RunState::state_running) == RunState::answerStop) {
                    reportStopped(report);
                    break;
                }
            } else if (lazy) {
                malformed = !wellFormedRow(sourceRow, sourceCursor);
                sourceLoaded = false;
            } else {
                malformed = !comparator.loadRows(sourceRow.getData(), sourceRow.getLength(), nullptr, 0, COLCMP_SOURCE);
            }
            // The stream's error flag is read after every read, also at the end of the stream,
            // before the row is used.
            if (sourceImp.hasError()) {
                ++errors_;
                Logger::log(logger, Logger::Info, 0, "%s (threadId=%lu, %s)  source agent error (%s)", WHO, threadId_,
                            runId, source.getErrorText().c_str());
                break;
            }
            if (malformed) {
                ++errors_;
                Logger::log(logger, Logger::Error, 0, "%s (threadId=%lu, %s)  malformed source row image (%d bytes)",
                            WHO, threadId_, runId, int(sourceRow.getLength()));
                break;
            }
        }
        // After a missing insert the target row is kept: the source's row was the one without a
        // partner.
        if (turn != missingInsert) {
            targetRow = nextRowOf(target, targetCursor);
            bool malformed = false;
            if (targetRow.getFlag()) {
                targetAtEnd = true;
                if (runState_.setState(RunState::state_running) == RunState::answerStop) {
                    reportStopped(report);
                    break;
                }
            } else if (lazy) {
                malformed = !wellFormedRow(targetRow, targetCursor);
                targetLoaded = false;
            } else {
                malformed = !comparator.loadRows(nullptr, 0, targetRow.getData(), targetRow.getLength(), COLCMP_TARGET);
            }
            if (targetImp.hasError()) {
                ++errors_;
                Logger::log(logger, Logger::Info, 0, "%s (threadId=%lu, %s)  target agent error (%s)", WHO, threadId_,
                            runId, target.getErrorText().c_str());
                break;
            }
            if (malformed) {
                ++errors_;
                Logger::log(logger, Logger::Error, 0, "%s (threadId=%lu, %s)  malformed target row image (%d bytes)",
                            WHO, threadId_, runId, int(targetRow.getLength()));
                break;
            }
        }
        if (sourceAtEnd && targetAtEnd)
            break;

        // Only the first turn of the caller's counter sets the pair's status and stamps start and
        // stop with the same time; a counter that starts above 0 skips this.
        if (rowsCompared_++ == 0) {
            info.setStatus(0, false, 16);
            const RWDateTime now = RWDateTime::now();
            workItem_.setInitialCompareStart(now);
            workItem_.setInitialCompareStop(now);
            report.printf("Comparing first row at %04d-%02d-%02d %02d:%02d:%02d.\n", now.year(), now.month(),
                          now.dayOfMonth(), now.hour(), now.minute(), now.second());
            Logger::log(logger, Logger::Info, 0, "%s (threadId=%lu, %s) Comparing first row.", WHO, threadId_, runId);
        }

        // Once one side has ended, each remaining row of the other side is unpartnered: leftover
        // target rows are missing deletes, leftover source rows missing inserts.
        if (sourceAtEnd) {
            turn = missingDelete;
        } else if (targetAtEnd) {
            turn = missingInsert;
        } else if (lazy && sourceRow.getLength() == targetRow.getLength() &&
                   sameBytes(sourceRow.getData(), targetRow.getData(), size_t(sourceRow.getLength()))) {
            // Byte-identical images of equal length match without locating either row; lazy mode
            // is chosen only when the comparator allows this.
            turn = rowsMatch;
        } else {
            // Lazy rows are located only here, when their bytes differ.
            if (lazy) {
                // Both images were found well formed when they were read.
                if (!sourceLoaded) {
                    sourceLoaded =
                        comparator.loadRows(sourceRow.getData(), sourceRow.getLength(), nullptr, 0, COLCMP_SOURCE);
                    assert(sourceLoaded);
                }
                if (!targetLoaded) {
                    targetLoaded =
                        comparator.loadRows(nullptr, 0, targetRow.getData(), targetRow.getLength(), COLCMP_TARGET);
                    assert(targetLoaded);
                }
            }
            unsigned char isKey = 0;
            const int order = comparator.compareRows(&isKey, nullsHigh);
            // Equal rows match; when compareRows leaves isKey 0 the difference is a missing
            // update; a source row ordering first is a missing insert, a target row ordering first
            // a missing delete.
            turn = order == 0 ? rowsMatch : !isKey ? missingUpdate : order < 0 ? missingInsert : missingDelete;
        }
        // Cancellation is serviced right after the 15 s sleep, so a cancel that arrives during it
        // takes effect there.
        if (turn == rowsMatch && sleepAfterMatch) {
            rwRunnable().sleep(MATCH_SLEEP_MS);
            rwServiceCancellation();
        }

        // The dump shows the located source row for updates and inserts and the target row for
        // updates and deletes.
        if (dumpRows) {
            Logger::log(logger, Logger::Info, 0, "+++++ comparison status: %s", turnName(turn));
            if (turn == missingUpdate || turn == missingInsert) {
                Logger::log(logger, Logger::Info, 0, "+++++ source row: ");
                RowComparator::dumpRow(sourceTable, targetTable, 1, comparator.getLocator());
            }
            if (turn == missingUpdate || turn == missingDelete) {
                Logger::log(logger, Logger::Info, 0, "+++++ target row: ");
                RowComparator::dumpRow(sourceTable, targetTable, 2, comparator.getLocator());
            }
        }

        const uint64_t sourceLength = uint64_t(sourceRow.getLength());
        const uint64_t targetLength = uint64_t(targetRow.getLength());
        if (turn != rowsMatch) {
            ++outOfSync_;
            if (turn == missingUpdate) {
                ++delta.updates;
                // An update counts the longer image: a 40-byte source row and a 52-byte target row
                // add 52.
                delta.updateBytes += sourceLength > targetLength ? sourceLength : targetLength;
            } else if (turn == missingDelete) {
                ++delta.deletes;
                delta.deleteBytes += targetLength;
            } else {
                ++delta.inserts;
                delta.insertBytes += sourceLength;
            }
            // A failed write counts an error and ends the merge; the turn has already been counted
            // and is pushed after the loop.
            if (!output.write(turn, 1, 0, serverClock(), sourceRow, targetRow, 0)) {
                ++errors_;
                Logger::log(logger, Logger::Error, 0, "%s (threadId=%lu, %s)  could not write MOOS record", WHO,
                            threadId_, runId);
                report.printf("Could not write MOOS record\n");
                break;
            }
            if (details) {
                PairReportBlock block(report);
                report.printf("Mismatched row (missing %s):\n", MISSING[turn]);
                report.writeRowValues(sourceTable, targetTable, DUMP_SIDES[turn], comparator, nullptr, nullptr);
            }
        } else {
            ++delta.matches;
            delta.matchBytes += sourceLength;
            if (reportInSync) {
                PairReportBlock block(report);
                report.printf("Row in sync\n");
                report.writeRowValues(sourceTable, targetTable, DUMP_SIDES[turn], comparator, nullptr, nullptr);
            }
        }

        // Example from a counter starting at 0: 250 turns push at 100 and 200 inside the loop, and
        // the last 50 after it.
        if (rowsCompared_ % 100 == 0)
            push();
        // The reporter gets the running totals after every turn, with the intervals given at its
        // construction.
        progress.writeRecordCounts(rowsCompared_, int64_t(outOfSync_));
    }

    if (rowsCompared_ % 100 != 0)
        push();
    // A stream left before its end is stopped; a stream that reached its end is not.
    if (!sourceAtEnd) {
        Logger::log(logger, Logger::Info, 0, "%s (threadId=%lu, %s) stop source agent before EOF", WHO, threadId_,
                    runId);
        source.stop();
    }
    if (!targetAtEnd) {
        Logger::log(logger, Logger::Info, 0, "%s (threadId=%lu, %s) stop target agent before EOF", WHO, threadId_,
                    runId);
        target.stop();
    }
    // The caller's total, including errors counted before this call.
    return errors_;
}
