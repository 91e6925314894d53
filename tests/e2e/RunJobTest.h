/*
 * Wraps the run-job and run-statistics SOAP calls of the run tests as fixture methods that return
 * an Answer or plain C++ values, so the tests do not handle the wire structs. Each helper opens
 * its own Call on the fixture's session and builds its request from vectors and strings that live
 * for that call. Each helper then turns the response into ListedPair items, command-line strings
 * or formatted stat lines. A run goes through prepare, optionally modify, listOpen and listNext,
 * then runJob. startHeld chains these into a run that stays in its initial compare, and restart
 * replaces the server together with both sessions.
 */
#pragma once
// The run-job calls of the tests on the sample job J (group G1: p1 over the
// differing tables, p2 over the identical ones), on the fixture's session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "RunServiceFixture.h"

namespace e2etest {

// modify returns this as the only command-line entry when the chosen run cannot be given as a
// korvcli line.
inline const char* const kNoCommandLine = "This execution cannot be done on the command line";

// Run option 1805 bit 1: every matched row of the initial compare waits 15 s,
// so a pair stays in its initial compare until it is cancelled.
inline const char* const kHold = "1";

// The defaults (status -1, duration 99, both file flags true) differ from what a pair that never
// ran reports (4, 0, false). An item that listNext did not fill would therefore fail those checks.
struct ListedPair {
    std::string name;
    int groupId = 0, pairId = 0, previousStatus = -1;
    unsigned long long previousDuration = 99;
    bool hasOosFile = true, hasReport = true;
};

// flags are sent only when withFlags is set, and pairs only when withFlags is set and pairs is
// non-empty. One partition override, for overrideGroup and overridePair, is sent only when
// sourcePartition is set.
struct ModifyRequest {
    std::vector<std::pair<int, std::string>> options;
    std::vector<int> flags;
    bool withFlags = false;
    std::vector<qv__RunPair> pairs;
    const char* sourcePartition = nullptr; // override for the first listed pair
    int overrideGroup = 0, overridePair = 0;
};

// The run-job calls the tests make, on the fixture's session.
class RunJobTest : public RunServiceTest {
protected:
    // A new server on the same root, with a new session.
    void restart()
    {
        server_ = start(true);
        ASSERT_TRUE(waitStarted(*server_)) << server_->output();
        Call login(url_, 0, 0);
        qv__SessionStartResponse started;
        ASSERT_EQ(soap_call_qv__SessionStart(login.soap(), url_.c_str(), nullptr, &password_[0], started), SOAP_OK);
        // Both the plain session and the meta session are taken anew from the new server.
        session_ = login.receivedSession();
        meta_ = metaSessionStart();
    }
    // Unlike the other helpers, it fills the caller's response through the caller's Call. The
    // caller then reads what r points to while that Call is in scope.
    Answer describe(uint64_t handle, qv__RunJobDescribeResponse& r, Call& c)
    {
        return answerOf(soap_call_qv__RunJobDescribe(c.soap(), c.url(), nullptr, handle, r), c);
    }
    Answer listOpen(uint64_t handle)
    {
        Call c = call();
        qv__RunJobListOpenResponse r;
        return answerOf(soap_call_qv__RunJobListOpen(c.soap(), c.url(), nullptr, handle, r), c);
    }
    // Without an answer pointer a failure is reported here; with one it goes to the caller
    // unchecked. Items are built only on success, and a null name becomes "".
    std::vector<ListedPair> listNext(uint64_t handle, int n, Answer* answer = nullptr)
    {
        Call c = call();
        qv__RunJobListNextResponse r;
        Answer a = answerOf(soap_call_qv__RunJobListNext(c.soap(), c.url(), nullptr, handle, n, r), c);
        if (answer)
            *answer = a;
        else
            EXPECT_EQ(a.status, SOAP_OK);
        std::vector<ListedPair> pairs;
        for (int i = 0; a.status == SOAP_OK && i < r.compare_pairs.__size; ++i) {
            const qv__RunComparePair& p = r.compare_pairs.__ptr[i];
            ListedPair l;
            l.name = p.name ? p.name : "";
            l.groupId = p.group_id;
            l.pairId = p.compare_pair_id;
            l.previousStatus = p.previous_comparison_status;
            l.previousDuration = p.previous_duration;
            l.hasOosFile = p.previous_oos_filename != nullptr;
            l.hasReport = p.previous_rpt_filename != nullptr;
            pairs.push_back(l);
        }
        return pairs;
    }
    // Option values are copied with soap_strdup into the call's soap context, so they live as long
    // as that call. The override array is always built but sent only when sourcePartition is set.
    // commandLine is cleared first, so after a refused call it is empty; null entries become "".
    Answer modify(uint64_t handle, const ModifyRequest& m, std::vector<std::string>* commandLine = nullptr)
    {
        Call c = call();
        struct soap* soap = c.soap();
        std::vector<qv__NameValuePair> options(m.options.size());
        for (size_t i = 0; i < m.options.size(); ++i) {
            soap_default_qv__NameValuePair(soap, &options[i]);
            options[i].name = static_cast<qv__NameTypes>(m.options[i].first);
            options[i].value = soap_strdup(soap, m.options[i].second.c_str());
        }
        auto optionArray = wireArray<qv__ArrayOfNameValuePair>(options.data(), static_cast<int>(options.size()));
        std::vector<qv__RunFlags> flags;
        for (int f : m.flags)
            flags.push_back(static_cast<qv__RunFlags>(f));
        auto flagArray = wireArray<qv__ArrayOfRunFlags>(flags.data(), static_cast<int>(flags.size()));
        std::vector<qv__RunPair> pairs = m.pairs;
        auto pairArray = wireArray<qv__ArrayOfRunPair>(pairs.data(), static_cast<int>(pairs.size()));
        qv__PartitionOverride override;
        soap_default_qv__PartitionOverride(soap, &override);
        override.group_id = m.overrideGroup;
        override.compare_pair_id = m.overridePair;
        override.src_partition_name = const_cast<char*>(m.sourcePartition);
        auto overrideArray = wireArray<qv__ArrayOfPartitionOverride>(&override, 1);
        qv__RunJobModifyResponse r;
        Answer a = answerOf(
            soap_call_qv__RunJobModify(soap, c.url(), nullptr, handle, options.empty() ? nullptr : &optionArray,
                                       m.sourcePartition ? &overrideArray : nullptr, m.withFlags ? &flagArray : nullptr,
                                       m.withFlags && !pairs.empty() ? &pairArray : nullptr, false, r),
            c);
        if (commandLine) {
            commandLine->clear();
            for (int i = 0; a.status == SOAP_OK && i < r.command_line.__size; ++i)
                commandLine->push_back(r.command_line.__ptr[i] ? r.command_line.__ptr[i] : "");
        }
        return a;
    }
    // Prepares J held in its initial compare and starts it.
    RunNumbers startHeld()
    {
        uint64_t handle = prepare("J");
        ModifyRequest hold;
        hold.options = {{1805, kHold}};
        EXPECT_EQ(modify(handle, hold).status, SOAP_OK);
        RunNumbers runId;
        Answer a = runJob(handle, &runId);
        EXPECT_EQ(a.status, SOAP_OK);
        return runId;
    }
    // Returns reader handle 0 on failure. The failure is not checked here; it only reaches the
    // caller through answer.
    uint64_t openReader(int type, int depth, const qv__RunId* runId, Answer* answer = nullptr)
    {
        Call c = call();
        qv__RunStatsOpenResponse r;
        Answer a =
            answerOf(soap_call_qv__RunStatsOpen(c.soap(), c.url(), nullptr, static_cast<qv__RunningStatsType>(type),
                                                depth, const_cast<qv__RunId*>(runId), r),
                     c);
        if (answer)
            *answer = a;
        return a.status == SOAP_OK ? r.run_stats_handle : 0;
    }
    // The items of one read as "name (r, g, p) type".
    std::vector<std::string> readStats(uint64_t reader)
    {
        Call c = call();
        qv__RunStatsNextResponse r;
        EXPECT_EQ(soap_call_qv__RunStatsNext(c.soap(), c.url(), nullptr, reader, r), SOAP_OK);
        std::vector<std::string> items;
        for (int i = 0; i < r.stats.__size; ++i) {
            const qv__RunningStats& s = r.stats.__ptr[i];
            items.push_back(std::string(s.name ? s.name : "") + " (" + std::to_string(s.run_id.run_id) + ", " +
                            std::to_string(s.run_id.group_num) + ", " + std::to_string(s.run_id.compare_pair_num) +
                            ") " + std::to_string(s.type));
        }
        return items;
    }
};

} // namespace e2etest
