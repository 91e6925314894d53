// The confirm loop of the confirm-out-of-sync step, its header and error
// writers, the confirm delay and the closing summary.
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cinttypes>
#include <ctime>
#include <thread>
#include <vector>

#include "app/korvessa2_0/compare/HashColumns.h"
#include "app/korvessa2_0/compare/PairReportBlock.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/coos/COOS.h"
#include "app/korvessa2_0/compare/coos/COOSAgentImp.h"
#include "app/korvessa2_0/compare/coos/COOSDecision.h"
#include "app/korvessa2_0/compare/coos/COOSKeyTranslation.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/compare/RecordCountReporter.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWWaitStatus.h"

namespace {

COOSSideReply sideOf(const COOSReply& reply)
{
    return COOSSideReply{reply->isRowPresent(), reply->isInFlight(), reply->isDuplicate(), reply->getRow().getLength()};
}

// The re-read row, or the empty, absent row.
RowBuffer rowOf(const COOSReply& reply)
{
    return reply->isRowPresent() && reply->getRow().getData() ? reply->getRow() : RowBuffer();
}

// One record whose checks are in flight, and which sides were asked.
struct InFlight {
    OOSRec record{static_cast<OOSRecImp*>(nullptr)};
    int32_t op = 0;
    bool sourceAsked = false;
    bool targetAsked = false;
    bool translated = true; // false: the row image could not be translated
    bool agentLost = false; // not sent: an agent's connection was lost before
    int64_t bytes = 0;
};

// Rewrites the column numbers of one of the record's rows in place. The
// record is this step's alone (taken from its input), so its bytes may change.
bool translateRow(const COOSKeyTranslation& translation, const OOSRec& record, bool sourceRow, bool fromSource)
{
    const OOSRowBytes row = record.getRowBytes(sourceRow);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(row.data));
    return translation.translate(bytes, row.length, fromSource);
}

// Letting trickling records gather: at most this long, for this many.
// A group of 128 takes two of a side's check groups; the wait costs little,
// since the step waits only while no record is there to confirm.
constexpr unsigned long kGatherMs = 20;
constexpr size_t kGatherRecords = 128;

// The records whose checks are in flight, oldest first: at most
// COOSAgentImp::kMaxPending, and more than one only while the requests not
// yet answered stay within the byte limit: twice the send room both agents'
// connections were granted (each side gets about half of the bytes), or
// kBytes when that is unknown. Sends that small always fit into the
// connections' buffers, so the server never waits in a send while an agent
// waits for the server to read its answers.
class InFlightWindow {
public:
    static constexpr int kSize = COOSAgentImp::kMaxPending;
    static constexpr int64_t kBytes = 32 * 1024;

    void setSendRoom(int64_t sourceRoom, int64_t targetRoom)
    {
        const int64_t room = std::min(sourceRoom, targetRoom);
        limit_ = room > kBytes / 2 ? 2 * room : kBytes;
    }
    bool empty() const { return count_ == 0; }
    size_t size() const { return size_t(count_); }
    bool full() const { return count_ == kSize || bytes_ >= limit_; }
    // At most half full: a window that filled is drained to here, so that
    // the next half goes out in one write per side.
    bool halfEmpty() const { return count_ <= kSize / 2 && bytes_ <= limit_ / 2; }
    bool fits(const OOSRec& record) const
    {
        return count_ == 0 || (count_ < kSize && bytes_ + bytesOf(record) <= limit_);
    }
    InFlight& oldest() { return entries_[size_t(first_)]; }

    InFlight& push(const OOSRec& record)
    {
        assert(count_ < kSize); // callers finish the oldest first when full
        InFlight& entry = entries_[size_t((first_ + count_) % kSize)];
        ++count_;
        entry.record = record;
        entry.op = record.getOptype();
        entry.sourceAsked = false;
        entry.targetAsked = false;
        entry.translated = true;
        entry.agentLost = false;
        entry.bytes = bytesOf(record);
        bytes_ += entry.bytes;
        return entry;
    }

    // Drops the oldest record (its queue space goes back).
    void pop()
    {
        InFlight& entry = entries_[size_t(first_)];
        entry.record = OOSRec(static_cast<OOSRecImp*>(nullptr));
        bytes_ -= entry.bytes;
        first_ = (first_ + 1) % kSize;
        --count_;
    }

private:
    // Both rows go to both sides, with the request's text and header.
    static int64_t bytesOf(const OOSRec& record)
    {
        return 2 * (int64_t(std::max(record.getRowBytes(true).length, 0)) +
                    std::max(record.getRowBytes(false).length, 0) + 64);
    }

    // On the heap: a thousand entries would take a good part of a stack
    // configured small for the step's thread.
    std::vector<InFlight> entries_ = std::vector<InFlight>(kSize);
    int first_ = 0;
    int count_ = 0;
    int64_t bytes_ = 0;
    int64_t limit_ = kBytes;
};

} // namespace

bool COOSImp::writeHeader(COOSFileOutput& output, const TableInfo& source, const TableInfo& target)
{
    return output.writePad(OOSStatusHeader()) && output.writeTableMetadata(workItem_, source) &&
           output.writeTableMetadata(workItem_, target) && output.writeComparePairInfo(workItem_);
}

void COOSImp::writeError(const std::string& path, int code, const std::string& text)
{
    static const char* const kFormat = "Error writing to OOS file %s\nWrite error code=(%d) msg=(%s)";
    Logger::log(logger, Logger::Error, 0, kFormat, path.c_str(), code, text.c_str());
    workItem_.getReport().printf(kFormat, path.c_str(), code, text.c_str());
}

bool COOSImp::sleepDelay(int64_t milliseconds)
{
    while (milliseconds > 0) {
        rwServiceCancellation();
        if (isStopRequested())
            return false;
        const int64_t slice = std::min<int64_t>(milliseconds, int64_t(RW_THR_WAIT_SLICE_MS));
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        milliseconds -= slice;
    }
    rwServiceCancellation();
    return !isStopRequested();
}

void COOSImp::confirm(COOSInput& input, COOSFileOutput& output, COOSAgent& source, COOSAgent& target)
{
    const SessionParams& params = workItem_.getSessionParams();
    const int64_t delay = int64_t(params.getConfirmDelayMinutes()) * 60 + params.getConfirmDelaySeconds();
    const int32_t maximum = params.getCoosMaxRecsOutOfSync();
    const bool details = params.isCoosOutputRecordDetails();
    const bool outputInSync = params.isOutputInSyncRows();
    const bool reportInSync = params.isReportInFlightRows();
    RunningComparePairStatsHandle& pairStats = workItem_.getStatsHandle();
    PairReport& report = workItem_.getReport();
    RowComparator comparator;
    COOSKeyTranslation translation;
    HashColumns sourceHash;
    HashColumns targetHash;
    COOSStatsDelta delta;
    RecordCountReporter progress(params.getCoosReportIntervalMinutes(), params.getCoosReportIntervalSeconds(),
                                 params.getCoosReportIntervalRecords(), report, "confirm out of sync step");
    bool maximumWritten = false;
    InFlightWindow window;
    bool draining = false;
    // Records of the window (oldest first) whose checks were handed to the
    // senders: a finish hands over every queued check.
    size_t handedOver = 0;
    // Letting records gather (records that trickle in would otherwise go
    // out in small groups, each a frame and a wake-up of each agent):
    // when the oldest record in flight has not been handed over and no
    // further record is waiting, the step first waits up to kGatherMs for
    // kGatherRecords records (the end record wakes it at once), takes what
    // came, and then finishes the records in flight before it reads on
    // unless kGatherRecords are waiting by then; the records that come
    // meanwhile wait in the input as the next group. Not with a confirm
    // delay, which holds records back by itself.
    enum class Gather { Off, Taking, Finishing };
    Gather gather = Gather::Off;
    const bool mayGather = delay == 0;
    // What has gone to the statistics: each record finished is counted once
    // by its operation, and those still out of sync (persistent, duplicate or
    // in flight) are the step's out-of-sync count. A record of another
    // operation (a match) is not counted by operation, so then only the
    // bounds are checked.
    uint64_t pushedRecords = processed_;
    uint64_t pushedOutOfSync = outOfSync_;
    bool otherOperations = false;
    const auto pushCounts = [&]() {
        const uint64_t outOfSync = delta.persistentUpdates + delta.persistentInserts + delta.persistentDeletes +
                                   delta.inFlightUpdates + delta.inFlightInserts + delta.inFlightDeletes;
        pushedRecords += delta.nowInSyncUpdates + delta.nowInSyncInserts + delta.nowInSyncDeletes + outOfSync;
        pushedOutOfSync += outOfSync;
        assert(otherOperations ? pushedRecords <= processed_ : pushedRecords == processed_);
        assert(otherOperations ? pushedOutOfSync <= outOfSync_ : pushedOutOfSync == outOfSync_);
        pairStats.addConfirmCounts(delta);
        delta.clear();
    };

    const auto checkMaximum = [&]() {
        if (maximum != 0 && outOfSync_ >= uint64_t(maximum)) {
            if (!maximumWritten)
                report.printf("\nMaximum records out of sync %d reached in confirm-out-of-sync step\n", maximum);
            maximumWritten = true;
            confirmingEnded_ = true;
        }
    };

    // Sends the record's checks: one per side, the other side's agent gets
    // the row with its own column numbers. Each request is serialised when it
    // is sent, so the row is translated back at once: the record keeps its
    // own numbers in case it has to be written unconfirmed.
    const auto begin = [&](const OOSRec& record) {
        InFlight& entry = window.push(record);
        const int32_t op = entry.op;
        otherOperations = otherOperations || op < 1 || op > 3;
        if (source->isLost() || target->isLost()) {
            entry.agentLost = true;
            return;
        }
        if (op != 2) {
            source->sendCheck(record);
            entry.sourceAsked = true;
        }
        if (op == 3)
            entry.translated = translateRow(translation, record, true, true);
        if (entry.translated) {
            target->sendCheck(record);
            entry.targetAsked = true;
            if (op == 3)
                translateRow(translation, record, true, false);
        }
        if (op == 2 && entry.translated) {
            entry.translated = translateRow(translation, record, false, false);
            if (entry.translated) {
                source->sendCheck(record);
                entry.sourceAsked = true;
                translateRow(translation, record, false, true);
            }
        }
    };

    // The out-of-sync file could not be written: the step ends in error.
    bool outputFailed = false;
    const auto failOutput = [&]() {
        writeError(output.getPath(), output.getErrorCode(), output.getErrorText());
        ++errors_;
        runState_.setState(RunState::state_error);
        confirmingEnded_ = true;
        outputFailed = true;
    };
    // The records written so far reach the file: whenever the step may wait
    // (for a record or the confirm delay) and when it ends.
    const auto flushOutput = [&]() {
        if (!outputFailed && !output.flush())
            failOutput();
    };

    // A record that could not be confirmed (an agent refused or lost the
    // check, or its row image is malformed) is an error row: it is written
    // and counted as the initial compare found it, persistently out of sync,
    // so that the statistics, the report and the file agree; the error count
    // says it was not confirmed. The other records go on being confirmed.
    bool lostReported = false;
    const auto writeUnconfirmed = [&](const InFlight& entry) {
        const OOSRec& record = entry.record;
        const int32_t op = entry.op;
        const RowBuffer sourceRow = op == 2 ? RowBuffer() : RowBuffer(record.getSourceRow());
        const RowBuffer targetRow = op == 3 ? RowBuffer() : RowBuffer(record.getTargetRow());
        const uint64_t sourceBytes = uint64_t(std::max(sourceRow.getLength(), 0));
        const uint64_t targetBytes = uint64_t(std::max(targetRow.getLength(), 0));
        ++errors_;
        ++errorRows_;
        ++outOfSync_;
        if (op == 3) {
            ++delta.persistentInserts;
            delta.persistentInsertBytes += sourceBytes;
        } else if (op == 2) {
            ++delta.persistentDeletes;
            delta.persistentDeleteBytes += targetBytes;
        } else {
            ++delta.persistentUpdates;
            delta.persistentUpdateBytes += std::max(sourceBytes, targetBytes);
        }
        if (entry.agentLost && !lostReported) {
            lostReported = true;
            report.printf("Confirm agent connection lost: the remaining out of sync rows are written unconfirmed\n");
        }
        const bool written = output.write(op, COOSDecision::Persistent, 0, record.getTime(), sourceRow, targetRow, 0);
        if (written && !entry.agentLost)
            report.printf("Row could not be confirmed, written as found (optype: %s)\n", optypeShortName(op));
        return written;
    };

    // After each record written: the statistics every 100 records, the
    // progress line and the maximum.
    const auto finished = [&]() {
        if (processed_ % 100 == 0)
            pushCounts();
        progress.writeRecordCounts(processed_, int64_t(outOfSync_));
        checkMaximum();
    };

    // Takes the answers of the oldest record in flight, in the order its
    // requests went, decides and writes its outcome. Once confirming has
    // ended the answers are dropped and the record is not counted.
    const auto finishOldest = [&]() {
        // Both sides' queued checks go out before either answer is awaited;
        // every path below drops the oldest record.
        source->flush();
        target->flush();
        handedOver = window.size() - 1;
        InFlight& entry = window.oldest();
        if (confirmingEnded_) {
            if (entry.sourceAsked)
                source->discardCheck();
            if (entry.targetAsked)
                target->discardCheck();
            window.pop();
            return;
        }
        ++processed_;
        const OOSRec& record = entry.record;
        const int32_t op = entry.op;
        COOSReply sourceReply(nullptr);
        COOSReply targetReply(nullptr);
        if (op == 2 && entry.targetAsked)
            targetReply = target->receiveCheck();
        if (entry.sourceAsked)
            sourceReply = source->receiveCheck();
        if (op != 2 && entry.targetAsked)
            targetReply = target->receiveCheck();
        const bool translated = entry.translated;
        if (!translated)
            Logger::log(logger, Logger::Error, 0,
                        "Malformed row image in an out-of-sync record of the %s side for COOS.",
                        op == 3 ? "source" : "target");
        if (!translated || entry.agentLost || sourceReply->isFailed() || targetReply->isFailed()) {
            rwServiceCancellation(); // a cancel ended the wait on an agent
            const bool written = writeUnconfirmed(entry);
            window.pop();
            if (!written) {
                failOutput();
                return;
            }
            finished();
            return;
        }

        const COOSSideReply s = sideOf(sourceReply);
        const COOSSideReply t = sideOf(targetReply);
        const RowBuffer sourceRow = rowOf(sourceReply);
        const RowBuffer targetRow = rowOf(targetReply);
        bool loaded = false;
        bool equal = false;
        if (s.present && t.present && !s.duplicate && !t.duplicate) {
            loaded = comparator.loadRows(sourceRow.getData(), sourceRow.getLength(), targetRow.getData(),
                                         targetRow.getLength(), COLCMP_BOTH);
            equal = loaded && comparator.compareRows(nullptr, false) == 0;
        }
        const COOSDecision decision = decideConfirmedRecord(op, s, t, equal, delta);

        const bool showRows = details || decision.status == COOSDecision::Duplicate;
        if (showRows) {
            if (!loaded)
                comparator.loadRows(sourceRow.getData(), sourceRow.getLength(), targetRow.getData(),
                                    targetRow.getLength(), decision.sides);
            if (decision.sides & COOSDecision::SourceSide)
                sourceHash.parseRow(sourceRow.getData(), sourceRow.getLength());
            if (decision.sides & COOSDecision::TargetSide)
                targetHash.parseRow(targetRow.getData(), targetRow.getLength());
        }
        const TableInfo& sourceTable = source->getTable();
        const TableInfo& targetTable = target->getTable();
        bool written = true;
        switch (decision.status) {
        case COOSDecision::InFlight:
            ++outOfSync_;
            written = output.write(decision.optype, decision.status, 0, record.getTime(), sourceRow, targetRow, 0);
            if (written && details) {
                PairReportBlock block(report);
                report.printf("Row in flight (optype: %s)\n", optypeShortName(decision.optype));
                report.writeRowValues(sourceTable, targetTable, decision.sides, comparator, &sourceHash, &targetHash);
            }
            break;
        case COOSDecision::Persistent:
        case COOSDecision::Duplicate:
            ++outOfSync_;
            written = output.write(decision.optype, decision.status, 0, record.getTime(), sourceRow, targetRow, 0);
            if (written && showRows) {
                PairReportBlock block(report);
                report.printf(decision.status == COOSDecision::Duplicate ? "Duplicate out of sync row (optype: %s)\n"
                                                                         : "Persistent out of sync row (optype: %s)\n",
                              optypeShortName(decision.optype));
                report.writeRowValues(sourceTable, targetTable, decision.sides, comparator, &sourceHash, &targetHash);
            }
            break;
        default:
            if (outputInSync)
                written = output.write(decision.optype, COOSDecision::NowInSync, 0, record.getTime(), sourceRow,
                                       targetRow, 0);
            if (written && reportInSync) {
                PairReportBlock block(report);
                report.printf("Row now in sync (optype: %s)\n", optypeShortName(decision.optype));
                if (details)
                    report.writeRowValues(sourceTable, targetTable, decision.sides, comparator, &sourceHash,
                                          &targetHash);
            }
            break;
        }
        window.pop();
        if (!written) {
            failOutput();
            return;
        }
        finished();
    };
    const auto finishAll = [&]() {
        while (!window.empty())
            finishOldest();
    };

    for (;;) {
        checkMaximum();
        rwServiceCancellation();
        if (isStopRequested())
            break;
        // Records in flight are finished first when no more may go out (then
        // down to half the window) or the next record is not there yet
        // (after letting records gather, see above).
        draining = draining || window.full();
        if (window.empty() || draining)
            gather = Gather::Off;
        // Whether the step reads on: a record is waiting (a group's worth
        // while it finishes a gathered group); not asked while draining.
        const bool ready =
            !draining && (gather == Gather::Finishing ? input.waitReady(kGatherRecords, 0) : input.isReady());
        if (!ready && !window.empty() && !draining && mayGather && gather == Gather::Off && handedOver == 0 &&
            window.size() < kGatherRecords) {
            input.waitReady(kGatherRecords, kGatherMs);
            gather = Gather::Taking;
            continue;
        }
        if (gather == Gather::Taking && !ready)
            gather = Gather::Finishing;
        else if (gather == Gather::Finishing && ready)
            gather = Gather::Off;
        if (!window.empty() && (draining || !ready)) {
            finishOldest();
            draining = draining && !window.halfEmpty();
            continue;
        }
        draining = false;
        if (!ready)
            flushOutput();
        OOSRec record = input.read();
        // A cancellation that came while the read waited (the end record
        // then wakes it) ends the step as cancelled.
        rwServiceCancellation();
        if (record.getFlag())
            break;
        if (confirmingEnded_)
            continue;
        while (!window.fits(record))
            finishOldest();
        if (confirmingEnded_)
            continue;
        // Records taken so far: those finished and those in flight.
        if (processed_ + window.size() == 0) {
            const RWDateTime now = RWDateTime::now();
            workItem_.setCOOSStart(now);
            workItem_.setCOOSStop(now);
        }
        // A record is confirmed once it is as old as the delay; a record
        // from the future waits the whole delay. The records in flight are
        // finished before the wait.
        const int64_t now = int64_t(std::time(nullptr));
        const int64_t made = std::min(record.getTime(), now);
        if (now - made < delay) {
            finishAll();
            flushOutput();
            if (confirmingEnded_)
                continue;
            if (!sleepDelay((delay - (now - made)) * 1000))
                break;
        }
        if (runState_.setState(RunState::state_running) == RunState::answerStop)
            break;

        if (processed_ + window.size() == 0) {
            if (!openAgents(source, target)) {
                rwServiceCancellation(); // a cancel ended the wait on an agent
                ++errors_;
                runState_.setState(RunState::state_error);
                confirmingEnded_ = true;
                continue;
            }
            window.setSendRoom(source->getSendRoom(), target->getSendRoom());
            comparator = RowComparator(source->getTable(), target->getTable(), false, false);
            if (comparator.getLocator())
                translation = COOSKeyTranslation(*comparator.getLocator());
            // The header goes out at once: a file that cannot be written at
            // all fails the step before any record is confirmed.
            if (!writeHeader(output, source->getTable(), target->getTable()) || !output.flush()) {
                failOutput();
                continue;
            }
            if (details) {
                sourceHash.build(source->getTable(), true, workItem_.getComparePair());
                targetHash.build(target->getTable(), false, workItem_.getComparePair());
            }
        }
        begin(record);
    }
    finishAll();
    flushOutput();
    if (processed_ % 100 != 0)
        pushCounts();
}

void COOSImp::report()
{
    PairReport& report = workItem_.getReport();
    report.writeConfirmOOSSummary(workItem_.getCOOSStart(), workItem_.getCOOSStop(), getCounts(), getErrorRows(),
                                  *workItem_.getStatsHandle().stats());
    const SessionParams& params = workItem_.getSessionParams();
    if (!params.isCoosSummaryInfoEvent())
        return;
    const QVComparePair& pair = workItem_.getComparePair();
    const int32_t threshold = params.getCoosErrAlarmThreshold();
    if (outOfSync_ > uint64_t(threshold > 0 ? threshold : 0))
        report.printf("tables out-of-sync: source %s, target %s, rows %" PRIu64 "\n",
                      pair.getSrcQualifiedTableName().c_str(), pair.getTargQualifiedTableName().c_str(), outOfSync_);
    else if (outOfSync_ == 0)
        report.printf("tables in sync: source %s, target %s\n", pair.getSrcQualifiedTableName().c_str(),
                      pair.getTargQualifiedTableName().c_str());
}
