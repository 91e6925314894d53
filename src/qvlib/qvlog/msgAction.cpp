/*
 * Maps severity action names to routines that print a raised message, send it to the legacy
 * numbered or id-tagged output, or end the process. The routines also dump message, source, thread
 * and application contexts through qvInfoNoLog. CAction::Init looks a name up in the action table
 * and takes its routine and phase. CAction::Execute then runs that routine on each message, or,
 * when only a record routine is set, builds a record from the message, passes it on and frees it.
 * qvPrintContextItem and the printValue/printArray pair format one context item by its data type,
 * and nested arrays are printed recursively.
 */
#include "qvlib/qvlog/msgAction.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "qvlib/qvlog/LegacyErrorHandling.h"

namespace {

bool actionReport(CMessage* message)
{
    char id[7];
    message->GetId(id);
    const char* text = message->GetText();
    // A null text prints as an empty string, so the line is always "id: text" followed by a
    // newline.
    std::fprintf(stdout, "%s: %s\n", id, text ? text : "");
    std::fflush(stdout);
    return true;
}

bool actionNothing(CMessage*)
{
    // Names that are accepted but do nothing here report false to the caller.
    return false;
}

bool actionEnd(CMessage*)
{
    // Other threads may still run: end without running static destructors
    // under their feet, after flushing every stream.
    std::fflush(nullptr);
    // _exit skips atexit handlers and static destructors, so the fflush(nullptr) before it is the
    // only flush any open stdio stream gets.
    _exit(12);
}

void printContext(CContext* context, bool withLabels)
{
    // Counts items from this context and its direct children, and walks them by flat index so that
    // GetItemID can look into the children.
    unsigned count = context->GetItemCount(true);
    for (unsigned i = 0; i < count; ++i) {
        ContextItemID id = context->GetItemID(i);
        qvPrintContextItem(context, id, true, withLabels);
    }
}

bool actionReportSourceContext(CMessage* message)
{
    qvInfoNoLog("\nSource Context :\n");
    CSourceContext* source = message->GetContext()->GetSourceContext();
    // Prints the source items without type labels. The back trace follows only when it is a
    // non-empty array.
    if (source)
        printContext(source, false);
    CContextItem* trace = message->GetContext()->FindItem(ThreadBacktrace);
    if (trace && trace->GetType() == ArrayType && trace->GetArray() && !trace->GetArray()->empty()) {
        qvPrintContextItem(message->GetContext(), ThreadBacktrace, true, false);
    }
    return true;
}

bool actionReportAllContext(CMessage* message)
{
    printContext(message->GetContext(), true);
    // Prints the message's own context tree and then the process-wide application context, both
    // with type labels.
    printContext(&CAppContext::GetAppContext(), true);
    return true;
}

// Text for the legacy output: QVInfo, QVWarn and QVFatalError.
typedef int (*LegacyNumbered)(int number, const char* format, ...);
typedef int (*LegacyWithId)(const char* id, const char* text);

bool legacyOutput(CMessage* message, LegacyNumbered numbered, LegacyWithId withId)
{
    const char* text = message->GetText();
    if (!text)
        text = "";
    // A non-zero legacy number selects the numbered output. Zero selects the id-tagged output.
    uint32_t legacy = message->GetTemplate()->GetLegacyNumber();
    if (legacy != 0) {
        // The text is passed as an argument to "%s", so any percent signs in the message are
        // printed as they stand.
        numbered(static_cast<int>(legacy), "%s", text);
    } else {
        char id[7];
        message->GetId(id);
        // The id-tagged routine gets a private copy. If strdup fails, it gets the message text
        // itself, and free(nullptr) then does nothing.
        char* copy = strdup(text);
        withId(id, copy ? copy : text);
        std::free(copy);
    }
    return true;
}

bool actionQVInfo(CMessage* message)
{
    return legacyOutput(message, qvInfo, qvInfoWithId);
}
bool actionQVWarn(CMessage* message)
{
    return legacyOutput(message, qvWarn, qvWarnWithId);
}
bool actionQVFatalError(CMessage* message)
{
    return legacyOutput(message, qvFatalError, qvFatalErrorWithId);
}

bool actionQVFatalErrorAbend(CMessage* message)
{
    const char* text = message->GetText();
    // Null text becomes empty. The template's legacy number is passed as the error number, cast to
    // int.
    processFatalError(text ? text : "", static_cast<int>(message->GetTemplate()->GetLegacyNumber()));
    return false;
}

struct ActionEntry {
    const char* name;
    CAction::MessageRoutine routine;
    // Phase in which the error context runs this action. ProcessMessages runs phase 4 first, then
    // 2, then 1.
    int phase;
};

// Names are compared exactly and case-sensitively. The first match wins. End and QVFatalErrorAbend
// run in the last phase, 1, after the reporting actions of phase 4.
const ActionEntry kActions[] = {
    {"Report", actionReport, 4},
    {"ReportSourceContext", actionReportSourceContext, 4},
    {"ReportAllContext", actionReportAllContext, 4},
    {"Log", actionNothing, 4},
    {"Pause", actionNothing, 2},
    {"Debug", actionNothing, 2},
    {"End", actionEnd, 1},
    {"Core", actionNothing, 4},
    {"Bundle", actionNothing, 4},
    {"QVInfo", actionQVInfo, 4},
    {"QVWarn", actionQVWarn, 4},
    {"QVFatalError", actionQVFatalError, 4},
    {"QVFatalErrorAbend", actionQVFatalErrorAbend, 1},
};

// Forward declaration, needed because printArray and printValue call each other for nested arrays.
void printValue(const CDataItem& item, ContextItemID arrayId, bool withLabels);

void printArray(const CDataItem& item, ContextItemID id, bool withLabels)
{
    const CDataItemArray* array = item.GetArray();
    // A null array counts as zero elements: only the header line is printed.
    int count = array ? static_cast<int>(array->size()) : 0;
    qvInfoNoLog("%s[%d] elements\n", withLabels ? "array       : " : "", count);
    for (int i = 0; i < count; ++i) {
        // Each element is indented under an empty 24-column name so that it lines up with the
        // named items printed by qvPrintContextItem.
        qvInfoNoLog("  %-24s: ", "");
        printValue((*array)[static_cast<size_t>(i)], id, withLabels);
    }
}

void printValue(const CDataItem& item, ContextItemID id, bool withLabels)
{
    switch (item.GetType()) {
    case StringType:
        qvInfoNoLog("%s[%s]\n", withLabels ? "string      : " : "", item.GetString() ? item.GetString() : "");
        break;
    case Int32Type:
        qvInfoNoLog("%s[%" PRId32 "]\n", withLabels ? "int32_t     : " : "", item.GetInt32());
        break;
    case UInt32Type:
        qvInfoNoLog("%s[%" PRIu32 "]\n", withLabels ? "uint32_t    : " : "", item.GetUInt32());
        break;
    case Int64Type:
        qvInfoNoLog("%s[%" PRId64 "]\n", withLabels ? "int64_t     : " : "", item.GetInt64());
        break;
    case UInt64Type:
        qvInfoNoLog("%s[%" PRIu64 "]\n", withLabels ? "uint64_t    : " : "", item.GetUInt64());
        break;
    case BoolType:
        qvInfoNoLog("%s[%s]\n", withLabels ? "Boolean     : " : "", item.GetBoolean() ? "true" : "false");
        break;
    case DateTimeType: {
        DateTimeValue dt = item.GetDateTime();
        // Prints seconds and nine-digit nanoseconds, for example [5.000000250] for 5 s and 250 ns.
        // The newline comes later, after the optional calendar form.
        qvInfoNoLog("%s[%" PRId32 ".%09" PRId32 "]", withLabels ? "DateTime    : " : "", dt.tv_sec, dt.tv_nsec);
        // Only values above this cutoff also get a calendar form. Smaller values, such as
        // durations, print only as seconds.nanoseconds.
        if (dt.tv_sec > 1189622117) {
            time_t seconds = dt.tv_sec;
            char calendar[32];
            if (ctime_r(&seconds, calendar)) {
                // ctime_r writes a 26-byte text ending in a newline at index 24. Cutting there
                // keeps the date on one line.
                calendar[24] = '\0';
                qvInfoNoLog(" [%s]", calendar);
            }
        }
        qvInfoNoLog("\n");
        break;
    }
    case PointerType:
        qvInfoNoLog("%s[0x%016" PRIxPTR "]\n", withLabels ? "Pointer     : " : "",
                    reinterpret_cast<uintptr_t>(item.GetPointer()));
        break;
    case ArrayType:
        printArray(item, id, withLabels);
        break;
    default:
        // Any other type is printed as the raw 64-bit value in hexadecimal.
        qvInfoNoLog("%s[0x%016" PRIx64 "]\n", withLabels ? "Unknown     : " : "", item.UInt64Value());
        break;
    }
}

} // namespace

void qvPrintContextItem(CContext* context, ContextItemID id, bool withName, bool withLabels)
{
    // An id with no item anywhere in the context tree prints nothing at all, not even the name
    // column.
    CContextItem* item = context->FindItem(id);
    if (!item)
        return;
    // Names come from the process-wide registry. An id never registered prints an empty name
    // column.
    const char* name = withName ? CContext::GetName(id) : nullptr;
    qvInfoNoLog("  %-24s: ", name ? name : "");
    printValue(*item, id, withLabels);
}

// Phase 4 is the default until Init finds a named action.
CAction::CAction() : m_Name(nullptr), m_Argument(nullptr), m_Action(nullptr), m_Record(nullptr), m_Phase(4)
{ }

CAction::~CAction()
{
    std::free(m_Name);
    std::free(m_Argument);
}

// Replaces the stored name on every call. A non-null argument is only stored, and the result is
// false. An unknown or null name also gives false and leaves any routine set by an earlier call in
// place.
bool CAction::Init(const char* name, const char* argument)
{
    std::free(m_Name);
    m_Name = name ? strdup(name) : nullptr;
    if (argument) {
        std::free(m_Argument);
        m_Argument = strdup(argument);
        return false;
    }
    if (!name)
        return false;
    for (const ActionEntry& entry : kActions) {
        if (std::strcmp(entry.name, name) == 0) {
            m_Action = entry.routine;
            m_Phase = entry.phase;
            return true;
        }
    }
    return false;
}

bool CAction::Execute(CMessage* message)
{
    // A table routine takes priority, and its result is returned unchanged.
    if (m_Action)
        return m_Action(message);
    if (!m_Record)
        return false;
    // The record built from the message is freed right after the record routine returns, so the
    // routine must not keep the pointer.
    void* record = message->BuildRecord();
    bool result = m_Record(record);
    std::free(record);
    return result;
}
