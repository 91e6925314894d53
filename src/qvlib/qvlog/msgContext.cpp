/*
 * Holds diagnostic key/value items in a tree of contexts. Each context owns its items by id and
 * searches its own items before those of each child. Item ids come from a CRC-32 of the item name,
 * and a locked process-wide registry maps ids back to names. A message context links the calling
 * thread's error context, an optional source context and the single application context. The
 * application context in turn holds build facts and process facts; the process facts are read at
 * construction or refreshed per thread on each lookup. Per-thread error contexts collect raised
 * messages and run their actions phase by phase. Thread contexts capture and symbolize a back
 * trace when constructed.
 */
#include "qvlib/qvlog/msgContext.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/os/BackTrace.h"
#include "platform/os/HostDescription.h"
#include "platform/os/ProcFigures.h"
#include "platform/os/ProgramFile.h"
#include "qvlib/qvlog/checksum.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/MultiThreading.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timeutl.h"

#ifndef KORV_BUILD_HOST
#define KORV_BUILD_HOST "unknown"
#endif
#ifndef KORV_BUILD_OS
#define KORV_BUILD_OS "Linux"
#endif
#ifndef KORV_BUILD_ARCH
#define KORV_BUILD_ARCH "x86_64"
#endif
#ifndef KORV_BUILD_TIME
#define KORV_BUILD_TIME 0
#endif

namespace {

// ---- name registry ---------------------------------------------------------

struct NameRegistry {
    // Guards the map, since GetID and GetName may run on any thread.
    std::mutex lock;
    // Holds the caller's name pointers, not copies. A name passed to GetID must therefore stay
    // valid for the rest of the process.
    std::map<ContextItemID, const char*> names;

    NameRegistry()
    {
        static const struct {
            ContextItemID id;
            const char* name;
        } predefined[] = {
            {AppInstance, "AppInstance"},
            {AppInstanceDescription, "AppInstanceDescription"},
            {AppOperatingNormally, "AppOperatingNormally"},
            {AppStartTime, "AppStartTime"},
            {BuildApplication, "BuildApplication"},
            {BuildConfig, "BuildConfig"},
            {BuildDBMS, "BuildDBMS"},
            {BuildDBMSVersion, "BuildDBMSVersion"},
            {BuildDateTime, "BuildDateTime"},
            {BuildHostName, "BuildHostName"},
            {BuildOS, "BuildOS"},
            {BuildOSArch, "BuildOSArch"},
            {BuildVersion, "BuildVersion"},
            {ErrAppErrorText, "ErrAppErrorText"},
            {ErrOSErrorCode, "ErrOSErrorCode"},
            {ErrOSErrorText, "ErrOSErrorText"},
            {ErrSQLErrorCode, "ErrSQLErrorCode"},
            {ErrSQLErrorText, "ErrSQLErrorText"},
            {MessageDetails, "MessageDetails"},
            {MessageTime, "MessageTime"},
            {ProcessClockTime, "ProcessClockTime"},
            {ProcessCommandLine, "ProcessCommandLine"},
            {ProcessExecutable, "ProcessExecutable"},
            {ProcessExecutableDir, "ProcessExecutableDir"},
            {ProcessHostName, "ProcessHostName"},
            {ProcessID, "ProcessID"},
            {ProcessMemoryPhysical, "ProcessMemoryPhysical"},
            {ProcessMemoryVirtual, "ProcessMemoryVirtual"},
            {ProcessOSArch, "ProcessOSArch"},
            {ProcessOSName, "ProcessOSName"},
            {ProcessOSUptime, "ProcessOSUptime"},
            {ProcessOSVersion, "ProcessOSVersion"},
            {ProcessSystemTime, "ProcessSystemTime"},
            {ProcessUserTime, "ProcessUserTime"},
            {ProcessWorkingDir, "ProcessWorkingDir"},
            {SourceFunction, "SourceFunction"},
            {SourceID, "SourceID"},
            {SourceLine, "SourceLine"},
            {SourceModule, "SourceModule"},
            {ThreadBacktrace, "ThreadBacktrace"},
            {ThreadID, "ThreadID"},
        };
        // emplace never replaces an existing key, so a repeated id keeps its first name.
        for (const auto& p : predefined)
            names.emplace(p.id, p.name);
    }
};

NameRegistry& nameRegistry()
{
    // Never deleted, so lookups during static destruction or after exit begins still find a live
    // registry.
    static NameRegistry* registry = new NameRegistry; // lives until the process ends
    return *registry;
}

} // namespace

// ---- CContextItem -----------------------------------------------------------

CContextItem::CContextItem(ContextItemID id, const char* text) : CDataItem(text), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, const char* text, bool copy) : CDataItem(text, copy), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, int32_t value) : CDataItem(value), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, uint32_t value) : CDataItem(value), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, uint64_t value) : CDataItem(value), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, bool value) : CDataItem(value), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, const DateTimeValue& value) : CDataItem(value), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, const qvTimeval& value) : CDataItem(value), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, CDataItemArray* array) : CDataItem(array), m_ID(id)
{ }
CContextItem::CContextItem(ContextItemID id, const CDataItem& value) : CDataItem(value), m_ID(id)
{ }
CContextItem::~CContextItem()
{ }

// ---- CContext ---------------------------------------------------------------

CContext::CContext() : m_OwnedByParent(true)
{
    // Creates the name registry before any item is added, so the predefined names are always
    // present.
    nameRegistry();
}

CContext::~CContext()
{
    for (auto& entry : m_Items)
        delete entry.value;
    m_Items.Clear();
    for (CContext* child : m_Children) {
        // Children flagged as not owned by their parent, such as error and application contexts,
        // are only unlinked here.
        if (child->IsOwnedByParent())
            delete child;
    }
    m_Children.clear();
}

ContextItemID CContext::GetID(const char* name)
{
    // Standard CRC-32 with the initial and final inversion, masked to the low 28 bits. For
    // example, "123456789" gives 0xCBF43926, which becomes id 0x0BF43926.
    ContextItemID id = (crc32Update(0xFFFFFFFFu, name, std::strlen(name)) ^ 0xFFFFFFFFu) & 0x0FFFFFFFu;
    NameRegistry& registry = nameRegistry();
    // The lock also covers the insert, so two threads registering one new name add only one entry.
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.names.find(id);
    if (found == registry.names.end()) {
        // Stores the pointer as it was given; see the registry's map.
        registry.names.emplace(id, name);
    } else if (std::strcmp(found->second, name) != 0) {
        // Two names with one id: the first keeps it.
#ifndef NDEBUG
        TDEBUG_assert("strcmp(item->second, name) == 0", __FILE__, __LINE__);
#endif
    }
    return id;
}

const char* CContext::GetName(ContextItemID id)
{
    NameRegistry& registry = nameRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.names.find(id);
    return found == registry.names.end() ? nullptr : found->second;
}

void CContext::AddItem(CContextItem* item)
{
    // operator[] creates an empty slot for a new id. The item then takes that slot.
    CContextItem*& slot = m_Items[item->GetID()];
    // An id added twice keeps the newer item; the older one is not leaked.
    if (slot && slot != item)
        delete slot;
    slot = item;
}

bool CContext::RemoveItem(ContextItemID id)
{
    CContextItem* item = nullptr;
    // Removes only from this context's own items, never from children.
    if (!m_Items.Remove(id, item))
        return false;
    delete item;
    return true;
}

void CContext::AddContext(CContext* child)
{
    // Children are kept in the order added, and this order is the search order for FindItem and
    // GetItemID.
    m_Children.push_back(child);
}

bool CContext::SetItem(ContextItemID id, const CDataItem& value)
{
    CContextItem* item = nullptr;
    if (m_Items.Find(id, item) && item) {
        // Assigns only the data part, so the item keeps its id and the pointer held for it stays
        // valid.
        static_cast<CDataItem&>(*item) = value;
    } else {
        AddItem(new CContextItem(id, value));
    }
    // Always true: a missing id is created.
    return true;
}

unsigned CContext::GetItemCount(bool includeChildren)
{
    unsigned count = m_Items.GetCount();
    if (includeChildren) {
        for (CContext* child : m_Children)
            count += child->GetItemCount(false);
    }
    return count;
}

// The flat index covers this context's own items in map order, then each child's items in turn.
// Example: with 2 own items and a first child of 3, index 4 becomes index 2 of that child. An
// index past the end gives 0.
ContextItemID CContext::GetItemID(unsigned index)
{
    unsigned own = CContext::GetItemCount(false);
    if (index < own) {
        for (auto& entry : m_Items) {
            if (index == 0)
                return entry.key;
            --index;
        }
        return 0;
    }
    index -= own;
    for (CContext* child : m_Children) {
        unsigned n = child->GetItemCount(false);
        if (index < n)
            return child->GetItemID(index);
        index -= n;
    }
    return 0;
}

CContextItem* CContext::FindItem(ContextItemID id)
{
    CContextItem* item = nullptr;
    // Own items come first, so an id held both here and in a child resolves to the item held here.
    if (m_Items.Find(id, item))
        return item;
    for (CContext* child : m_Children) {
        item = child->FindItem(id);
        if (item)
            return item;
    }
    return nullptr;
}

// ---- CSourceContext ---------------------------------------------------------

CSourceContext::CSourceContext(const char* module, const char* version, const char* function, int line)
    : m_Module(module), m_Version(version), m_Function(function), m_Line(line)
{ }

unsigned CSourceContext::GetItemCount(bool)
{
    // Always reports its four source items, whether or not FindItem has created them yet.
    return 4;
}

ContextItemID CSourceContext::GetItemID(unsigned index)
{
    switch (index) {
    case 0:
        return SourceModule;
    case 1:
        return SourceID;
    case 2:
        return SourceFunction;
    case 3:
        return SourceLine;
    default:
        // Index 4 and above fall through to the base walk, shifted past the four fixed ids.
        return CContext::GetItemID(index - 4);
    }
}

CContextItem* CSourceContext::FindItem(ContextItemID id)
{
    // Items are created on the first lookup, from the pointers given to the constructor. Null
    // texts become empty strings.
    if (m_Items.GetCount() == 0) {
        AddItem(new CContextItem(SourceModule, m_Module ? m_Module : ""));
        AddItem(new CContextItem(SourceID, m_Version ? m_Version : ""));
        AddItem(new CContextItem(SourceFunction, m_Function ? m_Function : ""));
        AddItem(new CContextItem(SourceLine, static_cast<uint32_t>(m_Line)));
    }
    return CContext::FindItem(id);
}

// ---- CMessageContext --------------------------------------------------------

CMessageContext::CMessageContext(CSourceContext* source) : m_Source(source)
{
    // Stays zero if qvGetTimeOfDay fails, because its result is not checked.
    qvTimeval now = {0, 0};
    qvGetTimeOfDay(&now);
    AddItem(new CContextItem(MessageTime, now));
    // Points at the member array, which lives exactly as long as this context.
    AddItem(new CContextItem(MessageDetails, &m_Arguments));
    CErrorContext* errorContext = CErrorContext::GetErrorContext();
    // Children are added in this order: the thread's error context, the source context, then the
    // application context. FindItem searches them in the same order.
    if (errorContext)
        AddContext(errorContext);
    // The source context keeps the owned-by-parent flag set by the CContext constructor, so the
    // base destructor deletes it with this message context.
    if (source)
        AddContext(source);
    AddContext(&CAppContext::GetAppContext());
}

CMessageContext::~CMessageContext()
{
    m_Arguments.clear();
}

// ---- CErrorContext ----------------------------------------------------------

namespace {

// One text buffer per thread: a caller reads the text on the thread that
// asked for it, and another thread's call never replaces it meanwhile.
thread_local std::string systemText;

struct ErrorContextRegistry {
    std::mutex lock;
    // Every live per-thread error context, kept so that DestroyAll can reach contexts of other
    // threads.
    std::vector<CErrorContext*> contexts;
};

ErrorContextRegistry& errorContextRegistry()
{
    static ErrorContextRegistry* registry = new ErrorContextRegistry;
    return *registry;
}

void forgetErrorContext(CErrorContext* context)
{
    ErrorContextRegistry& registry = errorContextRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto it = registry.contexts.begin(); it != registry.contexts.end(); ++it) {
        if (*it == context) {
            // Removes only the first match; each context is added once, in GetErrorContext.
            registry.contexts.erase(it);
            break;
        }
    }
}

// A thread's error context dies with the thread.
void destroyThreadErrorContext(CErrorContext* context)
{
    // Runs as the slot's destructor routine. The context is taken out of the registry before
    // deletion, so DestroyAll cannot delete it a second time.
    forgetErrorContext(context);
    delete context;
}

typedef qvs::qvlib::MultiThreading::ThreadLocalStorage<CErrorContext> ErrorContextSlot;
ErrorContextSlot* g_errorContextSlot = nullptr;
std::once_flag g_errorContextSlotOnce;

} // namespace

CErrorContext::CErrorContext() : m_AppErrorText(nullptr), m_OSErrorCode(nullptr), m_OSErrorText(nullptr)
{
    // Not owned by parent: message contexts that link it only unlink it when they die.
    SetOwnedByParent(false);
    // The three error items are kept as members so that FindItem can refresh the OS error text in
    // place.
    m_AppErrorText = new CContextItem(ErrAppErrorText, "");
    m_OSErrorCode = new CContextItem(ErrOSErrorCode, static_cast<uint32_t>(0));
    m_OSErrorText = new CContextItem(ErrOSErrorText, "");
    AddItem(m_AppErrorText);
    AddItem(m_OSErrorCode);
    AddItem(m_OSErrorText);
}

CErrorContext::~CErrorContext()
{
    // Deletes every message still held, since this context owns them.
    ClearMessages();
}

CErrorContext* CErrorContext::GetErrorContext()
{
    // Creates the slot exactly once, even when several threads make their first call together. The
    // slot is never freed.
    std::call_once(g_errorContextSlotOnce,
                   [] { g_errorContextSlot = new ErrorContextSlot(destroyThreadErrorContext); });
    // Without a working slot there is no error context, and callers such as CMessageContext skip
    // linking one.
    if (!g_errorContextSlot || !g_errorContextSlot->IsValid())
        return nullptr;
    CErrorContext* context = g_errorContextSlot->Get();
    if (!context) {
        context = new CErrorContext;
        // When the slot refuses the new context, it is deleted at once and never registered.
        if (!g_errorContextSlot->Set(context)) {
            delete context;
            return nullptr;
        }
        ErrorContextRegistry& registry = errorContextRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        // Registered only after Set succeeds, under the registry lock.
        registry.contexts.push_back(context);
    }
    return context;
}

void CErrorContext::DestroyAll()
{
    // Clears the calling thread's slot first, so its context is not left pointing at a deleted
    // object once the loop below runs.
    if (g_errorContextSlot)
        g_errorContextSlot->Set(nullptr);
    std::vector<CErrorContext*> contexts;
    {
        ErrorContextRegistry& registry = errorContextRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        // Swapping empties the registry under the lock. The deletes then run without holding it.
        contexts.swap(registry.contexts);
    }
    for (CErrorContext* context : contexts)
        delete context;
}

void CErrorContext::AddMessage(CMessage* message)
{
    // Null messages are ignored. Added messages become owned by this context.
    if (message)
        m_Messages.push_back(message);
}

const char* CErrorContext::GetMessageText(int index)
{
    if (m_Messages.empty())
        return nullptr;
    // A negative index means the newest message. An index past the end gives null.
    if (index < 0)
        return m_Messages.back()->GetText();
    if (static_cast<size_t>(index) >= m_Messages.size())
        return nullptr;
    return m_Messages[static_cast<size_t>(index)]->GetText();
}

void CErrorContext::ClearMessages()
{
    std::vector<CMessage*> messages;
    // Swaps the list out first, so m_Messages is already empty while the messages are being
    // deleted.
    messages.swap(m_Messages);
    for (CMessage* message : messages)
        delete message;
}

bool CErrorContext::ProcessMessages()
{
    // Each phase runs over every message, even after one fails. A failed phase stops the later
    // phases, so actions of phase 1 run only when all earlier phases succeeded for every message.
    static const int phases[] = {4, 2, 1};
    for (int phase : phases) {
        bool failed = false;
        for (CMessage* message : m_Messages) {
            if (!message->Process(phase))
                failed = true;
        }
        if (failed)
            return false;
    }
    return true;
}

void CErrorContext::TakeMessages(CErrorContext* other)
{
    if (!other || other == this)
        return;
    // Moves the pointers and so their ownership: other keeps none, and nothing is duplicated.
    m_Messages.insert(m_Messages.end(), other->m_Messages.begin(), other->m_Messages.end());
    other->m_Messages.clear();
}

const char* CErrorContext::GetOSErrorText(uint32_t code)
{
    // Code 0 means "use the current errno".
    const int error = code == 0 ? errno : static_cast<int>(code);
    // strerrordesc_np is a glibc call returning the description alone, without the error name.
    const char* text = strerrordesc_np(error);
    systemText = text ? text : "";
    // Trailing blanks, carriage returns and newlines are stripped, so the text prints on one line.
    while (!systemText.empty()) {
        const char last = systemText.back();
        if (last != ' ' && last != '\r' && last != '\n')
            break;
        systemText.pop_back();
    }
    return systemText.c_str();
}

CContextItem* CErrorContext::FindItem(ContextItemID id)
{
    if (id == ErrOSErrorText) {
        // The text is recomputed on every lookup of this id, so it always matches the code
        // currently stored.
        m_OSErrorText->SetString(GetOSErrorText(m_OSErrorCode->GetUInt32()));
    }
    return CContext::FindItem(id);
}

// ---- CBuildContext ----------------------------------------------------------

CBuildContext::CBuildContext()
{
    // Owned by the application context that adds it.
    SetOwnedByParent(true);
    AddItem(new CContextItem(BuildApplication, "korvessa", true));
    AddItem(new CContextItem(BuildVersion, "10.4.0.19", true));
    AddItem(new CContextItem(BuildConfig, "Debug", true));
    // The build time becomes whole seconds with zero nanoseconds. It is 0 unless KORV_BUILD_TIME
    // is defined at compile time.
    DateTimeValue built = {static_cast<int32_t>(KORV_BUILD_TIME), 0};
    AddItem(new CContextItem(BuildDateTime, built));
    AddItem(new CContextItem(BuildHostName, KORV_BUILD_HOST, true));
    AddItem(new CContextItem(BuildDBMS, "None", true));
    AddItem(new CContextItem(BuildDBMSVersion, "None", true));
    AddItem(new CContextItem(BuildOS, KORV_BUILD_OS, true));
    AddItem(new CContextItem(BuildOSArch, KORV_BUILD_ARCH, true));
}

// ---- CProcessContext --------------------------------------------------------

namespace {

// Texts fixed for the life of the process.
struct ProcessTexts {
    // Kept in a never-freed object so that the c_str pointers handed to context items stay valid
    // for the rest of the process.
    std::string osName, osArch, osVersion, hostName, executable, executableDir, commandLine, workingDir;
};

ProcessTexts& processTexts()
{
    static ProcessTexts* texts = new ProcessTexts;
    return *texts;
}

std::string readWorkingDir()
{
    // One extra byte for the terminator. getcwd fails, and this returns an empty string, when the
    // path does not fit.
    char buffer[PATH_MAX + 1];
    if (!getcwd(buffer, sizeof(buffer)))
        return std::string();
    return buffer;
}

DateTimeValue durationOf(const struct timeval& tv)
{
    // Microseconds times 1000 gives nanoseconds. For example, 3 s and 500 us become {3, 500000}.
    DateTimeValue value = {static_cast<int32_t>(tv.tv_sec), static_cast<int32_t>(tv.tv_usec * 1000)};
    return value;
}

bool readUptime(double& seconds)
{
    FILE* f = std::fopen("/proc/uptime", "r");
    if (!f)
        return false;
    bool ok = std::fscanf(f, "%lf", &seconds) == 1;
    std::fclose(f);
    return ok;
}

// Seconds since boot at which this process started.
bool readProcessStart(double& seconds)
{
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return false;
    char buffer[2048];
    size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // The name inside the parentheses may hold blanks or ')' itself, so parsing starts after the
    // last ')'.
    const char* p = std::strrchr(buffer, ')'); // the command name may hold blanks
    if (!p)
        return false;
    ++p;
    // Field 3 is the state; field 22 the start time in clock ticks.
    int field = 2;
    unsigned long long start = 0;
    // Each pass skips blanks and counts one field, for example "S" as field 3. On reaching field
    // 22 it reads that field as clock ticks.
    while (*p && field < 22) {
        while (*p == ' ')
            ++p;
        ++field;
        if (field == 22) {
            start = std::strtoull(p, nullptr, 10);
            break;
        }
        while (*p && *p != ' ')
            ++p;
    }
    // A text cut short before field 22 reports failure, and the caller falls back to zero.
    if (field != 22)
        return false;
    // Ticks divided by ticks per second. For example, 250 ticks at 100 per second are 2.5 s after
    // boot.
    seconds = static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return true;
}

uint32_t readStatusKilobytes(const char* key)
{
    uint64_t kilobytes = 0;
    if (!readProcessStatusFigure(key, &kilobytes))
        return 0;
    // Values beyond 32 bits are clamped to UINT32_MAX rather than wrapped. A failed read gives 0.
    return kilobytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(kilobytes);
}

DateTimeValue secondsToDateTime(double seconds)
{
    // Negative spans, such as from a process start read after the uptime, are clamped to zero.
    if (seconds < 0)
        seconds = 0;
    DateTimeValue value;
    value.tv_sec = static_cast<int32_t>(seconds);
    // The fraction becomes nanoseconds: 12.25 s gives {12, 250000000}.
    value.tv_nsec = static_cast<int32_t>((seconds - value.tv_sec) * 1e9);
    return value;
}

// The values computed anew at each lookup, one set per thread so that a
// thread never reads a value another thread is rewriting.
struct RefreshedItems {
    // Owns the working directory text that workingDirItem points at, until the next refresh on
    // this thread.
    std::string workingDir;
    CContextItem osUptime{ProcessOSUptime, DateTimeValue{0, 0}};
    CContextItem workingDirItem{ProcessWorkingDir, ""};
    CContextItem userTime{ProcessUserTime, DateTimeValue{0, 0}};
    CContextItem systemTime{ProcessSystemTime, DateTimeValue{0, 0}};
    CContextItem clockTime{ProcessClockTime, DateTimeValue{0, 0}};
    CContextItem memoryVirtual{ProcessMemoryVirtual, static_cast<uint32_t>(0)};
    CContextItem memoryPhysical{ProcessMemoryPhysical, static_cast<uint32_t>(0)};
};

// Created on the first refreshing lookup in each thread and freed when that thread ends.
thread_local std::unique_ptr<RefreshedItems> t_refreshed;

} // namespace

CProcessContext::CProcessContext()
    : m_OSUptime(nullptr), m_WorkingDir(nullptr), m_UserTime(nullptr), m_SystemTime(nullptr), m_ClockTime(nullptr),
      m_MemoryVirtual(nullptr), m_MemoryPhysical(nullptr)
{
    ProcessTexts& texts = processTexts();
    const HostDescription system = describeHost();
    // When the host description is unknown, the OS name, architecture and version stay empty
    // strings.
    if (system.known) {
        texts.osName = system.systemName;
        texts.osArch = system.machine;
        const ReleaseNumbers release = parseReleaseNumbers(system.release);
        // The version is built only when at least one release number was parsed. Missing parts
        // print as whatever parseReleaseNumbers left in them.
        if (release.count >= 1) {
            char version[64];
            std::snprintf(version, sizeof(version), "%u.%u.%u", release.major, release.minor, release.patch);
            texts.osVersion = version;
        }
    }
    char host[HOST_NAME_MAX + 1];
    if (gethostname(host, sizeof(host)) == 0) {
        // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
        host[HOST_NAME_MAX] = '\0';
        texts.hostName = host;
    }
    texts.executable = programFilePath();
    // The directory is everything before the last slash or backslash. A path with neither gives an
    // empty directory.
    size_t cut = texts.executable.find_last_of("/\\");
    texts.executableDir = cut == std::string::npos ? std::string() : texts.executable.substr(0, cut);
    if (FILE* f = std::fopen("/proc/self/cmdline", "r")) {
        char buffer[4096];
        size_t got = std::fread(buffer, 1, sizeof(buffer) - 1, f);
        std::fclose(f);
        // The arguments in /proc/self/cmdline end with NULs. Trailing NULs are dropped, and the
        // inner ones become spaces, so "ls\0-l\0" reads "ls -l".
        while (got > 0 && buffer[got - 1] == '\0')
            --got;
        for (size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\0')
                buffer[i] = ' ';
        }
        // got is at most 4095 from the fread limit, so the clamp never shortens the text further.
        texts.commandLine.assign(buffer, got > 4095 ? 4095 : got);
    }
    texts.workingDir = readWorkingDir();

    AddItem(new CContextItem(ProcessOSName, texts.osName.c_str()));
    AddItem(new CContextItem(ProcessOSArch, texts.osArch.c_str()));
    AddItem(new CContextItem(ProcessOSVersion, texts.osVersion.c_str()));
    // The refreshable items added here hold placeholder values. FindItem answers those ids from
    // the per-thread copies instead.
    m_OSUptime = new CContextItem(ProcessOSUptime, DateTimeValue{0, 0});
    AddItem(m_OSUptime);
    AddItem(new CContextItem(ProcessHostName, texts.hostName.c_str()));
    AddItem(new CContextItem(ProcessID, static_cast<uint32_t>(getpid())));
    AddItem(new CContextItem(ProcessExecutable, texts.executable.c_str()));
    AddItem(new CContextItem(ProcessExecutableDir, texts.executableDir.c_str()));
    AddItem(new CContextItem(ProcessCommandLine, texts.commandLine.c_str()));
    m_WorkingDir = new CContextItem(ProcessWorkingDir, texts.workingDir.c_str());
    AddItem(m_WorkingDir);
    m_UserTime = new CContextItem(ProcessUserTime, DateTimeValue{0, 0});
    AddItem(m_UserTime);
    m_SystemTime = new CContextItem(ProcessSystemTime, DateTimeValue{0, 0});
    AddItem(m_SystemTime);
    m_ClockTime = new CContextItem(ProcessClockTime, DateTimeValue{0, 0});
    AddItem(m_ClockTime);
    m_MemoryVirtual = new CContextItem(ProcessMemoryVirtual, static_cast<uint32_t>(0));
    AddItem(m_MemoryVirtual);
    m_MemoryPhysical = new CContextItem(ProcessMemoryPhysical, static_cast<uint32_t>(0));
    AddItem(m_MemoryPhysical);
}

CContextItem* CProcessContext::FindItem(ContextItemID id)
{
    switch (id) {
    case ProcessClockTime:
    case ProcessMemoryVirtual:
    case ProcessMemoryPhysical:
    case ProcessSystemTime:
    case ProcessUserTime:
    case ProcessWorkingDir:
    case ProcessOSUptime:
        // Only these seven ids are refreshed. All others come from the items stored at
        // construction.
        break;
    default:
        return CContext::FindItem(id);
    }
    if (!t_refreshed)
        t_refreshed.reset(new RefreshedItems);
    RefreshedItems& r = *t_refreshed;
    struct rusage usage;
    // Zeroed so that a failed getrusage yields zero times rather than garbage.
    std::memset(&usage, 0, sizeof(usage));
    switch (id) {
    case ProcessClockTime: {
        double now = 0, start = 0;
        // Clock time is the uptime minus the process start time since boot. When either read
        // fails, it is zero.
        if (readUptime(now) && readProcessStart(start)) {
            r.clockTime.SetDateTime(secondsToDateTime(now - start));
        } else {
            r.clockTime.SetDateTime(DateTimeValue{0, 0});
        }
        return &r.clockTime;
    }
    case ProcessMemoryVirtual:
        // VmData and VmRSS are read from the process status in kilobytes, clamped to 32 bits.
        r.memoryVirtual.SetUInt32(readStatusKilobytes("VmData"));
        return &r.memoryVirtual;
    case ProcessMemoryPhysical:
        r.memoryPhysical.SetUInt32(readStatusKilobytes("VmRSS"));
        return &r.memoryPhysical;
    case ProcessSystemTime:
        getrusage(RUSAGE_SELF, &usage);
        r.systemTime.SetDateTime(durationOf(usage.ru_stime));
        return &r.systemTime;
    case ProcessUserTime:
        getrusage(RUSAGE_SELF, &usage);
        r.userTime.SetDateTime(durationOf(usage.ru_utime));
        return &r.userTime;
    case ProcessWorkingDir:
        r.workingDir = readWorkingDir();
        r.workingDirItem.SetString(r.workingDir.c_str());
        return &r.workingDirItem;
    // Only ProcessOSUptime reaches here. Whole seconds are kept, and a failed read gives zero.
    default: {
        double up = 0;
        r.osUptime.SetDateTime(DateTimeValue{readUptime(up) ? static_cast<int32_t>(up) : 0, 0});
        return &r.osUptime;
    }
    }
}

// ---- CAppContext ------------------------------------------------------------

CAppContext::CAppContext() : m_Instance(nullptr), m_InstanceDescription(nullptr), m_OperatingNormally(nullptr)
{
    // The application context is shared by every message context, so none of them may delete it.
    SetOwnedByParent(false);
    m_Instance = new CContextItem(AppInstance, "");
    m_InstanceDescription = new CContextItem(AppInstanceDescription, "");
    AddItem(m_Instance);
    AddItem(m_InstanceDescription);
    qvTimeval now = {0, 0};
    // A failed clock read gives a zero start time, not an unset one.
    if (qvGetTimeOfDay(&now) != 0)
        now = qvTimeval{0, 0};
    AddItem(new CContextItem(AppStartTime, now));
    m_OperatingNormally = new CContextItem(AppOperatingNormally, true);
    AddItem(m_OperatingNormally);
    // Added in this order, so build items are found before process items, after the application's
    // own items.
    AddContext(new CBuildContext);
    AddContext(new CProcessContext);
}

CAppContext& CAppContext::GetAppContext()
{
    // Never deleted, so it outlives every message context that links it.
    static CAppContext* context = new CAppContext; // lives until the process ends
    return *context;
}

bool CAppContext::SetItemValue(ContextItemID id, const CDataItem& value)
{
    CContextItem* item = nullptr;
    // Only these three ids can be set. Any other id is refused with false.
    if (id == AppInstance) {
        item = m_Instance;
    } else if (id == AppInstanceDescription) {
        item = m_InstanceDescription;
    } else if (id == AppOperatingNormally) {
        item = m_OperatingNormally;
    } else {
        return false;
    }
    // Assigns only the data part, so the stored item keeps its id.
    static_cast<CDataItem&>(*item) = value;
    return true;
}

bool CAppContext::SetItemText(ContextItemID id, const char* text)
{
    if (id == AppInstance) {
        // The text is stored as a copy, and null becomes an empty string. AppOperatingNormally
        // cannot be set this way.
        m_Instance->SetString(text ? text : "", true);
    } else if (id == AppInstanceDescription) {
        m_InstanceDescription->SetString(text ? text : "", true);
    } else {
        return false;
    }
    return true;
}

namespace {
// The application context exists before main runs.
const CAppContext& g_appContextAtStart = CAppContext::GetAppContext();
} // namespace

// ---- CThreadContext and back traces -----------------------------------------

__attribute__((noinline)) int captureBacktrace(void** addresses, int maximum)
{
    if (maximum <= 0)
        return 0;
    void* frames[128];
    // One extra frame is requested for this routine's own frame, capped at the size of the local
    // array.
    int wanted = maximum + 1 < 128 ? maximum + 1 : 128;
    int count = captureFrames(frames, wanted);
    // Record nothing up to and including the frame that lies in this routine
    // (an instrumented build may put frames of its own before it).
    int first = 1;
    for (int i = 0; i < count; ++i) {
        Dl_info info;
        // dladdr gives the start of the symbol holding each address. A match with this function's
        // address marks its own frame; noinline keeps that frame present.
        if (dladdr(frames[i], &info) != 0 && info.dli_saddr == reinterpret_cast<void*>(&captureBacktrace)) {
            first = i + 1;
            break;
        }
    }
    int stored = 0;
    for (int i = first; i < count && stored < maximum; ++i)
        addresses[stored++] = frames[i];
    return stored;
}

char** symbolizeBacktrace(void* const* addresses, int count)
{
    if (count <= 0)
        return nullptr;
    const size_t textSize = 1024;
    // One allocation holds count pointers followed by count 1024-byte texts, so a single free
    // releases it all. With count 3 on a 64-bit build this is 3 × (8 + 1024) = 3096 bytes.
    size_t total = static_cast<size_t>(count) * (sizeof(char*) + textSize);
    char* block = static_cast<char*>(std::malloc(total));
    if (!block)
        return nullptr;
    char** texts = reinterpret_cast<char**>(block);
    char* text = block + static_cast<size_t>(count) * sizeof(char*);
    for (int i = 0; i < count; ++i, text += textSize) {
        texts[i] = text;
        char symbol[700];
        uintptr_t address = reinterpret_cast<uintptr_t>(addresses[i]);
        const FrameSymbol names = symbolizeFrame(address, false);
        if (!names.dynamicSymbol.empty()) {
            // A named frame prints as symbol+offset from the symbol's start. An unnamed one prints
            // <Unknown> and the address.
            std::snprintf(symbol, sizeof(symbol), "%s+0x%lx", names.dynamicSymbol.c_str(),
                          static_cast<unsigned long>(address - names.dynamicSymbolStart));
        } else {
            std::snprintf(symbol, sizeof(symbol), "<Unknown> 0x%016" PRIxPTR, address);
        }
        // Each line is "module(symbol) [address]", cut to 1024 bytes including the terminator.
        std::snprintf(text, textSize, "%s(%s) [0x%016" PRIxPTR "]", names.module.c_str(), symbol, address);
    }
    return texts;
}

__attribute__((noinline)) CThreadContext::CThreadContext()
{
    // Stores the kernel thread id from the gettid system call, widened to 64 bits.
    AddItem(new CContextItem(ThreadID, static_cast<uint64_t>(syscall(SYS_gettid))));
    void* addresses[100];
    int count = captureBacktrace(addresses, 100);
    char** texts = symbolizeBacktrace(addresses, count);
    if (texts) {
        // The first frame is this constructor itself.
        for (int i = 1; i < count; ++i)
            m_Backtrace.push_back(CDataItem(texts[i], true));
        // The strings are copied into the array items with copy set, so the block can be freed at
        // once.
        std::free(texts);
    }
    // The item points at the member array, which lives as long as this context.
    AddItem(new CContextItem(ThreadBacktrace, &m_Backtrace));
}

CThreadContext::~CThreadContext()
{ }
