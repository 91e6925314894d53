// Raising messages of the installed catalog and keeping them in the calling
// thread's error context.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

// Version text placed in every source context this file builds.
const char* const kVersion = "RaiseTest.cpp 1.0";

// Raises catalog number 1072 with limit and length as its two integer arguments, which the catalog
// text shows as "limit of <limit> characters (length <length>)"; mode chooses whether the message
// is kept for the caller or posted at once.
CMessage* raise1072(int32_t limit, int32_t length, int mode)
{
    return qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "raise1072"), 1072, mode, limit, length);
}

// The error context belongs to the thread and outlives a single test, so kept messages are cleared
// before and after each test to keep one test's messages out of the next.
class Raise : public ::testing::Test {
protected:
    void SetUp() override
    {
        errors = CErrorContext::GetErrorContext();
        ASSERT_NE(errors, nullptr);
        errors->ClearMessages();
    }
    void TearDown() override { errors->ClearMessages(); }
    CErrorContext* errors = nullptr;
};

TEST_F(Raise, KeptMessageFormatsItsArgumentsFromTheCatalog)
{
    // Keep mode hands the message back without posting it; it joins the context's list only
    // through AddMessage below.
    CMessage* message = raise1072(99, 100, QV_MSG_KEEP);
    ASSERT_NE(message, nullptr);
    errors->AddMessage(message);
    const char* text = errors->GetMessageText(-1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "A text is longer than its limit of 99 characters (length 100)");
    // Seven bytes hold the six characters of an id such as SY-072 and its NUL.
    char id[7];
    message->GetId(id);
    EXPECT_STREQ(id, "SY-072");
    // Legacy number 1072 is the same catalog entry as class SY, code 072.
    EXPECT_EQ(message->GetTemplate()->GetLegacyNumber(), 1072u);
}

TEST_F(Raise, TextArgumentIsCopied)
{
    std::string path = "/tmp/some file";
    CMessage* message = qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "copy"), 1091, QV_MSG_KEEP, path.c_str());
    errors->AddMessage(message);
    // Changing the caller's string after the raise leaves the message text as it was, so the raise
    // keeps its own copy of text arguments.
    path.assign("overwritten");
    EXPECT_STREQ(errors->GetMessageText(-1), "The file /tmp/some file cannot be opened");
}

TEST_F(Raise, IndexesOfTheKeptList)
{
    EXPECT_EQ(errors->GetMessageText(-1), nullptr);
    EXPECT_EQ(errors->GetMessageText(0), nullptr);
    errors->AddMessage(raise1072(1, 10, QV_MSG_KEEP));
    errors->AddMessage(raise1072(2, 20, QV_MSG_KEEP));
    errors->AddMessage(raise1072(3, 30, QV_MSG_KEEP));
    std::string last = errors->GetMessageText(-1);
    // Index -1 names the newest kept message, here the same as index 2, while index 0 is the
    // oldest and 3, one past the end, gives null.
    EXPECT_EQ(last, errors->GetMessageText(2));
    EXPECT_NE(last.find("limit of 3 characters"), std::string::npos);
    EXPECT_NE(std::string(errors->GetMessageText(0)).find("limit of 1 characters"), std::string::npos);
    EXPECT_EQ(errors->GetMessageText(3), nullptr);
    errors->ClearMessages();
    EXPECT_EQ(errors->GetMessageText(-1), nullptr);
}

// Collects what the legacy output hands to the host program.
std::vector<std::pair<int, std::string>> g_events;
// Stores the number and text of each message the legacy output passes to the installed callback;
// the middle argument is not used.
void collect(int number, int, const char* text)
{
    g_events.emplace_back(number, text);
}

TEST_F(Raise, PostedMessageRunsItsActionsAndIsNotKept)
{
    g_events.clear();
    qvEventCallbacks* callbacks = qvGetEventCallback();
    callbacks->eventCallback = collect;
    callbacks->continueAfterCallback = 0;
    EXPECT_EQ(raise1072(5, 6, QV_MSG_POST), nullptr);
    // The callback and the continue flag are put back before the assertions below, so a failed
    // ASSERT_EQ cannot leave them set for later tests.
    callbacks->eventCallback = nullptr;
    callbacks->continueAfterCallback = 1;
    // A posted message runs its severity's actions during the raise and the raise returns null, so
    // nothing is kept.
    EXPECT_EQ(errors->GetMessageText(-1), nullptr);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].first, 1072);
    EXPECT_EQ(g_events[0].second, "A text is longer than its limit of 5 characters (length 6)");
}

TEST_F(Raise, OtherModesAndUnknownNumbersGiveNothing)
{
    // Mode 7 is neither keep nor post, 999999 has no catalog entry, and posting a null message is
    // refused; each gives null.
    EXPECT_EQ(raise1072(1, 2, 7), nullptr);
    EXPECT_EQ(qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "none"), 999999, QV_MSG_KEEP), nullptr);
    EXPECT_EQ(qvPostMessage(nullptr, QV_MSG_KEEP), nullptr);
}

TEST_F(Raise, SavesTheErrorCodeOfTheFailedCall)
{
    // The errno set just before the raise is what the context saves as the code and text of the
    // failed call.
    errno = ENOENT;
    errors->AddMessage(qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "code"), 1091, QV_MSG_KEEP, "/nowhere"));
    EXPECT_EQ(errors->FindItem(ErrOSErrorCode)->GetUInt32(), static_cast<uint32_t>(ENOENT));
    EXPECT_STREQ(errors->FindItem(ErrOSErrorText)->GetString(), "No such file or directory");
}

TEST_F(Raise, MessageKnowsWhereItWasRaised)
{
    CMessage* message =
        qvRaiseMessage(new CSourceContext("qvnet.ipc", kVersion, "IPC_init_sockets", 42), 38, QV_MSG_KEEP, 10093);
    ASSERT_NE(message, nullptr);
    CContext* context = message->GetContext();
    EXPECT_STREQ(context->FindItem(SourceModule)->GetString(), "qvnet.ipc");
    EXPECT_STREQ(context->FindItem(SourceFunction)->GetString(), "IPC_init_sockets");
    EXPECT_EQ(context->FindItem(SourceLine)->GetUInt32(), 42u);
    EXPECT_STREQ(message->GetText(), "The socket library could not be started (return code 10093)");
    delete message;
}

TEST_F(Raise, EveryCatalogEntryLoadsAndFormats)
{
    // Every number the library raises must have a loadable entry.
    const uint32_t numbers[] = {14,   30,   31,   33,   34,   38,   197,  206,  213,  218,  266,  267,  268,  269,
                                270,  271,  272,  273,  274,  275,  276,  277,  278,  279,  280,  281,  282,  283,
                                284,  285,  286,  287,  288,  289,  290,  380,  385,  386,  387,  394,  396,  542,
                                543,  869,  1072, 1077, 1084, 1085, 1086, 1087, 1088, 1091, 1093, 1096, 1104, 1105,
                                1106, 1107, 1108, 1109, 1112, 1129, 1130, 1136, 1149, 1150, 1158, 1159, 1160, 1161,
                                1162, 1163, 1164, 1236, 1237, 1238, 1239, 1240, 1241, 1425, 1451, 1506, 1507};
    CMessageFactory* factory = CMessageFactory::GetDefault();
    // Some entries read these two context items into their text, so they are set before every
    // entry is formatted.
    errors->SetItem(CContext::GetID("ErrQualifiedTableName"), CDataItem("CAT.SCH.TBL"));
    errors->SetItem(CContext::GetID("ErrColumnName"), CDataItem("COL1"));
    for (uint32_t number : numbers) {
        // Enough arguments of every kind for any entry: text arguments are only
        // read where the entry says text.
        CMessage* message = nullptr;
        const std::vector<CMessageDetail*>* details = nullptr;
        {
            // A null result means the number has no entry; the template then gives the severity,
            // the legacy number and the detail list checked below.
            CMessage* probe =
                factory->CreateMessage(new CSourceContext("qvtest", kVersion, "probe", 1), number, "t", "t", "t", "t");
            ASSERT_NE(probe, nullptr) << number;
            details = &probe->GetTemplate()->GetDetails();
            ASSERT_NE(probe->GetTemplate()->GetSeverity(), nullptr) << number;
            EXPECT_EQ(probe->GetTemplate()->GetLegacyNumber(), number);
            message = probe;
        }
        // Each detail must be text, a 32-bit or a 64-bit integer; any other type fails that
        // number.
        for (const CMessageDetail* detail : *details) {
            EXPECT_TRUE(detail->GetType() == StringType || detail->GetType() == Int32Type ||
                        detail->GetType() == Int64Type)
                << number;
        }
        const char* text = message->GetText();
        ASSERT_NE(text, nullptr) << number;
        EXPECT_NE(text[0], '\0') << number;
        delete message;
    }
}

} // namespace
