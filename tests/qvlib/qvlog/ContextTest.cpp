// Context item ids, the name registry, the sparse array and the contexts that
// describe a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ChildRun.h"
#include "qvlib/qvlog/checksum.h"
#include "qvlib/qvlog/msgContext.h"

namespace {

// Pairs a catalog name with the id the registry must give it; each pair is checked in both
// directions.
struct IdCase {
    const char* name;
    ContextItemID id;
};

// The ids the catalog relies on: the low 28 bits of the CRC-32 of the name.
const IdCase kIds[] = {
    {"abc", 0x52441C2},
    {"AppInstance", 0x4CF3D6F},
    {"AppInstanceDescription", 0xC208168},
    {"AppOperatingNormally", 0xC0D29AC},
    {"AppStartTime", 0x2264DB1},
    {"BuildApplication", 0x4685BAA},
    {"BuildConfig", 0xF5A3E0A},
    {"BuildDBMS", 0xFAA1083},
    {"BuildDBMSVersion", 0x84F20F4},
    {"BuildDateTime", 0x14DCA6},
    {"BuildHostName", 0x6B6DA7D},
    {"BuildOS", 0xA984AA3},
    {"BuildOSArch", 0x567EA29},
    {"BuildVersion", 0x631D7DB},
    {"ErrAppErrorText", 0xD619CA0},
    {"ErrOSErrorCode", 0xCBFB9A0},
    {"ErrOSErrorText", 0x212EFF},
    {"ErrSQLErrorCode", 0x4014A3D},
    {"ErrSQLErrorText", 0x89FDD62},
    {"MessageDetails", 0xEEB3042},
    {"MessageTime", 0xD642BBA},
    {"ProcessClockTime", 0xAC211C7},
    {"ProcessCommandLine", 0x1AA1504},
    {"ProcessExecutable", 0xA508DE},
    {"ProcessExecutableDir", 0xB94F9C5},
    {"ProcessHostName", 0x8E0084F},
    {"ProcessID", 0x755D24E},
    {"ProcessMemoryPhysical", 0xD18EEBD},
    {"ProcessMemoryVirtual", 0xBB2F5A3},
    {"ProcessOSArch", 0x60174F1},
    {"ProcessOSName", 0x3028BD},
    {"ProcessOSUptime", 0x816C7E6},
    {"ProcessOSVersion", 0xE4879E0},
    {"ProcessSystemTime", 0x95E5685},
    {"ProcessUserTime", 0x458286A},
    {"ProcessWorkingDir", 0x7855929},
    {"SourceFunction", 0x32B55A6},
    {"SourceID", 0xC0D187E},
    {"SourceLine", 0x2E404A3},
    {"SourceModule", 0x89CF45},
    {"ThreadBacktrace", 0xC8C2C75},
    {"ThreadID", 0x761F67F},
};

// GetID runs before GetName for each pair, so the reverse lookup can rest on the registration made
// by that same call.
TEST(ContextItemId, MatchesCrc32OfTheName)
{
    for (const IdCase& c : kIds) {
        EXPECT_EQ(CContext::GetID(c.name), c.id) << c.name;
        EXPECT_STREQ(CContext::GetName(c.id), c.name) << c.name;
    }
}

// crc32Update only advances the register: the caller seeds it with 0xFFFFFFFF and inverts the
// result. crc64Update is checked with a zero seed and no final inversion.
TEST(ContextItemId, CrcStepMatchesTheStandardCheckValue)
{
    // The standard check value of CRC-32 over "123456789".
    EXPECT_EQ(crc32Update(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
    // The reflected 64-bit CRC of polynomial 0xAD93D23594C935A9, no inversion.
    EXPECT_EQ(crc64Update(0, "123456789", 9), 0xE9C6D914C4B8D9CAull);
}

TEST(ContextItemId, RepeatedRegistrationKeepsTheFirstName)
{
    // Static storage matters: GetName is compared by pointer below, so the registry holds this
    // very text, which must outlive every later lookup.
    static const char name[] = "QvlogTestRegisteredName";
    ContextItemID id = CContext::GetID(name);
    EXPECT_LE(id, 0x0FFFFFFFu);
    std::string copy(name);
    // Registering equal text from another buffer yields the same id and keeps the first text.
    EXPECT_EQ(CContext::GetID(copy.c_str()), id);
    EXPECT_EQ(CContext::GetName(id), name); // the first text is kept, not the copy
    // An in-range id that this test expects no name to own gives nullptr.
    EXPECT_EQ(CContext::GetName(0x0FFFFFFE), nullptr);
}

TEST(SparseArray, GrowsAndKeepsEveryKey)
{
    SparseArray<int, uint32_t> table;
    EXPECT_EQ(table.GetMask(), 255u);
    for (uint32_t k = 1; k <= 256; ++k)
        table[k * 7919] = static_cast<int>(k);
    // The mask is the slot count minus one: a new table has 256 slots, 256 keys already double it
    // to 512, and 512 keys double it again to 1024.
    EXPECT_EQ(table.GetMask(), 511u);
    for (uint32_t k = 257; k <= 512; ++k)
        table[k * 7919] = static_cast<int>(k);
    EXPECT_EQ(table.GetMask(), 1023u);
    // Every key keeps its value through both growths, so each resize moves all entries.
    for (uint32_t k = 1; k <= 512; ++k) {
        int value = 0;
        ASSERT_TRUE(table.Find(k * 7919, value)) << k;
        EXPECT_EQ(value, static_cast<int>(k));
    }
    unsigned visited = 0;
    // Iteration yields stored entries only: 512 inserts, 512 visits.
    for (auto& entry : table) {
        (void)entry;
        ++visited;
    }
    EXPECT_EQ(visited, 512u);
}

TEST(SparseArray, RemovedEntryIsReusedAndAbsentKeyIsRefused)
{
    SparseArray<int, uint32_t> table;
    int value = 0;
    EXPECT_FALSE(table.Remove(42, value));
    table[42] = 1;
    // Lookup with false does not insert; it gives the address of the slot's entry pointer, or
    // nullptr when the key is absent.
    SparseArrayEntry<int, uint32_t>* entry = *table.Lookup(42, false);
    EXPECT_TRUE(table.Remove(42, value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Lookup(42, false), nullptr);
    table[77] = 2;
    // The entry freed by Remove is reused for the next key, 77, instead of a new one.
    EXPECT_EQ(*table.Lookup(77, false), entry);
    table.Clear();
    EXPECT_FALSE(table.Find(77, value));
}

TEST(Context, SetItemReplacesValueAndType)
{
    CContext context;
    ContextItemID id = CContext::GetID("QvlogTestItem");
    context.SetItem(id, CDataItem(static_cast<int32_t>(5)));
    ASSERT_NE(context.FindItem(id), nullptr);
    EXPECT_EQ(context.FindItem(id)->GetInt32(), 5);
    // SetItem on a present id changes value and type in place: int32 5 becomes a string, and the
    // own count stays 1.
    context.SetItem(id, CDataItem("text", true));
    EXPECT_EQ(context.FindItem(id)->GetType(), StringType);
    EXPECT_STREQ(context.FindItem(id)->GetString(), "text");
    EXPECT_EQ(context.GetItemCount(false), 1u);
    EXPECT_TRUE(context.RemoveItem(id));
    // Removing the same id a second time returns false.
    EXPECT_FALSE(context.RemoveItem(id));
    EXPECT_EQ(context.FindItem(id), nullptr);
}

TEST(Context, SourceContextAnswersWithoutEarlierLookups)
{
    // The four constructor arguments become four items, module at index 0 through line at index 3,
    // found without any earlier GetID call.
    CSourceContext source("qvtest", "ContextTest.cpp 1.0", "SourceContextAnswers", 123);
    EXPECT_EQ(source.GetItemCount(true), 4u);
    CContextItem* line = source.FindItem(SourceLine);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetUInt32(), 123u);
    EXPECT_EQ(source.GetItemID(0), static_cast<ContextItemID>(SourceModule));
    EXPECT_EQ(source.GetItemID(3), static_cast<ContextItemID>(SourceLine));
    EXPECT_STREQ(source.FindItem(SourceFunction)->GetString(), "SourceContextAnswers");
}

TEST(Context, MessageContextCountsDirectChildrenOnly)
{
    CMessageContext context(new CSourceContext("qvtest", "ContextTest.cpp 1.0", "MessageContext", 7));
    // 2 own, 3 of the error context, 4 of the source, 4 own items of the
    // application context; not the build and process items below it.
    EXPECT_EQ(context.GetItemCount(true), 13u);
    EXPECT_EQ(context.GetItemCount(false), 2u);
    // FindItem reaches deeper than the count: BuildVersion lies below the application context yet
    // is still found.
    CContextItem* version = context.FindItem(BuildVersion);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetType(), StringType);
    // Index 13 is one past the last counted item; out-of-range indexes give id 0.
    EXPECT_EQ(context.GetItemID(13), 0u);
    EXPECT_EQ(context.GetItemID(1000), 0u);
    std::set<ContextItemID> ids;
    // Thirteen distinct ids show that no item is counted twice across the children.
    for (unsigned i = 0; i < 13; ++i)
        ids.insert(context.GetItemID(i));
    EXPECT_EQ(ids.size(), 13u);
    EXPECT_EQ(ids.count(SourceLine), 1u);
    EXPECT_EQ(ids.count(ErrOSErrorCode), 1u);
    EXPECT_EQ(ids.count(AppInstance), 1u);
}

TEST(Context, ErrorContextOutlivesTheMessageContext)
{
    CErrorContext* errors = CErrorContext::GetErrorContext();
    ASSERT_NE(errors, nullptr);
    {
        // Built and destroyed inside this block, so the checks below run after its destructor.
        CMessageContext context(new CSourceContext("qvtest", "v", "f", 1));
    }
    // Still usable: a message context never deletes the error context.
    EXPECT_NE(errors->FindItem(ErrOSErrorCode), nullptr);
    EXPECT_EQ(CErrorContext::GetErrorContext(), errors);
}

TEST(ErrorContext, OSErrorTextFollowsTheSavedCode)
{
    CErrorContext* errors = CErrorContext::GetErrorContext();
    // After ENOENT is saved as the code, the text item reads the C library's text for that code.
    errors->SetItem(ErrOSErrorCode, CDataItem(static_cast<uint32_t>(ENOENT)));
    CContextItem* text = errors->FindItem(ErrOSErrorText);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetString(), "No such file or directory");
    // An argument of 0 takes the current errno instead.
    errno = EACCES;
    EXPECT_STREQ(errors->GetOSErrorText(0), "Permission denied");
}

TEST(AppContext, DescribesThisProcess)
{
    CAppContext& app = CAppContext::GetAppContext();
    EXPECT_STREQ(app.FindItem(BuildApplication)->GetString(), "korvessa");
    EXPECT_STREQ(app.FindItem(BuildConfig)->GetString(), "Debug");
    EXPECT_STREQ(app.FindItem(BuildOS)->GetString(), "Linux");
    EXPECT_STREQ(app.FindItem(ProcessOSName)->GetString(), "Linux");
    EXPECT_EQ(app.FindItem(ProcessID)->GetUInt32(), static_cast<uint32_t>(getpid()));
    std::string exe = app.FindItem(ProcessExecutable)->GetString();
    std::string dir = app.FindItem(ProcessExecutableDir)->GetString();
    // The directory is stored without a trailing slash and forms the start of the executable path.
    EXPECT_EQ(exe.substr(0, dir.size() + 1), dir + "/");
    EXPECT_NE(exe.find("qvlog_context_test"), std::string::npos);
    EXPECT_NE(std::string(app.FindItem(ProcessCommandLine)->GetString()).find("qvlog_context_test"), std::string::npos);
    EXPECT_TRUE(app.FindItem(AppOperatingNormally)->GetBoolean());
    EXPECT_GT(app.FindItem(ProcessMemoryPhysical)->GetUInt32(), 0u);
    EXPECT_GE(app.FindItem(ProcessClockTime)->GetDateTime().tv_sec, 0);
}

// Started again with a long argument by the test below, this program only
// reports whether it holds the command line cut to 4095 characters.
const bool g_commandLineChild = [] {
    // Static initialization runs in every launch; with the variable set, this process is the child
    // and exits before any test runs.
    if (std::getenv("QVLOG_COMMAND_LINE_CHILD")) {
        std::string line = CAppContext::GetAppContext().FindItem(ProcessCommandLine)->GetString();
        // A 5000-character argument alone exceeds 4095, so a 4095-character line ending in 'a'
        // shows the cut fell inside it.
        std::exit(line.size() == 4095 && line.back() == 'a' ? 0 : 1);
    }
    return true;
}();

TEST(AppContext, CommandLineOf5000CharactersIsHeldAsItsFirst4095)
{
    std::string exe = CAppContext::GetAppContext().FindItem(ProcessExecutable)->GetString();
    ChildOptions child;
    child.setEnv = {"QVLOG_COMMAND_LINE_CHILD=1"};
    // The child is this same binary; the variable makes it run the check above instead of the
    // tests.
    const ChildResult result = runChild(exe, {std::string(5000, 'a')}, child);
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST(AppContext, OnlyTheInstanceItemsCanBeSet)
{
    CAppContext& app = CAppContext::GetAppContext();
    EXPECT_TRUE(app.SetItemText(AppInstance, "node-1"));
    EXPECT_STREQ(app.FindItem(AppInstance)->GetString(), "node-1");
    EXPECT_TRUE(app.SetItemValue(AppOperatingNormally, CDataItem(false)));
    EXPECT_FALSE(app.FindItem(AppOperatingNormally)->GetBoolean());
    // Build and process items refuse changes: the setters return false.
    EXPECT_FALSE(app.SetItemText(BuildVersion, "x"));
    EXPECT_FALSE(app.SetItemValue(ProcessID, CDataItem(static_cast<uint32_t>(1))));
    // The application context is one object for the whole process, so both instance items are put
    // back for the other tests.
    app.SetItemValue(AppOperatingNormally, CDataItem(true));
    app.SetItemText(AppInstance, "");
}

} // namespace

// Outside the anonymous namespace, so that the test body has a symbol name.
TEST(ThreadContext, BacktraceStartsAtItsCaller)
{
    CThreadContext context;
    CContextItem* id = context.FindItem(ThreadID);
    ASSERT_NE(id, nullptr);
    EXPECT_GT(id->GetUInt64(), 0u);
    CContextItem* trace = context.FindItem(ThreadBacktrace);
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->GetType(), ArrayType);
    const CDataItemArray& frames = *trace->GetArray();
    ASSERT_FALSE(frames.empty());
    std::string first = frames.front().GetString();
    // The first frame is this test body, found by its generated function name, so the capture
    // leaves out its own frames; no frame may name captureBacktrace.
    EXPECT_NE(first.find("ThreadContext_BacktraceStartsAtItsCaller"), std::string::npos) << first;
    for (const CDataItem& frame : frames) {
        EXPECT_EQ(std::string(frame.GetString()).find("captureBacktrace"), std::string::npos);
    }
}
