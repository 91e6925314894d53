// Many threads raising and reading back their own kept messages at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

// Version text placed in each source context raised here.
const char* const kVersion = "ThreadsTest.cpp 1.0";

// The process id in the name keeps two runs at the same time from writing to one log file.
std::string logPath()
{
    return "/tmp/qvlog_threads_" + std::to_string(getpid()) + ".log";
}

// Runs during static initialization, before any test raises, so QVSERRLOG names the log file
// before the first posted message writes its line; the third argument 1 replaces any value already
// set.
const bool g_logChosen = [] {
    setenv("QVSERRLOG", logPath().c_str(), 1);
    return true;
}();

std::atomic<int> g_callbacks{0};
// Atomic because posting threads call it at the same time; only number 1072, the message posted
// below, is counted.
void countCallback(int number, int, const char*)
{
    if (number == 1072)
        ++g_callbacks;
}

TEST(Threads, EachThreadReadsBackItsOwnMessages)
{
    const int kThreads = 8;
    const int kRaises = 10000;
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each worker uses its own error context; after each raise exactly one message must be
        // kept, with the worker's own limit t and length i, so a message from another thread would
        // show as a wrong text or a count other than 1.
        threads.emplace_back([t, &wrong, &done] {
            CErrorContext* errors = CErrorContext::GetErrorContext();
            for (int i = 0; i < kRaises; ++i) {
                CMessage* message = qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "worker"), 1072, QV_MSG_KEEP,
                                                   static_cast<int32_t>(t), static_cast<int32_t>(i));
                if (!message) {
                    ++wrong;
                    continue;
                }
                errors->AddMessage(message);
                std::string expected = "A text is longer than its limit of " + std::to_string(t) +
                                       " characters (length " + std::to_string(i) + ")";
                const char* text = errors->GetMessageText(-1);
                if (!text || expected != text || errors->GetMessageCount() != 1)
                    ++wrong;
                // Clearing after each raise lets the count check expect 1 again on the next round.
                errors->ClearMessages();
            }
            ++done;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done.load(), kThreads);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Threads, KeptMessagesOfAnEndedThreadAreReleased)
{
    CErrorContext* mine = CErrorContext::GetErrorContext();
    CErrorContext* theirs = nullptr;
    std::thread worker([&theirs] {
        theirs = CErrorContext::GetErrorContext();
        theirs->AddMessage(qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "ended"), 1072, QV_MSG_KEEP, 1, 2));
    });
    worker.join();
    // The worker gets a context of its own, and its kept message does not appear in the main
    // thread's.
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(mine->GetMessageText(-1), nullptr);
}

TEST(Threads, PostedMessagesFromManyThreadsKeepWholeLogLines)
{
    const int kThreads = 8;
    const int kPosts = 200;
    qvGetEventCallback()->eventCallback = countCallback;
    // Console output of the posts is captured and not checked.
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kPosts; ++i) {
                qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "poster"), 1072, QV_MSG_POST,
                               static_cast<int32_t>(t), static_cast<int32_t>(i));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::string console = testing::internal::GetCapturedStdout();
    qvGetEventCallback()->eventCallback = nullptr;
    // 8 threads times 200 posts make 1600 callbacks and 1600 log lines.
    EXPECT_EQ(g_callbacks.load(), kThreads * kPosts);
    std::ifstream log(logPath());
    // Each line must match whole: a thread's limit t is one digit, 0 to 7, and its length i runs 0
    // to 199, so a line cut short or run into another fails the match.
    std::regex whole(
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  QVS WARNING    1072  Sarvex Amberfield Korvessa Server:  "
        "A text is longer than its limit of \\d characters \\(length \\d+\\)\\.");
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    }
    EXPECT_EQ(lines, kThreads * kPosts);
    std::remove(logPath().c_str());
}

} // namespace
