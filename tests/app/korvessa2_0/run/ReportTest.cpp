// Report files: opening, dropped prints, truncation, whole prints from many
// threads.

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "app/korvessa2_0/compare/PairReportHold.h"
#include "app/korvessa2_0/run/report/Report.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"

namespace {

TEST(Report, OpenInAMissingDirectoryFailsAndPrintsAreDropped)
{
    TempDir dir;
    const std::string path = dir.file("missing/job.rpt");
    for (bool threaded : {false, true}) {
        // Both kinds behave alike when the directory is missing: open fails with the system's
        // error text, prints are dropped yet still return true, and closing the unopened report
        // returns true.
        Report report = threaded ? ReportThreaded(path) : Report(path);
        EXPECT_FALSE(report.open());
        EXPECT_EQ("No such file or directory", report.getLastError());
        EXPECT_TRUE(report.printf("dropped %d\n", 1));
        EXPECT_TRUE(report.close());
    }
}

// A hold keeps back only its own thread's prints (writers included), in
// order, until taken; what is not taken goes with the hold.
TEST(Report, AHoldKeepsBackOnlyItsThreadsPrints)
{
    TempDir dir;
    ReportThreaded report(dir.file("pair.rpt"));
    ASSERT_TRUE(report.open());
    std::string held;
    std::thread helper([&] {
        // The hold covers prints made on this thread; the inner hold's print is discarded when
        // that hold goes out of scope and reaches neither the file nor the outer hold.
        PairReportHold hold;
        report.printf("target %d\n", 1);
        {
            PairReportHold dropped;
            report.printf("never written\n");
        }
        // Another thread's print is not held, so it goes straight to the file.
        std::thread other([&] { report.printf("from another thread\n"); });
        other.join();
        report.printf("target %s\n", "2");
        // take hands over what was held so far; the print after it is held again and lost with the
        // hold when the thread ends.
        held = hold.take();
        report.printf("after the take\n");
    });
    helper.join();
    report.printf("source\n");
    EXPECT_EQ("target 1\ntarget 2\n", held);
    EXPECT_EQ("from another thread\nsource\n", readFile(report.getFileName()));
    // Printing the taken text later puts it after everything already in the file.
    report.printf("%s", held.c_str());
    EXPECT_EQ("from another thread\nsource\ntarget 1\ntarget 2\n", readFile(report.getFileName()));
}

TEST(Report, EmptyFileNameFailsWithoutAnError)
{
    ReportThreaded report("");
    EXPECT_FALSE(report.open());
    // Unlike the missing directory, an empty name leaves the error text empty.
    EXPECT_EQ("", report.getLastError());
}

TEST(Report, PrintsReachTheFileAtOnceUntilClosed)
{
    TempDir dir;
    ReportThreaded report("");
    // The name can be set after construction, and it is the one open uses.
    report.setFileName(dir.file("pair.rpt"));
    EXPECT_EQ(dir.file("pair.rpt"), report.getFileName());
    ASSERT_TRUE(report.open());
    EXPECT_TRUE(report.printf("rows %d of %s\n", 12, "source"));
    // The file holds the print before close, so prints are not kept back until close.
    EXPECT_EQ("rows 12 of source\n", readFile(report.getFileName()));
    EXPECT_TRUE(report.close());
    // A print after close is accepted but not written, and a second close also succeeds.
    EXPECT_TRUE(report.printf("after close\n"));
    EXPECT_TRUE(report.close());
    EXPECT_EQ("rows 12 of source\n", readFile(report.getFileName()));

    // Opening again truncates; so does opening a report that is open.
    ASSERT_TRUE(report.open());
    EXPECT_EQ("", readFile(report.getFileName()));
    report.printf("first\n");
    ASSERT_TRUE(report.open());
    report.printf("second\n");
    EXPECT_EQ("second\n", readFile(report.getFileName()));
}

TEST(Report, CopiesShareTheFileAndTheLastCopyClosesIt)
{
    TempDir dir;
    {
        ReportThreaded report(dir.file("job.rpt"));
        ASSERT_TRUE(report.open());
        // A copy shares the open file: prints from either land in the order made, and no close
        // call is needed because the last copy leaving the scope closes it.
        Report copy = report;
        copy.printf("from the copy\n");
        report.printf("from the original\n");
    }
    EXPECT_EQ("from the copy\nfrom the original\n", readFile(dir.file("job.rpt")));
}

TEST(Report, EachThreadedPrintStaysWhole)
{
    TempDir dir;
    ReportThreaded report(dir.file("group.rpt"));
    ASSERT_TRUE(report.open());
    // Eight threads each print a three-line block 1000 times; the reader checks that the three
    // lines of every block come from one thread and that each thread's count is complete.
    const int kThreads = 8, kPrints = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&report, t] {
            for (int i = 0; i < kPrints; ++i)
                report.printf("thread %d begins\nthread %d middle\nthread %d ends\n", t, t, t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    report.close();

    std::istringstream in(readFile(dir.file("group.rpt")));
    std::string first, second, third;
    std::map<int, int> blocks;
    int total = 0;
    while (std::getline(in, first)) {
        ASSERT_TRUE(std::getline(in, second));
        ASSERT_TRUE(std::getline(in, third));
        int t = -1;
        // The first line of a block names the thread, and the next two must name the same one.
        ASSERT_EQ(1, std::sscanf(first.c_str(), "thread %d begins", &t)) << first;
        const std::string id = std::to_string(t);
        ASSERT_EQ("thread " + id + " middle", second);
        ASSERT_EQ("thread " + id + " ends", third);
        ++blocks[t];
        ++total;
    }
    EXPECT_EQ(kThreads * kPrints, total);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kPrints, blocks[t]) << "thread " << t;
}

} // namespace
