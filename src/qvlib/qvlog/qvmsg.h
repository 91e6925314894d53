// Numbered messages of the company library and the message catalog they come
// from.
//
// A library function that fails raises its numbered message through a small
// wrapper at the end of its source file:
//
//   static CMessage* qvRaiseMessage1088(CSourceContext* source, const char* call, int32_t bytes, int mode)
//   { return qvRaiseMessage(source, 1088, mode, call, bytes); }
//   ...
//   qvRaiseMessage1088(QV_SOURCE_CONTEXT("qvstd.util.mem", kVersion, "qvMalloc"), "malloc", bytes, QV_MSG_POST);
//
// Mode QV_MSG_POST (0) runs the actions of the message's severity at once;
// mode QV_MSG_KEEP (1) hands the message back, and the function keeps it with
// CErrorContext::GetErrorContext()->AddMessage(message) for its caller, who
// reads GetMessageText(-1) and then calls ClearMessages().
//
// Variable arguments follow the catalog's detail types: const char* for text,
// int32_t, uint32_t, int64_t, uint64_t, int for a boolean, two int32_t
// (seconds, microseconds) for a date and time, a pointer for a pointer.
#ifndef QVLIB_QVLOG_QVMSG_H
#define QVLIB_QVLOG_QVMSG_H

#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <unicode/locid.h>
#include <unicode/ures.h>
#include <unicode/unistr.h>

#include "qvlib/qvlog/CDataItem.h"
#include "qvlib/qvlog/msgContext.h"

class CAction;
class CMessageFactory;

enum { QV_MSG_POST = 0, QV_MSG_KEEP = 1 };

// The identifier every catalog must carry.
#define QV_MESSAGE_CATALOG_UUID "abe4ac6e-9669-3d42-abfe-de51a46741ac"

class CMessageSeverity {
public:
    explicit CMessageSeverity(const char* name);
    virtual ~CMessageSeverity();
    CMessageSeverity(const CMessageSeverity&) = delete;
    CMessageSeverity& operator=(const CMessageSeverity&) = delete;

    const char* GetName() const { return m_Name; }
    const std::vector<CAction*>& GetActions() const { return m_Actions; }
    void AddAction(CAction* action) { m_Actions.push_back(action); }

private:
    char* m_Name;
    std::vector<CAction*> m_Actions;
};

// One pattern argument: a named argument of the raise call, or a context item.
class CMessageDetail {
public:
    CMessageDetail();
    virtual ~CMessageDetail();
    CMessageDetail(const CMessageDetail&) = delete;
    CMessageDetail& operator=(const CMessageDetail&) = delete;

    bool Load(UResourceBundle* entry, UErrorCode* status);

    const char* GetArgumentName() const { return m_Name; }
    ContextItemID GetContextItemID() const { return m_ItemID; }
    uint32_t GetRawType() const { return m_RawType; }
    DataItemType GetType() const { return m_Type; }
    uint32_t GetHexFormat() const { return m_HexFormat; }
    bool IsContextItem() const { return m_Name == nullptr && m_ItemID != 0; }

private:
    char* m_Name;
    ContextItemID m_ItemID;
    uint32_t m_RawType;
    DataItemType m_Type;
    uint32_t m_HexFormat;
};

// One catalog entry, read once and cached by the factory.
class CMessageTemplate {
public:
    explicit CMessageTemplate(uint32_t number);
    virtual ~CMessageTemplate();
    CMessageTemplate(const CMessageTemplate&) = delete;
    CMessageTemplate& operator=(const CMessageTemplate&) = delete;

    bool Load(UResourceBundle* entry, UErrorCode* status);

    uint32_t GetNumber() const { return m_Number; }
    CMessageSeverity* GetSeverity() const { return m_Severity; }
    void SetSeverity(CMessageSeverity* severity) { m_Severity = severity; }
    const char* GetClass() const { return m_Class; } // 2 characters, not terminated
    const char* GetCode() const { return m_Code; } // 3 characters, not terminated
    const icu::UnicodeString& GetPattern() const { return m_Pattern; }
    bool GetFlag() const { return m_Flag; }
    uint32_t GetLegacyNumber() const { return m_LegacyNumber; }
    const std::vector<CMessageDetail*>& GetDetails() const { return m_Details; }

private:
    uint32_t m_Number;
    CMessageSeverity* m_Severity;
    char m_Class[2];
    char m_Code[3];
    icu::UnicodeString m_Pattern;
    bool m_Flag;
    uint32_t m_LegacyNumber;
    std::vector<CMessageDetail*> m_Details;
};

class CMessage {
public:
    CMessage(CMessageFactory* factory, CMessageTemplate* messageTemplate, CSourceContext* source,
             const icu::Locale& locale);
    virtual ~CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    // Runs the severity's actions whose phase bit is in the mask; false when any
    // of them returned false.
    bool Process(int phaseMask);
    // The formatted text, owned by the message; null without MessageDetails.
    const char* GetText();
    // One block with class, code, severity, time and texts; the caller frees it.
    void* BuildRecord();
    bool SetArgument(unsigned index, const CDataItem& value);

    CMessageTemplate* GetTemplate() const { return m_Template; }
    CMessageFactory* GetFactory() const { return m_Factory; }
    CMessageContext* GetContext() const { return m_Context; }
    const icu::Locale& GetLocale() const { return m_Locale; }
    bool SetLocale(const icu::Locale& locale);
    // The message id: class, "-", code (7 bytes with the terminator).
    void GetId(char id[7]) const;
    // Adds a thread context unless one was added already.
    void AddThreadContext();

private:
    CMessageFactory* m_Factory;
    CMessageTemplate* m_Template;
    CMessageContext* m_Context;
    icu::Locale m_Locale;
    char* m_Formatted;
    bool m_HasThreadContext;
};

// Layout of the block CMessage::BuildRecord returns.
struct qvMessageRecord {
    char messageClass[2];
    char messageCode[3];
    const char* severityName;
    int64_t messageTime;
    const char* text;
    const char* appInstance;
    const char* appInstanceDescription;
};

// The message catalog: an ICU resource bundle of the package "qvMessage".
class CMessageFactory {
public:
    struct CMessageClassSeverity {
        CMessageSeverity* severity = nullptr;
        std::map<uint32_t, CMessageSeverity*> codes;
    };

    CMessageFactory();
    virtual ~CMessageFactory();
    CMessageFactory(const CMessageFactory&) = delete;
    CMessageFactory& operator=(const CMessageFactory&) = delete;

    // The process-wide factory, created and loaded on first call; a catalog that
    // cannot be loaded ends the process (status 3) after its reason on stderr.
    static CMessageFactory* GetDefault();
    static void SetDefault(CMessageFactory* factory);
    static void ReleaseDefault();

    bool LoadBundle(const char* packageName);
    bool ReadDataFile(const char* path);

    CMessageSeverity* GetSeverity(const char* messageClass, const char* code);
    bool SetSeverity(const char* messageClass, const char* code, const char* name);

    CMessage* CreateMessage(CSourceContext* source, uint32_t number, ...);
    CMessage* CreateMessageV(CSourceContext* source, uint32_t number, va_list args);

    const icu::Locale& GetLocale() const { return m_Locale; }
    bool SetLocale(const icu::Locale& locale);
    bool IsLoaded() const { return m_Bundle != nullptr; }

private:
    CMessageTemplate* GetTemplate(uint32_t number);

    std::map<uint32_t, CMessageTemplate*> m_Templates;
    std::mutex m_TemplateLock;
    icu::Locale m_Locale;
    UResourceBundle* m_Bundle;
    std::map<uint32_t, CMessageClassSeverity*> m_ClassSeverities;
    std::vector<CMessageSeverity*> m_Severities;
    char* m_CatalogData;
    bool m_CatalogDataRegistered; // ICU reads registered data until the process ends
};

// Loads the default catalog when that has not happened yet and tells whether it
// is usable; a start-up calls it early so that a bad installation fails at once
// instead of at the first raised message. Never ends the process.
bool qvCheckMessageCatalog();

// Index of the first directory holding "<dir>/<baseName>.dat"; that path is left
// in path. When none holds one, the result is count and path is empty.
int findCatalogFile(const char* baseName, int count, const char* const* directories, std::string& path);

// A UTF-16 text in the process's default code page; newly allocated (free()),
// null on failure.
char* convertToCodepage(const icu::UnicodeString& text, UErrorCode* status);

// Mode 0: run the message's actions, delete it, return null. Mode 1: return it
// to the caller. Any other mode or a null message: null.
CMessage* qvPostMessage(CMessage* message, int mode);

// Saves the OS error code, creates the message from the default catalog and
// posts it with the mode.
CMessage* qvRaiseMessage(CSourceContext* source, uint32_t number, int mode, ...);
CMessage* qvRaiseMessageV(CSourceContext* source, uint32_t number, int mode, va_list args);

#endif
