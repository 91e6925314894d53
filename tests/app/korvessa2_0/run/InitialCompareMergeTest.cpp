// The initial compare's merge over two in-memory streams: classification,
// limits, stream errors, failed writes, statistics pushes, the run state's stop
// answer and the report and log lines, as a table of small row sets; each set
// also through row cursors over queued blocks, as a reader's queue feeds it,
// with the blocks' well-formed marks or without them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CompareFixtures.h"
#include "InterruptedReport.h"
#include "LogCapture.h"
#include "RowImage.h"
#include "TempDir.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/oos/COOSOutput.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/merge/InitialCompareMerge.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

// A row: its key (null when absent) and its compared value.
struct Row {
    const char* key; // nullptr: NULL key
    const char* value;
};

std::string imageOf(const Row& row)
{
    const std::vector<unsigned char> image =
        rowImage({row.key ? value(0, row.key) : nullValue(0), value(1, row.value)});
    return std::string(image.begin(), image.end());
}

// A stream over prepared row images; after `failAfter` rows it sets its error
// and ends. Counts stop calls.
class MemoryStreamImp : public RHSImp {
public:
    MemoryStreamImp(int side, const WorkItem& item, const std::vector<Row>& rows, int failAfter)
        : RHSImp("RHS_Memory", "reader", side, item), failAfter_(failAfter)
    {
        for (const Row& row : rows)
            images_.push_back(imageOf(row));
    }

    RowBuffer nextRow() override
    {
        if (rows_)
            return rows_->next();
        if (next_ == failAfter_ && !hasError())
            setError("agent went away");
        if (hasError() || next_ >= images_.size())
            return RowBuffer(nullptr, 0, 1);
        const std::string& image = images_[next_++];
        return RowBuffer(image.data(), int32_t(image.size()), 0);
    }
    // Cuts the last byte off image i: its last value runs past the image.
    void truncate(size_t i) { images_[i].pop_back(); }
    // From here on the rows come from a row cursor over queued blocks of
    // rowsPerBlock rows, as a reader's queue holds them. With vouch, each
    // block is marked well formed up to its first malformed image, as the
    // reader's key order check marks it; without, nothing is marked.
    void serveFromBlocks(size_t rowsPerBlock, bool vouch)
    {
        queue_.reset(new QBuffer("memory::rowhash_queue", int(images_.size() / rowsPerBlock) + 2));
        for (size_t first = 0; first < images_.size(); first += rowsPerBlock) {
            std::string bytes;
            int32_t wellFormed = -1;
            for (size_t i = first; i < images_.size() && i < first + rowsPerBlock; ++i) {
                const std::string& image = images_[i];
                if (wellFormed < 0 && !RowComparator::wellFormed(image.data(), int(image.size())))
                    wellFormed = int32_t(bytes.size());
                const uint32_t n = uint32_t(image.size());
                bytes += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
                bytes += image;
            }
            HeapQBufferBase block(bytes.data(), int32_t(bytes.size()), false);
            if (vouch)
                block.setWellFormedBytes(wellFormed < 0 ? int32_t(bytes.size()) : wellFormed);
            queue_->write(block);
        }
        queue_->write(HeapQBufferBase(0, true));
        rows_.reset(new RowBuffers(*queue_));
    }
    RowBuffersImp* rowCursor() override { return rows_ ? &rows_->cursor() : nullptr; }
    int connect() override { return 0; }
    int start() override { return 0; }
    int stop() override
    {
        ++stops;
        return 0;
    }
    int cancel() override { return 0; }
    RHSAgent& getAgent() override { throw std::logic_error("no agent"); }
    TableInfo& getTableInfo() override { throw std::logic_error("no table"); }

    int stops = 0;

private:
    std::vector<std::string> images_;
    std::unique_ptr<QBuffer> queue_;
    std::unique_ptr<RowBuffers> rows_;
    size_t next_ = 0;
    size_t failAfter_;
};

// Records every written record's optype; refuses the write numbered failAt
// (1-based) when set.
class RecordingOutputImp : public COOSOutputImp {
public:
    bool write(int32_t optype, int32_t, int32_t, int64_t, const RowBuffer&, const RowBuffer&, uint8_t) override
    {
        if (int(optypes.size()) + 1 == failAt)
            return false;
        optypes.push_back(optype);
        return true;
    }
    std::vector<int> optypes;
    int failAt = 0;
};

class RecordingOutput : public COOSOutput {
public:
    RecordingOutput() : COOSOutput(new RecordingOutputImp()) { }
    bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
               const RowBuffer& target, uint8_t flag) override
    {
        return imp().write(optype, status, reserved, time, source, target, flag);
    }
    RecordingOutputImp& recorder() const { return static_cast<RecordingOutputImp&>(imp()); }
};

std::vector<Row> numbered(int from, int to, const char* value = "v")
{
    static std::deque<std::string> keys; // keeps the key texts in place for the test's life
    std::vector<Row> rows;
    for (int i = from; i <= to; ++i) {
        keys.push_back(std::to_string(i));
        rows.push_back({keys.back().c_str(), value});
    }
    return rows;
}

struct Case {
    const char* what;
    std::vector<Row> source, target;
    std::vector<std::pair<QVProfile::QVProfileAttribute, const char*>> settings;
    std::vector<int> optypes; // records written, in order
    uint64_t rowsCompared;
    int32_t errors;
    std::vector<std::string> reportHas; // report lines expected
    std::vector<std::string> reportLacks;
    int sourceStops, targetStops;
    int sourceFailAfter = -1, targetFailAfter = -1, failWriteAt = 0;
    std::vector<std::string> logHas = {};
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"update, insert, delete, match",
         {{"1", "a"}, {"2", "b"}, {"4", "d"}},
         {{"1", "x"}, {"3", "c"}, {"4", "d"}},
         {},
         {1, 3, 2},
         4,
         0,
         {"Comparing first row at "},
         {},
         0,
         0},
        {"both empty", {}, {}, {}, {}, 0, 0, {}, {"Comparing first row"}, 0, 0},
        {"source empty", {}, {{"1", "a"}, {"2", "b"}, {"3", "c"}}, {}, {2, 2, 2}, 3, 0, {}, {}, 0, 0},
        {"target empty", {{"1", "a"}, {"2", "b"}}, {}, {}, {3, 3}, 2, 0, {}, {}, 0, 0},
        {"identical", numbered(1, 250), numbered(1, 250), {}, {}, 250, 0, {}, {"Mismatched"}, 0, 0},
        {"numeric key order", {{"9", "a"}, {"10", "a"}}, {{"10", "a"}}, {}, {3}, 2, 0, {}, {}, 0, 0},
        {"null key only in the source sorts first (nulls low)",
         {{nullptr, "n"}, {"1", "a"}, {"2", "b"}},
         {{"1", "a"}, {"2", "b"}},
         {},
         {3},
         3,
         0,
         {},
         {},
         0,
         0},
        {"maximum out of sync 2",
         numbered(1, 5, "a"),
         numbered(1, 5, "b"),
         {{QVProfile::InitCompRptMaxRecsOOS, "2"}},
         {1, 1},
         2,
         0,
         {"\nMaximum records out of sync 2 reached in initial compare step\n"},
         {},
         1,
         1,
         -1,
         -1,
         0,
         {"stop source agent before EOF", "stop target agent before EOF"}},
        {"negative maximum is never reached",
         numbered(1, 5, "a"),
         numbered(1, 5, "b"),
         {{QVProfile::InitCompRptMaxRecsOOS, "-1"}, {QVProfile::InitCompRptLimitInputRows, "-3"}},
         {1, 1, 1, 1, 1},
         5,
         0,
         {},
         {"Maximum records", "Terminating"},
         0,
         0},
        {"row limit 10",
         numbered(1, 30),
         numbered(1, 30),
         {{QVProfile::InitCompRptLimitInputRows, "10"}},
         {},
         10,
         0,
         {"\n*** Terminating initial comparison, row limit reached (10) ***\n"},
         {},
         1,
         1},
        {"target stream error",
         numbered(1, 20),
         numbered(1, 20),
         {},
         {},
         5,
         1,
         {},
         {},
         1,
         0,
         -1,
         5,
         0,
         {"target agent error (agent went away)", "stop source agent before EOF"}},
        {"record write fails",
         {{"1", "a"}, {"2", "a"}},
         {{"1", "b"}, {"2", "b"}},
         {},
         {1},
         2,
         1,
         {"Could not write MOOS record\n"},
         {},
         1,
         1,
         -1,
         -1,
         2,
         {"could not write MOOS record"}},
        {"equal by value, not by bytes",
         {{"1", "a"}, {"02", "b"}, {"3", "c"}},
         {{"1", "a"}, {"2", "b"}, {"03", "c"}},
         {},
         {},
         3,
         0,
         {},
         {},
         0,
         0},
        {"a kept row, then matches",
         {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"5", "e"}},
         {{"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}},
         {},
         {3, 2},
         5,
         0,
         {},
         {},
         0,
         0},
        {"record details",
         {{"1", "a"}, {"2", "b"}, {"3", "c"}},
         {{"1", "x"}, {"3", "c"}, {"4", "d"}},
         {{QVProfile::InitCompRptDtlsOutRecordDtls, "true"}, {QVProfile::ReportInSyncRows, "true"}},
         {1, 3, 2},
         4,
         0,
         {"Mismatched row (missing update):\n", "Mismatched row (missing insert):\n",
          "Mismatched row (missing delete):\n", "Row in sync\n"},
         {},
         0,
         0},
    };
    return all;
}

class InitialCompareMergeTest : public ::testing::Test {
protected:
    struct Run {
        WorkItem item;
        RunState runState;
        int32_t errors = 0;
        uint64_t outOfSync = 0;
        uint64_t rowsCompared = 0;
        MemoryStreamImp* sourceImp = nullptr;
        MemoryStreamImp* targetImp = nullptr;
        std::unique_ptr<RHS> source, target;
        RecordingOutput output;
        TableInfo sourceTable{"T"}, targetTable{"T"};
    };

    std::unique_ptr<Run> makeRun(const Case& c)
    {
        const QVComparePair pair =
            pairOf({{columnPair("K", QVFormat::Number)}, {}, {columnPair("V", QVFormat::String)}});
        std::unique_ptr<Run> run(new Run());
        run->item = WorkItem(pair);
        run->item.setRunId(RunID(5, 1, 1));
        QVProfile profile;
        for (const auto& s : c.settings)
            profile.setValue(s.first, QVProfileValue(s.second, false));
        run->item.getSessionParams().setFromProfile(profile);
        Report& report = run->item.getComparePairInfo().getReport();
        report.setFileName(dir_.file("p1.rpt"));
        EXPECT_TRUE(report.open());
        RunningComparePairStatsHandle& stats = run->item.getComparePairInfo().getStatsHandle();
        stats.startPhase(2);
        stats.startPhase(16);
        run->runState = run->item.getRunStateMgr().newRunState("doCompare(runid=(5, 1, 1))");
        run->runState.setState(RunState::state_running);
        run->sourceImp = new MemoryStreamImp(0, run->item, c.source, c.sourceFailAfter);
        run->targetImp = new MemoryStreamImp(1, run->item, c.target, c.targetFailAfter);
        run->source.reset(new RHS(run->sourceImp));
        run->target.reset(new RHS(run->targetImp));
        for (RHS* stream : {run->source.get(), run->target.get()}) {
            EXPECT_EQ(0, stream->connect());
            EXPECT_EQ(0, stream->start());
        }
        run->output.recorder().failAt = c.failWriteAt;
        run->sourceTable = tableOf({"K", "V"});
        run->targetTable = tableOf({"K", "V"});
        run->sourceTable.load(true, pair);
        run->targetTable.load(false, pair);
        return run;
    }

    int32_t merge(Run& run)
    {
        InitialCompareMerge merge(run.item, run.runState, 77, run.errors, run.outOfSync, run.rowsCompared);
        return merge.run(*run.source, run.sourceTable, *run.target, run.targetTable, run.output);
    }

    std::string reportText() const { return dir_.read("p1.rpt"); }

    TempDir dir_{"korv-merge"};
};

TEST_F(InitialCompareMergeTest, CaseTable)
{
    // How the streams hand out their rows: one by one, or from blocks of
    // three rows with and without well-formed marks.
    enum Feed { plain, markedBlocks, unmarkedBlocks };
    for (const Feed feed : {plain, markedBlocks, unmarkedBlocks})
        for (const Case& c : cases()) {
            // A failing stream is the one-by-one stream's script.
            if (feed != plain && (c.sourceFailAfter >= 0 || c.targetFailAfter >= 0))
                continue;
            SCOPED_TRACE(std::string(c.what) + (feed == plain          ? ""
                                                : feed == markedBlocks ? ", marked blocks"
                                                                       : ", blocks"));
            LogCapture log;
            std::unique_ptr<Run> run = makeRun(c);
            if (feed != plain) {
                run->sourceImp->serveFromBlocks(3, feed == markedBlocks);
                run->targetImp->serveFromBlocks(3, feed == markedBlocks);
            }
            EXPECT_EQ(c.errors, merge(*run));
            EXPECT_EQ(c.optypes, run->output.recorder().optypes);
            EXPECT_EQ(c.rowsCompared, run->rowsCompared);
            EXPECT_EQ(c.optypes.size() + (c.failWriteAt ? 1 : 0), run->outOfSync);
            EXPECT_EQ(c.errors, run->errors);
            EXPECT_EQ(c.sourceStops, run->sourceImp->stops);
            EXPECT_EQ(c.targetStops, run->targetImp->stops);
            run->item.getComparePairInfo().getReport().close();
            const std::string text = reportText();
            for (const std::string& line : c.reportHas)
                EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
            for (const std::string& line : c.reportLacks)
                EXPECT_EQ(std::string::npos, text.find(line)) << line;
            for (const std::string& line : c.logHas)
                EXPECT_TRUE(
                    log.contains("RunningWorkItemImp::initialCompare() (threadId=77, runid=(5, 1, 1)) " + line) ||
                    log.contains("RunningWorkItemImp::initialCompare() (threadId=77, runid=(5, 1, 1))  " + line))
                    << line << "\n"
                    << log.text();
            const bool compared = c.rowsCompared > 0;
            EXPECT_EQ(compared, log.contains("(threadId=77, runid=(5, 1, 1)) Comparing first row."));
        }
}

// Every matched pair, update, insert and delete reaches the statistics, in
// pushes of 100 turns and one after the merge; the first row ends the sorting
// phase only. Bytes are counted from the side that holds the row: an insert's
// and a match's from the source, a delete's from the target, an update's from
// the longer of the two.
TEST_F(InitialCompareMergeTest, StatisticsGetEveryTurnAndTheSortingPhaseEndsAtTheFirstRow)
{
    for (int rows : {100, 101, 250}) {
        SCOPED_TRACE(rows);
        Case c{"stats", numbered(1, rows, "a"), numbered(2, rows + 1, "a"), {}, {}, 0, 0, {}, {}, 0, 0};
        c.target[0].value = "changed"; // key 2 differs
        c.target.back().value = "a longer value"; // the delete's row is the longest
        std::unique_ptr<Run> run = makeRun(c);
        merge(*run);
        RunningComparePairStatsHandle& stats = run->item.getComparePairInfo().getStatsHandle();
        StatsHandleLock lock(stats);
        const ComparePairStatsCounters& counters = *stats.stats();
        EXPECT_EQ(uint64_t(rows + 1), counters.comparisonsExecuted.load());
        EXPECT_EQ(1u, counters.insertsOOSBeforeCOOS.load()); // key 1
        EXPECT_EQ(1u, counters.updatesOOSBeforeCOOS.load()); // key 2
        EXPECT_EQ(1u, counters.deletesOOSBeforeCOOS.load()); // key rows + 1
        EXPECT_EQ(uint64_t(rows - 2), counters.inSyncBeforeCOOS.load());
        EXPECT_EQ(3u, counters.rowsOOS.load());
        uint64_t matchBytes = 0;
        for (size_t i = 2; i < c.source.size(); ++i)
            matchBytes += imageOf(c.source[i]).size();
        EXPECT_EQ(matchBytes, counters.inSyncBeforeCOOSBytes.load());
        EXPECT_EQ(imageOf(c.source[0]).size(), counters.insertsOOSBeforeCOOSBytes.load());
        EXPECT_EQ(imageOf(c.target[0]).size(), counters.updatesOOSBeforeCOOSBytes.load()); // "changed" is longer
        EXPECT_EQ(imageOf(c.target.back()).size(), counters.deletesOOSBeforeCOOSBytes.load());
        EXPECT_EQ(uint32_t(ComparePairStatsCounters::phaseInitialCompare), counters.phaseBits.load());
    }
}

// Another participant failing makes the run state answer stop at the end of a
// stream, whichever ends first: the merge stops there and stops the other
// stream.
TEST_F(InitialCompareMergeTest, StopAnswerAtTheEndOfAStreamEndsTheMergeAndSaysSo)
{
    for (const bool sourceEndsFirst : {true, false}) {
        SCOPED_TRACE(sourceEndsFirst ? "source ends first" : "target ends first");
        LogCapture log;
        Case c{"stop", numbered(1, 3), numbered(1, 50), {}, {}, 0, 0, {}, {}, 0, 0};
        if (!sourceEndsFirst)
            std::swap(c.source, c.target);
        std::unique_ptr<Run> run = makeRun(c);
        RunState other = run->item.getRunStateMgr().newRunState("COOS(runid=(5, 1, 1))");
        other.setState(RunState::state_error);
        merge(*run);
        EXPECT_EQ(3u, run->rowsCompared);
        EXPECT_TRUE(run->output.recorder().optypes.empty());
        EXPECT_EQ(sourceEndsFirst ? 0 : 1, run->sourceImp->stops);
        EXPECT_EQ(sourceEndsFirst ? 1 : 0, run->targetImp->stops);
        // The report says the table was left early.
        run->item.getComparePairInfo().getReport().close();
        EXPECT_NE(std::string::npos,
                  reportText().find("\nInitial compare stopped after 3 rows: the compare pair's run is stopping\n"))
            << reportText();
    }
}

// A malformed row is reported even where both sides hold the same bytes, so
// that a matching pair of images is never taken unread.
TEST_F(InitialCompareMergeTest, MalformedRowIsReportedWhenBothSidesHoldTheSameBytes)
{
    // Rows one by one; from blocks of two or three rows (the malformed third
    // row first in its block or after a well-formed one), marked well formed
    // up to it or not marked at all.
    struct Feed {
        const char* what;
        size_t rowsPerBlock; // 0: one by one
        bool vouch;
    };
    const Feed feeds[] = {
        {"one by one", 0, false},
        {"marked blocks of 2", 2, true},
        {"marked blocks of 3", 3, true},
        {"unmarked blocks of 3", 3, false},
    };
    for (const Feed& feed : feeds)
        for (const bool details : {false, true}) {
            SCOPED_TRACE(std::string(feed.what) + (details ? ", with record details" : ", without"));
            LogCapture log;
            Case c{"malformed", numbered(1, 4), numbered(1, 4), {}, {}, 0, 0, {}, {}, 0, 0};
            if (details)
                c.settings = {{QVProfile::InitCompRptDtlsOutRecordDtls, "true"}};
            std::unique_ptr<Run> run = makeRun(c);
            run->sourceImp->truncate(2);
            run->targetImp->truncate(2);
            if (feed.rowsPerBlock != 0) {
                run->sourceImp->serveFromBlocks(feed.rowsPerBlock, feed.vouch);
                run->targetImp->serveFromBlocks(feed.rowsPerBlock, feed.vouch);
            }
            EXPECT_EQ(1, merge(*run));
            EXPECT_EQ(2u, run->rowsCompared);
            EXPECT_TRUE(run->output.recorder().optypes.empty());
            EXPECT_TRUE(log.contains("malformed source row image")) << log.text();
            EXPECT_EQ(1, run->sourceImp->stops);
            EXPECT_EQ(1, run->targetImp->stops);
        }
}

// Only the target's image is malformed: the source's is well formed and a
// different row, so the turn is caught on the target's side.
TEST_F(InitialCompareMergeTest, MalformedTargetRowInABlockIsReported)
{
    for (const bool vouch : {true, false}) {
        SCOPED_TRACE(vouch ? "marked" : "unmarked");
        LogCapture log;
        Case c{"malformed target", numbered(1, 6), numbered(1, 6), {}, {}, 0, 0, {}, {}, 0, 0};
        std::unique_ptr<Run> run = makeRun(c);
        run->targetImp->truncate(4);
        run->sourceImp->serveFromBlocks(4, vouch);
        run->targetImp->serveFromBlocks(4, vouch);
        EXPECT_EQ(1, merge(*run));
        EXPECT_EQ(4u, run->rowsCompared);
        EXPECT_TRUE(log.contains("malformed target row image (")) << log.text();
        EXPECT_FALSE(log.contains("malformed source row image")) << log.text();
    }
}

// Trace bit 0x800 dumps each turn's status and the rows of its sides.
TEST_F(InitialCompareMergeTest, RowDumpTrace)
{
    LogCapture log;
    ServerConfig* config = ServerConfig::instance("", "");
    ASSERT_TRUE(config->setValue("server.trace_flags 2048"));
    Case c{"dump", {{"1", "a"}, {"2", "b"}}, {{"1", "a"}}, {}, {}, 0, 0, {}, {}, 0, 0};
    std::unique_ptr<Run> run = makeRun(c);
    merge(*run);
    delete ServerConfig::getInstance();
    EXPECT_EQ(1u, log.count("+++++ comparison status: rows match"));
    EXPECT_EQ(1u, log.count("+++++ comparison status: missing insert"));
    EXPECT_EQ(1u, log.count("+++++ source row: "));
    EXPECT_EQ(0u, log.count("+++++ target row: "));
}

// A row's line and its values reach the report in one block while another
// thread prints to the same report: nothing comes between them.
TEST_F(InitialCompareMergeTest, ARowsLineAndItsValuesReachTheReportWhole)
{
    const struct {
        const char* what;
        Row target;
        QVProfile::QVProfileAttribute setting;
        const char* line;
    } cases[] = {
        {"a mismatched row", {"1", "b"}, QVProfile::InitCompRptDtlsOutRecordDtls, "Mismatched row (missing update):"},
        {"a row in sync", {"1", "a"}, QVProfile::ReportInSyncRows, "Row in sync"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Case merged{c.what, {{"1", "a"}}, {c.target}, {{c.setting, "true"}}, {}, 0, 0, {}, {}, 0, 0};
        std::unique_ptr<Run> run = makeRun(merged);
        Report& report = run->item.getComparePairInfo().getReport();
        report = InterruptedReport(dir_.file("p1.rpt"), InterruptedReport::AfterEveryPrint);
        ASSERT_TRUE(report.open());
        EXPECT_EQ(0, merge(*run));
        report.close();
        const std::string values = "\n  source row values:\n";
        EXPECT_EQ(values, textAfterLine(reportText(), c.line).substr(0, values.size())) << reportText();
    }
}

} // namespace
