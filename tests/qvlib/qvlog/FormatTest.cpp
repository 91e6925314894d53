// Formatting, severities and actions, against the test catalog qvlogtest.dat
// that the build puts next to this program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/msgAction.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

// The version text given to every source context; it reappears in the missing-item event text
// below.
const char* const kVersion = "FormatTest.cpp 1.0";

// This program reads the test catalog: its application name names the file.
const bool g_testCatalog = [] {
    // Runs at static initialization, so the application name that names the catalog file is set
    // before any test raises a message; the error log goes to /dev/null.
    CAppContext::GetAppContext().FindItem(BuildApplication)->SetString("qvlogtest");
    setenv("QVSERRLOG", "/dev/null", 1);
    return true;
}();

// Events are packed as number*10+severity; for example, number 1425 with severity 2 gives 14252. A
// one-digit severity keeps this packing unambiguous.
std::vector<std::pair<int, std::string>> g_events;
void collect(int number, int severity, const char* text)
{
    g_events.emplace_back(number * 10 + severity, text);
}

class Format : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events and the kept messages of the shared error context are cleared, so each test
        // starts empty.
        g_events.clear();
        errors = CErrorContext::GetErrorContext();
        errors->ClearMessages();
    }
    void TearDown() override
    {
        // Puts the process-wide callback record back to no callback, with output continuing.
        qvGetEventCallback()->eventCallback = nullptr;
        qvGetEventCallback()->continueAfterCallback = 1;
        errors->ClearMessages();
    }
    // With continueAfter 1, the normal output still follows the callback; with 0, the callback
    // takes its place.
    static void listen(int continueAfter)
    {
        qvGetEventCallback()->eventCallback = collect;
        qvGetEventCallback()->continueAfterCallback = continueAfter;
    }
    static CSourceContext* source(const char* function) { return new CSourceContext("qvtest", kVersion, function, 99); }

    CErrorContext* errors = nullptr;
};

TEST_F(Format, HexFlagsGiveFixedWidthDigits)
{
    // QV_MSG_KEEP returns the built message to the caller, who deletes it. The same 0x1234 is
    // printed at widths of 2, 4, 8 and 16 digits; the 2-digit form keeps only the low byte 34.
    CMessage* m = qvRaiseMessage(source("hex"), 1, QV_MSG_KEEP, 0x1234u, 0x1234u, 0x1234u,
                                 static_cast<uint64_t>(0x1234), 0x1234u);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetText(), "[34] [1234] [00001234] [0000000000001234] [<Unknown>]");
    delete m;
}

TEST_F(Format, ValuesOfEveryKind)
{
    CMessage* m = qvRaiseMessage(source("kinds"), 2, QV_MSG_KEEP, 2, static_cast<int64_t>(-1),
                                 ~static_cast<uint64_t>(0), 7u, "abc", static_cast<int32_t>(-5));
    ASSERT_NE(m, nullptr);
    // A boolean passed as 2 shows 1; all ones as uint64 shows -1; type code 12 is text.
    EXPECT_STREQ(m->GetText(), "[1] [-1] [-1] [7] [abc] [-5]");
    // A second GetText must give the same text as the first.
    const char* first = m->GetText();
    std::string copy = first;
    EXPECT_EQ(copy, m->GetText());
    delete m;
}

TEST_F(Format, MissingContextItemIsReportedAndFilledIn)
{
    // Registers the name only, so its id has a name to report yet no context holds it.
    CContext::GetID("QvlogTestNoSuchItem");
    // Continue 0 makes the events replace the normal output.
    listen(0);
    CMessage* text = qvRaiseMessage(source("missing"), 3, QV_MSG_KEEP, "x", "y");
    CMessage* number = qvRaiseMessage(source("missing"), 4, QV_MSG_KEEP, "x", "y");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(text->GetText(), "[x] [y] [<Missing>]");
    // A missing item fills a text slot with <Missing> and a numeric slot with 0, with one event
    // for each message.
    EXPECT_STREQ(number->GetText(), "[x] [y] [0]");
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].first, 1425 * 10 + 2);
    EXPECT_EQ(g_events[0].second,
              "Argument 3 of the message raised at line 99 of FormatTest.cpp 1.0 names the context item "
              "QvlogTestNoSuchItem, which no context holds");
    delete text;
    delete number;
}

TEST_F(Format, BadPatternGivesEmptyText)
{
    // Message 15's pattern cannot be formatted, yet a message with empty text is still returned.
    CMessage* m = qvRaiseMessage(source("bad"), 15, QV_MSG_KEEP, "x");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetText(), "");
    delete m;
}

TEST_F(Format, SeverityByClassAndCode)
{
    CMessageFactory* factory = CMessageFactory::GetDefault();
    // Code 777 has its own severity; code 001 and a null code fall back to the class default, and
    // an unknown class gives nullptr.
    ASSERT_NE(factory->GetSeverity("TT", "777"), nullptr);
    EXPECT_STREQ(factory->GetSeverity("TT", "777")->GetName(), "Warn");
    EXPECT_STREQ(factory->GetSeverity("TT", "001")->GetName(), "Quiet");
    EXPECT_STREQ(factory->GetSeverity("TT", nullptr)->GetName(), "Quiet");
    EXPECT_EQ(factory->GetSeverity("ZZ", nullptr), nullptr);
    // An unknown severity name is refused, and code 778 keeps the class default.
    EXPECT_FALSE(factory->SetSeverity("TT", "778", "NoSuchSeverity"));
    EXPECT_STREQ(factory->GetSeverity("TT", "778")->GetName(), "Quiet");
}

TEST_F(Format, ThreadContextOnlyWhenNeeded)
{
    // Quiet has no action of phase 2 or 1: no thread context.
    CMessage* quiet = qvRaiseMessage(source("quiet"), 1, QV_MSG_KEEP, 1u, 1u, 1u, static_cast<uint64_t>(1), 1u);
    EXPECT_EQ(quiet->GetContext()->FindItem(ThreadID), nullptr);
    delete quiet;
    // A detail that names the back trace brings one.
    CMessage* traced = qvRaiseMessage(source("traced"), 10, QV_MSG_KEEP);
    CContextItem* trace = traced->GetContext()->FindItem(ThreadBacktrace);
    ASSERT_NE(trace, nullptr);
    ASSERT_FALSE(trace->GetArray()->empty());
    std::string all;
    for (const CDataItem& frame : *trace->GetArray())
        all += std::string(frame.GetString()) + "\n";
    EXPECT_NE(all.find("CreateMessage"), std::string::npos) << all;
    EXPECT_NE(all.find("qvRaiseMessage("), std::string::npos) << all;
    // The trace starts at AddThreadContext and reaches back through CreateMessage and
    // qvRaiseMessage; the parenthesis matches that function itself rather than a longer name
    // starting with it.
    EXPECT_NE(std::string(trace->GetArray()->front().GetString()).find("AddThreadContext"), std::string::npos) << all;
    EXPECT_EQ(all.find("captureBacktrace"), std::string::npos) << all;
    delete traced;
    // A severity that can end the process brings one.
    CMessage* ending = qvRaiseMessage(source("ending"), 9, QV_MSG_KEEP);
    EXPECT_NE(ending->GetContext()->FindItem(ThreadID), nullptr);
    delete ending;
}

TEST_F(Format, InfoWithoutLegacyNumberUsesTheMessageId)
{
    listen(1);
    testing::internal::CaptureStdout();
    // QV_MSG_POST returns nullptr instead of the message.
    EXPECT_EQ(qvRaiseMessage(source("info"), 5, QV_MSG_POST, "x"), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_events.size(), 2u); // the legacy output, then its console line
    // Without a legacy number, the event carries number 0 and severity 1, and the console line
    // shows the message id AB-123 instead.
    EXPECT_EQ(g_events[0].first, 0 * 10 + 1);
    EXPECT_EQ(g_events[0].second, "Information x");
    EXPECT_NE(out.find(" QVS INFO     AB-123  Information x.\n"), std::string::npos) << out;
}

TEST_F(Format, ReportWritesIdAndTextToStandardOutput)
{
    listen(1);
    testing::internal::CaptureStdout();
    qvRaiseMessage(source("report"), 6, QV_MSG_POST, "here");
    std::string out = testing::internal::GetCapturedStdout();
    // The report action writes id and text straight to stdout and raises no event, even with a
    // listener installed.
    EXPECT_EQ(out, "RP-006: Reported here\n");
    EXPECT_TRUE(g_events.empty());
}

TEST_F(Format, WarnThenEndExitsWithTwelve)
{
    // EXPECT_EXIT runs the raise in a child process, which must exit with status 12.
    EXPECT_EXIT(qvRaiseMessage(source("end"), 7, QV_MSG_POST), ::testing::ExitedWithCode(12), "");
}

TEST_F(Format, AbendActionExitsWithOne)
{
    EXPECT_EXIT(qvRaiseMessage(source("abend"), 12, QV_MSG_POST, "now"), ::testing::ExitedWithCode(1), "");
}

TEST_F(Format, FailedFirstPhaseStopsTheLaterPhases)
{
    // Kept messages are added to the shared list and then processed together.
    errors->AddMessage(qvRaiseMessage(source("fails"), 8, QV_MSG_KEEP));
    errors->AddMessage(qvRaiseMessage(source("would end"), 9, QV_MSG_KEEP));
    // Had phase 1 run, "End" would have ended this process.
    EXPECT_FALSE(errors->ProcessMessages());
    errors->ClearMessages();
    listen(0);
    errors->AddMessage(qvRaiseMessage(source("info"), 5, QV_MSG_KEEP, "kept"));
    // After the list is cleared, an Info message processes successfully, raises one event and
    // stays in the list.
    EXPECT_TRUE(errors->ProcessMessages());
    EXPECT_EQ(g_events.size(), 1u);
    EXPECT_NE(errors->GetMessageText(-1), nullptr); // still kept
}

TEST_F(Format, TakeMessagesMovesTheList)
{
    CErrorContext other;
    other.AddMessage(qvRaiseMessage(source("a"), 5, QV_MSG_KEEP, "a"));
    other.AddMessage(qvRaiseMessage(source("b"), 5, QV_MSG_KEEP, "b"));
    // TakeMessages appends the other list in order and leaves it empty; taking from itself keeps
    // the count at 2.
    errors->TakeMessages(&other);
    EXPECT_EQ(other.GetMessageText(-1), nullptr);
    EXPECT_STREQ(errors->GetMessageText(0), "Information a");
    EXPECT_STREQ(errors->GetMessageText(-1), "Information b");
    errors->TakeMessages(errors);
    EXPECT_EQ(errors->GetMessageCount(), 2u);
}

TEST_F(Format, FlatRecordHoldsTheMessage)
{
    CAppContext::GetAppContext().SetItemText(AppInstance, "inst-1");
    CMessage* m = qvRaiseMessage(source("record"), 5, QV_MSG_KEEP, "r");
    // BuildRecord returns one block freed with std::free; class and code are fixed-width fields
    // read by length, not terminated strings.
    void* block = m->BuildRecord();
    ASSERT_NE(block, nullptr);
    const qvMessageRecord* record = static_cast<const qvMessageRecord*>(block);
    EXPECT_EQ(std::string(record->messageClass, 2), "AB");
    EXPECT_EQ(std::string(record->messageCode, 3), "123");
    EXPECT_STREQ(record->severityName, "Info");
    EXPECT_STREQ(record->text, "Information r");
    EXPECT_STREQ(record->appInstance, "inst-1");
    EXPECT_STREQ(record->appInstanceDescription, "");
    // Only checks for a plausible current time in seconds.
    EXPECT_GT(record->messageTime, 1600000000);
    // One block: the texts lie inside it.
    EXPECT_GT(record->text, static_cast<const char*>(block));
    std::free(block);
    delete m;
    CAppContext::GetAppContext().SetItemText(AppInstance, "");
}

TEST_F(Format, SourceContextReport)
{
    testing::internal::CaptureStdout();
    qvRaiseMessage(source("SourceReporter"), 13, QV_MSG_POST, "s");
    std::string out = testing::internal::GetCapturedStdout();
    // The report begins with a blank line and the heading, with names padded to a fixed column and
    // values in brackets.
    EXPECT_EQ(out.find("\nSource Context :\n"), 0u) << out;
    EXPECT_NE(out.find("  SourceFunction          : [SourceReporter]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  SourceLine              : [99]\n"), std::string::npos) << out;
}

TEST_F(Format, AllContextReportHasTypeLabels)
{
    testing::internal::CaptureStdout();
    qvRaiseMessage(source("AllReporter"), 14, QV_MSG_POST, "s");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  MessageTime             : DateTime    : ["), std::string::npos) << out;
    EXPECT_NE(out.find("  SourceModule            : string      : [qvtest]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  ErrOSErrorCode          : uint32_t    : ["), std::string::npos) << out;
    // BuildApplication shows the name set at static initialization above.
    EXPECT_NE(out.find("  BuildApplication        : string      : [qvlogtest]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  MessageDetails          : array       : [1] elements\n"), std::string::npos) << out;
}

TEST_F(Format, PrintedItemForms)
{
    CContext context;
    ContextItemID when = CContext::GetID("QvlogTestWhen");
    ContextItemID list = CContext::GetID("QvlogTestList");
    ContextItemID flag = CContext::GetID("QvlogTestFlag");
    CDataItemArray empty;
    context.AddItem(new CContextItem(when, DateTimeValue{5, 0}));
    context.AddItem(new CContextItem(list, &empty));
    context.AddItem(new CContextItem(flag, true));
    testing::internal::CaptureStdout();
    // The third argument prints the name, or else blanks its column; the fourth adds the type
    // label. DateTime {5,0} prints as 5.000000000, with nine fraction digits.
    qvPrintContextItem(&context, when, true, true);
    qvPrintContextItem(&context, list, true, false);
    qvPrintContextItem(&context, flag, false, true);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "  QvlogTestWhen           : DateTime    : [5.000000000]\n"
                   "  QvlogTestList           : [0] elements\n"
                   "                          : Boolean     : [true]\n");
}

} // namespace
