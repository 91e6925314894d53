// Blocks of report lines stay whole while another thread prints to the same
// report: each writer of several lines, and lines printed together in a
// PairReportBlock, reach the file in one piece.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../compare/CompareFixtures.h"
#include "../compare/RowImage.h"
#include "InterruptedReport.h"
#include "RunPlanFixture.h"
#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/agent/reply/MetaStats.h"
#include "app/korvessa2_0/compare/PairReportBlock.h"
#include "app/korvessa2_0/compare/PairReportHold.h"
#include "app/korvessa2_0/compare/RowComparator.h"

namespace {

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size check comes first so that text.size() - end.size() cannot wrap when text is shorter
    // than end.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Fixture holding one work item plus source and target tables with key column K and value column
// V. It also holds a comparator already loaded with one row whose V differs between the sides.
class ReportBlocks : public ::testing::Test, public RunPlanFixture {
protected:
    ReportBlocks() : item_(item(pair("p1", 11), 1))
    {
        const QVComparePair columns = pairOf({{columnPair("K")}, {}, {columnPair("V")}});
        source_.load(true, columns);
        target_.load(false, columns);
        // The comparator is built only after both tables are loaded with the pair's columns.
        // EXPECT is used because a constructor cannot use fatal assertions.
        comparator_ = std::make_unique<RowComparator>(source_, target_, false, false);
        EXPECT_TRUE(comparator_->loadRows(sourceRow_.data(), int(sourceRow_.size()), targetRow_.data(),
                                          int(targetRow_.size()), COLCMP_BOTH));
    }

    // Passing 3 prints both sides' values; the confirm-writer tests show that 1 prints the source
    // side only.
    void writeRowValues(Report& report) { report.writeRowValues(source_, target_, 3, *comparator_, nullptr, nullptr); }

    WorkItem item_;
    TableInfo source_ = tableOf({"K", "V"});
    TableInfo target_ = tableOf({"K", "V"});
    // The comparator locates the values in these images.
    const std::vector<unsigned char> sourceRow_ = rowImage({value(0, "1"), value(1, "old")});
    const std::vector<unsigned char> targetRow_ = rowImage({value(0, "1"), value(1, "new")});
    std::unique_ptr<RowComparator> comparator_;
};

// Each case writes into an InterruptedReport that, after its first print, makes another thread
// print kOtherLine. If the writer's lines form one block, that line can only land before or after
// all of them.
TEST_F(ReportBlocks, EachBlockReachesTheFileWhole)
{
    const RWDateTime start(2026, 1, 2, 3, 4, 5, 0);
    const RWDateTime stop(2026, 1, 2, 3, 4, 9, 0);
    item_.setInitialCompareStart(start);
    item_.setInitialCompareStop(stop);
    MetaStats stats;
    stats.setSource(false);
    stats.setRows(10);
    AgentInfo info;
    info.addItem("Version", "2.0");
    info.addItem("SortNull", "high");
    ComparePairInfo& pairInfo = item_.getComparePairInfo();

    struct Case {
        const char* what;
        std::function<void(Report&)> write;
    };
    const std::vector<Case> cases = {
        {"initial compare summary", [&](Report& r) { r.writeInitialCompareSummary(pairInfo, item_); }},
        {"confirm step summary",
         [&](Report& r) { r.writeConfirmOOSSummary(start, stop, 5, 1, *pairInfo.getStatsHandle().stats()); }},
        {"row-hash statistics", [&](Report& r) { r.writeRowHashStatistics(stats); }},
        {"agent information", [&](Report& r) { r.writeAgentInfo("Initial Compare Source", info); }},
        {"row values", [&](Report& r) { writeRowValues(r); }},
        {"job totals", [&](Report& r) { r.writeJobTotals(job_); }},
        {"group totals", [&](Report& r) { r.writeGroupTotals(group_); }},
        {"banner", [&](Report& r) { r.writeBanner(); }},
        {"run parameters", [&](Report& r) { r.writeRunParameters(item_); }},
        {"profile", [&](Report& r) { r.writeProfile(QVProfile(), options_, true, start); }},
        {"run overrides", [&](Report& r) { r.writeRunOverrides(options_); }},
        {"a row and its values in one block",
         [&](Report& r) {
             // The block spans both the printf and writeRowValues, so the row line and its values
             // must stay together.
             PairReportBlock block(r);
             r.printf("Row in sync\n");
             writeRowValues(r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The report lives in the inner scope and is destroyed before the file is read.
        const std::string path = dir_.file("block.rpt");
        {
            InterruptedReport report(path);
            ASSERT_TRUE(report.open());
            c.write(report);
        }
        const std::string text = readFile(path);
        // sizeof kOtherLine counts the terminating null. The text must therefore be over 40 bytes
        // longer than the line itself, proving the writer printed something substantial.
        ASSERT_GT(text.size(), sizeof kOtherLine + 40) << text;
        EXPECT_TRUE(startsWith(text, kOtherLine) || endsWith(text, kOtherLine)) << text;
    }
}

// A block written under a side's hold is held whole with the side's other
// prints, in order; nothing reaches the file until the hold's text is printed.
TEST_F(ReportBlocks, ABlockUnderAHoldIsHeldWhole)
{
    const std::string path = dir_.file("held.rpt");
    InterruptedReport report(path);
    ASSERT_TRUE(report.open());
    std::string held;
    {
        // The hold must outlive every print below; take() is called inside its scope to collect
        // the held text.
        PairReportHold hold;
        report.printf("before\n");
        {
            PairReportBlock block(report);
            report.printf("Row in sync\n");
            writeRowValues(report);
        }
        report.printf("after\n");
        held = hold.take();
    }
    // The file holds only the other thread's line. So nothing printed under the hold reached the
    // file, and that other thread's print was not captured by this thread's hold.
    EXPECT_EQ(kOtherLine, readFile(path));
    EXPECT_EQ("before\n"
              "Row in sync\n"
              "\n  source row values:\n\n"
              "                   K  K     0     1  1\n"
              "                   V        1     3  old\n"
              "\n  target row values:\n\n"
              "                   K  K     0     1  1\n"
              "                   V        1     3  new\n"
              "\n"
              "after\n",
              held);
}

} // namespace
