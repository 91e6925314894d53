// Message contexts: named, typed values that describe where, when and in which
// process and thread a message was raised. A context holds items keyed by
// ContextItemID and has child contexts; looking an id up searches the context,
// then its children in order.
//
// Also here: the error context (one per thread) that keeps raised messages for
// the caller, and the application, build, process and thread contexts.
#ifndef QVLIB_QVLOG_MSGCONTEXT_H
#define QVLIB_QVLOG_MSGCONTEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "qvlib/qvlog/CDataItem.h"
#include "qvlib/qvlog/SparseArray.h"

class CMessage;

// The low 28 bits of the CRC-32 of an item's name.
typedef uint32_t ContextItemID;

enum : ContextItemID {
    AppInstance = 0x4CF3D6F,
    AppInstanceDescription = 0xC208168,
    AppOperatingNormally = 0xC0D29AC,
    AppStartTime = 0x2264DB1,
    BuildApplication = 0x4685BAA,
    BuildConfig = 0xF5A3E0A,
    BuildDBMS = 0xFAA1083,
    BuildDBMSVersion = 0x84F20F4,
    BuildDateTime = 0x14DCA6,
    BuildHostName = 0x6B6DA7D,
    BuildOS = 0xA984AA3,
    BuildOSArch = 0x567EA29,
    BuildVersion = 0x631D7DB,
    ErrAppErrorText = 0xD619CA0,
    ErrOSErrorCode = 0xCBFB9A0,
    ErrOSErrorText = 0x212EFF,
    ErrSQLErrorCode = 0x4014A3D,
    ErrSQLErrorText = 0x89FDD62,
    MessageDetails = 0xEEB3042,
    MessageTime = 0xD642BBA,
    ProcessClockTime = 0xAC211C7,
    ProcessCommandLine = 0x1AA1504,
    ProcessExecutable = 0xA508DE,
    ProcessExecutableDir = 0xB94F9C5,
    ProcessHostName = 0x8E0084F,
    ProcessID = 0x755D24E,
    ProcessMemoryPhysical = 0xD18EEBD,
    ProcessMemoryVirtual = 0xBB2F5A3,
    ProcessOSArch = 0x60174F1,
    ProcessOSName = 0x3028BD,
    ProcessOSUptime = 0x816C7E6,
    ProcessOSVersion = 0xE4879E0,
    ProcessSystemTime = 0x95E5685,
    ProcessUserTime = 0x458286A,
    ProcessWorkingDir = 0x7855929,
    SourceFunction = 0x32B55A6,
    SourceID = 0xC0D187E,
    SourceLine = 0x2E404A3,
    SourceModule = 0x89CF45,
    ThreadBacktrace = 0xC8C2C75,
    ThreadID = 0x761F67F
};

// A typed value under its id.
class CContextItem : public CDataItem {
public:
    CContextItem(ContextItemID id, const char* text); // referred to
    CContextItem(ContextItemID id, const char* text, bool copy); // copied when copy is true
    CContextItem(ContextItemID id, int32_t value);
    CContextItem(ContextItemID id, uint32_t value);
    CContextItem(ContextItemID id, uint64_t value);
    CContextItem(ContextItemID id, bool value);
    CContextItem(ContextItemID id, const DateTimeValue& value); // seconds, nanoseconds
    CContextItem(ContextItemID id, const qvTimeval& value); // seconds, microseconds
    CContextItem(ContextItemID id, CDataItemArray* array);
    CContextItem(ContextItemID id, const CDataItem& value);
    virtual ~CContextItem();

    ContextItemID GetID() const { return m_ID; }

private:
    ContextItemID m_ID;
};

class CContext {
public:
    typedef SparseArray<CContextItem*, ContextItemID> ItemTable;

    CContext();
    virtual ~CContext();
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    // Own items, plus the own items of each direct child when asked.
    virtual unsigned GetItemCount(bool includeChildren);
    // The id of the index-th item (own items, then the children's); 0 beyond.
    virtual ContextItemID GetItemID(unsigned index);
    // Own items first, then each child's FindItem in order; null when absent.
    virtual CContextItem* FindItem(ContextItemID id);

    // Computes the id of a name and registers the name (which must live as long
    // as the process).
    static ContextItemID GetID(const char* name);
    static const char* GetName(ContextItemID id);

    void AddItem(CContextItem* item);
    bool RemoveItem(ContextItemID id);
    void AddContext(CContext* child);
    bool SetItem(ContextItemID id, const CDataItem& value);

    bool IsOwnedByParent() const { return m_OwnedByParent; }
    void SetOwnedByParent(bool owned) { m_OwnedByParent = owned; }
    const std::vector<CContext*>& GetChildren() const { return m_Children; }

protected:
    ItemTable m_Items;
    std::vector<CContext*> m_Children;
    bool m_OwnedByParent;
};

// Where a message was raised: the component name, the file's version text, the
// function and the line. The three texts are referred to, not copied.
class CSourceContext : public CContext {
public:
    CSourceContext(const char* module, const char* version, const char* function, int line);

    unsigned GetItemCount(bool includeChildren) override;
    ContextItemID GetItemID(unsigned index) override;
    CContextItem* FindItem(ContextItemID id) override;

    const char* GetModule() const { return m_Module; }
    const char* GetVersion() const { return m_Version; }
    const char* GetFunction() const { return m_Function; }
    int GetLine() const { return m_Line; }

private:
    const char* m_Module;
    const char* m_Version;
    const char* m_Function;
    int m_Line;
};

// A source context for the current line.
#define QV_SOURCE_CONTEXT(component, version, function)                                                                \
    (new CSourceContext((component), (version), (function), __LINE__))

// The context of one message: its time, its arguments, and as children the
// error context, the source context it was raised with and the application
// context.
class CMessageContext : public CContext {
public:
    explicit CMessageContext(CSourceContext* source);
    ~CMessageContext() override;

    CSourceContext* GetSourceContext() const { return m_Source; }
    CDataItemArray& GetArguments() { return m_Arguments; }

private:
    CDataItemArray m_Arguments;
    CSourceContext* m_Source;
};

// The place where library functions leave, for their callers, the messages they
// raised and the operating-system error code of the last raise. Each thread has
// its own error context, so a thread reads back only what it raised itself.
class CErrorContext : public CContext {
public:
    CErrorContext();
    ~CErrorContext() override;

    // The calling thread's error context, created on first use; null only when
    // it cannot be set up.
    static CErrorContext* GetErrorContext();
    // Deletes every error context of the process; only for the final teardown.
    static void DestroyAll();

    void AddMessage(CMessage* message);
    // Text of the kept message at the index (0 oldest, negative the last one);
    // null when the index is outside the list.
    const char* GetMessageText(int index);
    void ClearMessages();
    // Runs the severity actions of all kept messages phase by phase.
    bool ProcessMessages();
    void TakeMessages(CErrorContext* other);
    size_t GetMessageCount() const { return m_Messages.size(); }

    // The operating system's text for an error code (0: the calling thread's
    // last error), without trailing blanks and line ends; empty when the system
    // has no text for the code. The text stays valid on the calling thread until
    // its next call.
    const char* GetOSErrorText(uint32_t code);

    CContextItem* FindItem(ContextItemID id) override;

private:
    CContextItem* m_AppErrorText;
    CContextItem* m_OSErrorCode;
    CContextItem* m_OSErrorText;
    std::vector<CMessage*> m_Messages;
};

// Constants fixed when the program is built.
class CBuildContext : public CContext {
public:
    CBuildContext();
};

// Operating system, host, process and resource figures; some are computed anew
// at each lookup.
class CProcessContext : public CContext {
public:
    CProcessContext();
    CContextItem* FindItem(ContextItemID id) override;

private:
    CContextItem* m_OSUptime;
    CContextItem* m_WorkingDir;
    CContextItem* m_UserTime;
    CContextItem* m_SystemTime;
    CContextItem* m_ClockTime;
    CContextItem* m_MemoryVirtual;
    CContextItem* m_MemoryPhysical;
};

// The running program: one per process, a child of every message context.
class CAppContext : public CContext {
public:
    static CAppContext& GetAppContext();

    // AppInstance, AppInstanceDescription or AppOperatingNormally only.
    bool SetItemValue(ContextItemID id, const CDataItem& value);
    // AppInstance or AppInstanceDescription only; the text is copied.
    bool SetItemText(ContextItemID id, const char* text);

private:
    CAppContext();
    CContextItem* m_Instance;
    CContextItem* m_InstanceDescription;
    CContextItem* m_OperatingNormally;
};

// The calling thread's id and back trace, taken at construction.
class CThreadContext : public CContext {
public:
    CThreadContext();
    ~CThreadContext() override;

private:
    CDataItemArray m_Backtrace;
};

// Captures up to maximum return addresses of the caller's stack, starting with
// the caller of this routine.
int captureBacktrace(void** addresses, int maximum);
// One allocation of count text pointers followed by their texts (free() it as
// one block); null when it cannot be allocated.
char** symbolizeBacktrace(void* const* addresses, int count);

#endif
