// Whole runs of the sample job J compared through two korvagent managers: the
// running statistics, the finished and performance statistics, out-of-sync
// XML on request, a held run refused twice and cancelled, and shutdowns.
#include <libxml/parser.h>
#include <sqlite3.h>

#include "RunJobTest.h"

namespace e2etest {

// The number of row-diff elements of an XML text read by libxml2; -1 when it
// does not parse or its root is not `root` (any root when null).
int rowDiffs(const std::string& text, const char* root = "rows")
{
    // XML_PARSE_NONET keeps libxml2 from loading anything over the network; "chunk.xml" only names
    // the document in its messages.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "chunk.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return -1;
    int count = -1;
    xmlNodePtr top = xmlDocGetRootElement(doc);
    // Only direct children of the root are counted, so row-diff elements nested deeper add
    // nothing.
    if (top && (!root || xmlStrcmp(top->name, BAD_CAST root) == 0)) {
        count = 0;
        for (xmlNodePtr n = top->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST "row-diff") == 0)
                ++count;
    }
    xmlFreeDoc(doc);
    return count;
}

TEST_P(RunJobTest, FinishedRunHasItsStatisticsAndOutOfSyncXml)
{
    // A job run carries its run number with group and pair both 0.
    RunNumbers runId = startJob("J");
    ASSERT_NE(runId.run, 0);
    EXPECT_EQ(runId.group, 0);
    EXPECT_EQ(runId.pair, 0);
    ASSERT_TRUE(waitForEnd(runId.run));

    // The second argument picks the level: 1 gives the job's row, 2 its group rows and 3 its pair
    // rows; 0 and -4 are each expected to give the job's one row too.
    std::vector<Finished> job = finishedById(runId, 1);
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0].type, 0);
    EXPECT_EQ(job[0].status, 1);
    EXPECT_EQ(job[0].pairsTotal, 2);
    EXPECT_EQ(job[0].pairsWithOOS, 1);
    EXPECT_EQ(job[0].pairsWithNoOOS, 1);
    for (int depth : {0, -4})
        EXPECT_EQ(finishedById(runId, depth).size(), 1u) << depth;
    std::vector<Finished> groups = finishedById(runId, 2);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, "G1");

    std::vector<Finished> pairs = finishedById(runId, 3);
    ASSERT_EQ(pairs.size(), 2u);
    // The pair rows are matched by name, since their order is not relied on.
    const Finished& p1 = pairs[0].name == "p1" ? pairs[0] : pairs[1];
    const Finished& p2 = pairs[0].name == "p1" ? pairs[1] : pairs[0];
    // The figures add up: 9983 correct plus 22 out of sync is 10005, and 7 inserts, 5 deletes and
    // 10 updates make the 22.
    EXPECT_EQ(p1.rowsCompared, 10005);
    EXPECT_EQ(p1.rowsOOS, 22);
    EXPECT_EQ(p1.rowsCorrect, 9983);
    EXPECT_EQ(p1.inserts, 7);
    EXPECT_EQ(p1.deletes, 5);
    EXPECT_EQ(p1.updates, 10);
    EXPECT_EQ(p1.status, 1);
    EXPECT_FALSE(p1.reportFile.empty());
    EXPECT_EQ(p2.status, 0);
    EXPECT_EQ(p2.rowsOOS, 0);

    // Searches by job name, by view.
    {
        qv__FinishedStatsSelector selector{};
        selector.type = FinishedStatsSelectorTypeCount;
        selector.count = 1;
        char name[] = "J";
        char* names[] = {name};
        auto nameList = wireArray<qv__ArrayOfName>(names, 1);
        // View 2 is expected to give the two pair rows, led by a compare-pair row, and view 0 the
        // job's one row.
        for (int view : {2, 0}) {
            Call c = call();
            qv__FinishedStatsGetResponse r;
            ASSERT_EQ(soap_call_qv__FinishedStatsGet(c.soap(), c.url(), nullptr, &selector,
                                                     static_cast<qv__FinishedStatsView>(view), &nameList, r),
                      SOAP_OK);
            ASSERT_EQ(r.stats.__size, view == 2 ? 2 : 1) << view;
            EXPECT_EQ(r.stats.__ptr[0].type, view == 2 ? qvFinishedStatsComparePair : qvFinishedStatsJob);
        }
        Call c = call();
        qv__FinishedStatsGetResponse r;
        // With no selector at all, the jobs view is expected to find nothing for J.
        ASSERT_EQ(
            soap_call_qv__FinishedStatsGet(c.soap(), c.url(), nullptr, nullptr, FinishedStatsViewJobs, &nameList, r),
            SOAP_OK);
        EXPECT_EQ(r.stats.__size, 0);
    }
    // Performance statistics of p1.
    {
        qv__FinishedStatsSelector selector{};
        selector.type = FinishedStatsSelectorTypeCount;
        selector.count = 1;
        Call c = call();
        qv__PerformanceStatsGetResponse r;
        ASSERT_EQ(
            soap_call_qv__PerformanceStatsGet(c.soap(), c.url(), nullptr, job[0].id, groups[0].id, p1.id, &selector, r),
            SOAP_OK);
        ASSERT_EQ(r.stats.__size, 1);
        ASSERT_TRUE(r.stats.__ptr[0].initial_compare_total_rows);
        // The performance figures expect 10000 rows where the finished statistics counted 10005
        // compared.
        EXPECT_EQ(*r.stats.__ptr[0].initial_compare_total_rows, 10000u);
        ASSERT_TRUE(r.stats.__ptr[0].coos_bytes_per_sec);
    }

    // Out-of-sync XML on request.
    auto generate = [&](int group, int pair, std::string* directory, std::string* file) {
        // Returns the answer as is; directory and file are filled only on success and when both
        // pointers are given, a missing string becoming "".
        Call c = call();
        qv__RunId id = wireRunId(runId.run, group, pair);
        qv__FinishedStatsGenerateOOSXMLResponse r;
        Answer a = answerOf(soap_call_qv__FinishedStatsGenerateOOSXML(c.soap(), c.url(), nullptr, &id, r), c);
        if (a.status == SOAP_OK && directory && file) {
            *directory = r.oosxml_directory ? r.oosxml_directory : "";
            *file = r.oosxml_filename ? r.oosxml_filename : "";
        }
        return a;
    };
    // Pair 0 names no pair run, so the export is refused with code 171 and the run, group and pair
    // as parameters.
    Answer a = generate(1, 0, nullptr, nullptr);
    EXPECT_EQ(a.codes, std::vector<int>{171});
    EXPECT_EQ(a.params, (std::vector<std::string>{std::to_string(runId.run), "1", "0"}));
    const int p1Num = pairs[0].name == "p1" ? pairs[0].runId.pair : pairs[1].runId.pair;
    std::string directory, file;
    a = generate(1, p1Num, &directory, &file);
    ASSERT_EQ(a.status, SOAP_OK) << (a.codes.empty() ? -1 : a.codes[0]);
    // The run number padded to eight digits names the run's folder: run 42 gives "00000042".
    char eight[16];
    snprintf(eight, sizeof eight, "%08d", runId.run);
    EXPECT_EQ(directory, root() + "/data/oosxml/J/" + eight + "/G1");
    EXPECT_EQ(file, "p1.oosxml");
    EXPECT_TRUE(fileExists(directory + "/p1.oosxml"));
    std::string chunk = readFile(directory + "/p1.0");
    // The first chunk holds all 22 row diffs, the same number as p1's rowsOOS.
    EXPECT_EQ(rowDiffs(chunk), 22) << chunk.substr(0, 400);
    // A null root accepts any root element; 0 or more only shows that the control file parses.
    EXPECT_GE(rowDiffs(readFile(directory + "/p1.oosxml"), nullptr), 0) << "the control file parses";
    // The finished statistics of the pair now carry where the XML was written.
    std::vector<Finished> again = finishedById({runId.run, 1, p1Num}, 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].oosxmlDirectory, directory);
    EXPECT_EQ(again[0].oosxmlFile, "p1.oosxml");

    // Two writers of the same files at once both succeed.
    Answer first, second;
    // Both writers target the same files; the chunk read afterwards must equal the one written
    // alone.
    std::thread other([&] { first = generate(1, p1Num, nullptr, nullptr); });
    second = generate(1, p1Num, nullptr, nullptr);
    other.join();
    EXPECT_EQ(first.status, SOAP_OK);
    EXPECT_EQ(second.status, SOAP_OK);
    EXPECT_EQ(readFile(directory + "/p1.0"), chunk);

    // A pair run whose out-of-sync file name is gone has nothing to export
    // (the embedded repository is changed behind the server's back).
    if (!GetParam()) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root() + "/data/korvessa.db").c_str(), &db), SQLITE_OK);
        // The wait of up to 30 s lets the update go through while the running server holds a lock.
        sqlite3_busy_timeout(db, 30000);
        sqlite3_stmt* clear = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "UPDATE COMPARE_PAIR_RUNS SET OOS_FILE_NAME = NULL "
                                     "WHERE RUN_ID = ?1 AND GROUP_NUM = 1 AND COMPARE_PAIR_NUM = ?2",
                                     -1, &clear, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_bind_int(clear, 1, runId.run);
        sqlite3_bind_int(clear, 2, p1Num);
        EXPECT_EQ(sqlite3_step(clear), SQLITE_DONE) << sqlite3_errmsg(db);
        // Exactly one pair run row must lose its file name, or the 182 below would not test that
        // row.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(clear);
        sqlite3_close(db);
        EXPECT_EQ(generate(1, p1Num, nullptr, nullptr).codes, std::vector<int>{182});
    }
}

TEST_P(RunJobTest, HeldRunIsWatchedRefusedTwiceAndCancelled)
{
    RunNumbers runId = startHeld();
    ASSERT_NE(runId.run, 0);
    EXPECT_TRUE(isRunning(runId.run));

    const qv__RunId job = wireRunId(runId.run, 0, 0);
    // A reader of 0 means none was opened.
    uint64_t reader = openReader(2, 2, &job);
    ASSERT_NE(reader, 0u);
    const std::string r = std::to_string(runId.run);
    // Each line gives a name, its run, group and pair numbers, and one figure, which here is 2 for
    // the job, 4 for the group and 8 for each pair.
    EXPECT_EQ(readStats(reader), (std::vector<std::string>{"J (" + r + ", 0, 0) 2", "G1 (" + r + ", 1, 0) 4",
                                                           "p1 (" + r + ", 1, 1) 8", "p2 (" + r + ", 1, 2) 8"}));
    // The reader serves only the session that opened it: another session's
    // read is refused and its close leaves the reader open.
    {
        // A call with session 0 starts a fresh session, whose number receivedSession then reads.
        Call start(url_, 0, 0);
        qv__SessionStartResponse started;
        ASSERT_EQ(soap_call_qv__SessionStart(start.soap(), url_.c_str(), nullptr, &password_[0], started), SOAP_OK);
        const uint64_t other = start.receivedSession();
        Call read(url_, other, 0);
        qv__RunStatsNextResponse next;
        EXPECT_EQ(soap_call_qv__RunStatsNext(read.soap(), read.url(), nullptr, reader, next), SOAP_FAULT);
        EXPECT_EQ(read.faultCodes(), std::vector<int>{4});
        Call close(url_, other, 0);
        qv__RunStatsCloseResponse closed;
        // The foreign close still answers SOAP_OK, yet the owner's next read succeeds, so the
        // reader stayed open.
        EXPECT_EQ(soap_call_qv__RunStatsClose(close.soap(), close.url(), nullptr, reader, closed), SOAP_OK);
        Call own = call();
        qv__RunStatsNextResponse mine;
        EXPECT_EQ(soap_call_qv__RunStatsNext(own.soap(), own.url(), nullptr, reader, mine), SOAP_OK);
    }
    Answer a;
    // A run number 100 past the held one names no run, which gives code 171 with that number and
    // zeros.
    const qv__RunId later = wireRunId(runId.run + 100, 0, 0);
    openReader(2, 2, &later, &a);
    EXPECT_EQ(a.codes, std::vector<int>{171});
    EXPECT_EQ(a.params, (std::vector<std::string>{std::to_string(runId.run + 100), "0", "0"}));

    // A second run of J, and the deletion of J, are refused while it runs.
    a = runJob(prepare("J"));
    EXPECT_EQ(a.codes, std::vector<int>{172});
    EXPECT_EQ(a.params, (std::vector<std::string>{"J", r, "0", "0"}));
    {
        Call c = call();
        qv__JobDeleteResponse response;
        char name[] = "J";
        a = answerOf(soap_call_qv__JobDelete(c.soap(), c.url(), nullptr, name, response), c);
        EXPECT_EQ(a.codes, std::vector<int>{175});
        EXPECT_EQ(a.params, (std::vector<std::string>{"Job", "J"}));
    }
    // The stack lines of the held pair's threads go to the log.
    {
        Call c = call();
        qv__AdminResponse response;
        std::string cmd = "dump stacks(" + r + ", 1, 1)";
        ASSERT_EQ(
            soap_call_qv__Admin(c.soap(), c.url(), nullptr, &cmd[0], nullptr, nullptr, nullptr, nullptr, response),
            SOAP_OK);
        // The stack dump is only seen in the log, so the test waits up to 20 s for its end marker.
        EXPECT_TRUE(waitForText(root() + "/shared/logs/korvessa.log", "==== End of stacktrace ====", 20000));
    }

    const Answer cancelled = cancel(runId);
    ASSERT_EQ(cancelled.status, SOAP_OK);
    // The status element in the answer shows that a running run took the cancel.
    EXPECT_TRUE(cancelled.statusElement) << "the running run took the cancel";
    ASSERT_TRUE(waitForEnd(runId.run));
    EXPECT_FALSE(isRunning(runId.run));
    // After the end, the first read gives the last lines and a second gives none; closing the
    // reader twice is accepted both times.
    std::vector<std::string> finished = readStats(reader);
    EXPECT_FALSE(finished.empty());
    EXPECT_TRUE(readStats(reader).empty());
    for (int i = 0; i < 2; ++i) {
        Call c = call();
        qv__RunStatsCloseResponse response;
        EXPECT_EQ(soap_call_qv__RunStatsClose(c.soap(), c.url(), nullptr, reader, response), SOAP_OK);
    }
    std::vector<Finished> job1 = finishedById(runId, 1);
    ASSERT_EQ(job1.size(), 1u);
    // A cancelled job ends with status 3, where a job run to its end showed 1 above.
    EXPECT_EQ(job1[0].status, 3);
    const Answer again = cancel(runId);
    EXPECT_EQ(again.status, SOAP_OK) << "a finished run is no error";
    EXPECT_FALSE(again.statusElement) << "nothing was running to cancel";
}

TEST_P(RunJobTest, ShutdownWithoutWaitingCancelsAHeldRun)
{
    RunNumbers runId = startHeld();
    ASSERT_NE(runId.run, 0);
    Call c = call();
    qv__ShutdownResponse response;
    // true asks for shutdown without waiting; the server must then exit with 0 within 120 s, and
    // restart() brings it back over the same repository.
    EXPECT_EQ(soap_call_qv__Shutdown(c.soap(), c.url(), nullptr, true, response), SOAP_OK);
    EXPECT_EQ(server_->wait(120000), 0) << server_->output();
    restart();
    std::vector<Finished> job = finishedById(runId, 1);
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0].status, 3);
}

TEST_P(RunJobTest, ShutdownWaitsForARunToEnd)
{
    RunNumbers runId = startJob("J");
    ASSERT_NE(runId.run, 0);
    Call c = call();
    qv__ShutdownResponse response;
    // false makes the server wait for the run; the run's stored status 1 and its two pairs after
    // the restart show it finished before the exit.
    EXPECT_EQ(soap_call_qv__Shutdown(c.soap(), c.url(), nullptr, false, response), SOAP_OK);
    EXPECT_EQ(server_->wait(180000), 0) << server_->output();
    // The run's history was stored before the server went.
    restart();
    std::vector<Finished> job = finishedById(runId, 1);
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0].status, 1);
    EXPECT_EQ(job[0].pairsTotal, 2);
}

// Each test runs once per repository: false names the case Sqlite and true MariaDb.
INSTANTIATE_TEST_SUITE_P(Repository, RunJobTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace e2etest
