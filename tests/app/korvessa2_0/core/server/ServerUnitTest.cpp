// The server object without its threads: activity registry and thread settings.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/core/server/RandomSeed.h"
#include "app/korvessa2_0/core/server/ThreadActivity.h"

namespace {

// Each test gets a fresh server from instance(10) and destroys it in TearDown, so the activity
// registry starts empty every time.
class ServerObjectTest : public ::testing::Test {
protected:
    void SetUp() override { server_ = KorvessaServer::instance(10); }
    void TearDown() override { KorvessaServer::destroyInstance(); }

    // The lines that dumpActivities wrote after its two heading lines.
    std::vector<std::string> dumpedEntries()
    {
        // Only the log text written by this one dumpActivities call is parsed, so earlier dumps in
        // the same test are not counted twice.
        const std::string before = log_.text();
        server_->dumpActivities();
        std::istringstream lines(log_.text().substr(before.size()));
        std::vector<std::string> entries;
        std::string line;
        bool inTable = false;
        while (std::getline(lines, line)) {
            // Lines before the separator row are headings; only lines after it count as entries.
            if (line.find("========\t====") != std::string::npos) {
                inTable = true;
                continue;
            }
            // An entry is the text after the " 000000 " field; the 8 skipped characters are that
            // field with its two spaces, leaving "id<TAB>activity".
            const size_t info = line.find(" 000000 ");
            if (inTable && info != std::string::npos)
                entries.push_back(line.substr(info + 8));
        }
        return entries;
    }

    LogCapture log_;
    KorvessaServer* server_ = nullptr;
};

} // namespace

TEST_F(ServerObjectTest, SettingAnUnregisteredThreadChangesNothing)
{
    server_->setActivity(4242, "qv:RunJob");
    EXPECT_EQ("????", server_->getActivity(4242));
    EXPECT_TRUE(dumpedEntries().empty());
}

TEST_F(ServerObjectTest, RegistryHoldsOneTextPerThreadAndDumpsInHashOrder)
{
    server_->registerThread(70000, "listener()");
    server_->registerThread(5, "soap_serve()");
    server_->registerThread(300, "housekeeper()");
    server_->registerThread(5, "idle()"); // a second registration replaces the text
    server_->setActivity(300, "qv:Admin");
    EXPECT_EQ("idle()", server_->getActivity(5));

    // Ids are printed zero-padded to eight digits, and here they come out as 5, 300, 70000 with
    // the replaced and set texts.
    const std::vector<std::string> expected = {"00000005\tidle()", "00000300\tqv:Admin", "00070000\tlistener()"};
    EXPECT_EQ(expected, dumpedEntries());
    EXPECT_TRUE(log_.contains("ThreadId\tProcess Info"));

    server_->unregisterThread(300);
    // A second unregister of the same id is a no-op, so two entries remain.
    server_->unregisterThread(300);
    EXPECT_EQ("????", server_->getActivity(300));
    EXPECT_EQ(2u, dumpedEntries().size());
}

TEST_F(ServerObjectTest, ActivityTextIsCutTo199Characters)
{
    const std::string longText(250, 'x');
    // 250 characters go in; only the first 199 are kept.
    server_->registerThread(9, longText.c_str());
    EXPECT_EQ(std::string(199, 'x'), server_->getActivity(9));
}

TEST_F(ServerObjectTest, ActivityTextIsACopyThatLaterChangesLeaveWhole)
{
    server_->registerThread(5, "soap_serve()");
    // The returned text must stay whole after the entry is changed and then removed.
    const auto text = server_->getActivity(5);
    server_->setActivity(5, "qv:RunJob");
    server_->unregisterThread(5);
    EXPECT_EQ(std::string("soap_serve()"), std::string(text));
}

TEST_F(ServerObjectTest, ActivityReadWhileAnotherThreadChangesItIsOneWholeText)
{
    const std::string shortText = "idle()";
    const std::string longText(150, 'x');
    server_->registerThread(7, shortText.c_str());
    // The writer alternates a 6-character and a 150-character text 20000 times; a read that
    // matches neither would be a mix of the two.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            server_->setActivity(7, (i % 2 ? shortText : longText).c_str());
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string seen = server_->getActivity(7);
        if (seen != shortText && seen != longText)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(0, torn);
}

TEST_F(ServerObjectTest, ThreadActivityRegistersForItsLifeOnly)
{
    std::string hashText;
    {
        ThreadActivity activity;
        EXPECT_EQ("????", activity.get());
        activity.setf("qv:%s", "RunJob");
        EXPECT_EQ("qv:RunJob", activity.get());
        ASSERT_EQ(1u, dumpedEntries().size());
        EXPECT_NE(std::string::npos, dumpedEntries()[0].find("\tqv:RunJob"));
    }
    EXPECT_TRUE(dumpedEntries().empty());
}

TEST_F(ServerObjectTest, WorkerStackDefaultsTo2MiBAndOtherKindsToTheKitDefault)
{
    // No configuration: every configured size reads as 0.
    const RWThreadAttribute worker = server_->makeThreadAttribute(KorvessaServer::Worker);
    // 2097152 bytes is 2 MiB, the worker size used when the configuration gives none.
    EXPECT_EQ(2097152u, worker.getStackCommitSize());
    EXPECT_TRUE(log_.contains("Set commit stack size to 2097152"));

    // A default-built attribute gives the kit's own stack size to compare against; the unnamed
    // kind 17 must fall to it too.
    const size_t kitDefault = RWThreadAttribute().getStackCommitSize();
    const std::string before = log_.text();
    for (int kind : std::initializer_list<int>{KorvessaServer::Runner, KorvessaServer::RowHashReader,
                                               KorvessaServer::Sorter, KorvessaServer::ConfirmOutOfSync, 17}) {
        EXPECT_EQ(kitDefault, server_->makeThreadAttribute(kind).getStackCommitSize()) << "kind " << kind;
    }
    EXPECT_EQ(before, log_.text()) << "a kind without a size logs nothing";
}

TEST_F(ServerObjectTest, NowIsTheCreationTimeBeforeTheTimerRuns)
{
    // Before the timer runs, now() is the creation time, so it lies within the last 60 seconds of
    // wall-clock time.
    const int64_t t = server_->now();
    EXPECT_NE(0, t);
    EXPECT_LE(t, static_cast<int64_t>(time(nullptr)));
    EXPECT_GE(t, static_cast<int64_t>(time(nullptr)) - 60);
}

TEST(RandomSeedTest, EachThreadSeedsOnceOnly)
{
    seedRandomOnce();
    srand(12345);
    const int expected = rand();
    srand(12345);
    // If this call reseeded, rand() would no longer repeat the value drawn right after
    // srand(12345).
    seedRandomOnce(); // this thread is seeded already: the sequence stays
    EXPECT_EQ(expected, rand());

    int drawn = 0;
    std::thread other([&drawn] {
        srand(12345);
        // The new thread has not been seeded yet, so this call replaces its srand(12345) and the
        // draw differs.
        seedRandomOnce(); // a new thread seeds from the clock
        drawn = rand();
    });
    other.join();
    EXPECT_NE(expected, drawn);
}
