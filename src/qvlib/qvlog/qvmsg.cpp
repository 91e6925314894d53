/*
 * Turns numbered entries of an ICU resource-bundle catalog into formatted messages and runs the
 * actions of their severities. A raise goes through qvRaiseMessageV, which takes the default
 * factory, creates it on first use and loads the "qvMessage" package. CreateMessageV then fetches
 * the cached template, fills the arguments from varargs or from context items, and qvPostMessage
 * processes, keeps or deletes the result. LoadBundle must succeed before a factory creates any
 * message. The default factory pointer, and whether this file allocated it, are shared state
 * guarded by one recursive mutex.
 */
#include "qvlib/qvlog/qvmsg.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>
#include <unicode/putil.h>
#include <unicode/ucnv.h>
#include <unicode/udata.h>

#include "qvlib/qvapp/console.h"
#include "qvlib/qvlog/msgAction.h"

// Component and version of the source context built when a message's context item is missing
// (message 1425).
static const char* const kComponent = "qvmsg";
static const char* const kVersion = "qvmsg.cpp 1.0";

// Declared ahead because CreateMessageV raises 1425 before the wrapper is defined at the end of
// the file.
static CMessage* qvRaiseMessage1425(CSourceContext* source, int32_t position, const char* itemName,
                                    const char* callerVersion, int32_t callerLine, int mode);

namespace {

// A string of a bundle array, in the process's code page; empty on failure.
std::string readString(UResourceBundle* entry, int32_t index, UErrorCode* status)
{
    // ICU calls do nothing when *status already holds a failure, so a chain of readString calls
    // keeps the first error and returns empty texts after it.
    int32_t length = 0;
    const UChar* chars = ures_getStringByIndex(entry, index, &length, status);
    if (U_FAILURE(*status))
        return std::string();
    char* text = convertToCodepage(icu::UnicodeString(chars, length), status);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// The format attribute lets the compiler check each call's arguments.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // Flushed at once so the diagnostic is out before a caller can end the process, as GetDefault
    // does.
    std::fflush(stderr);
}

uint32_t classKey(const char* messageClass)
{
    // Packs two bytes as first + second*256, for example "AB" gives 65 + 66*256 = 16961; the text
    // must have at least two bytes, and needs no terminator.
    return static_cast<unsigned char>(messageClass[0]) + static_cast<unsigned char>(messageClass[1]) * 256u;
}

uint32_t codeKey(const char* code)
{
    // Same packing over three bytes, for example "001" gives 48 + 48*256 + 49*65536 = 3223600.
    return static_cast<unsigned char>(code[0]) + static_cast<unsigned char>(code[1]) * 256u +
           static_cast<unsigned char>(code[2]) * 65536u;
}

std::recursive_mutex& defaultLock()
{
    // Recursive because LoadBundle, running under the lock in GetDefault or qvCheckMessageCatalog,
    // locks it again and calls SetDefault, which locks it a third time.
    static std::recursive_mutex lock;
    return lock;
}

// g_defaultCreatedHere is true only for a factory allocated by GetDefault or
// qvCheckMessageCatalog; only such a factory is deleted by SetDefault or ReleaseDefault.
CMessageFactory* g_defaultFactory = nullptr;
bool g_defaultCreatedHere = false;

} // namespace

// ---- CMessageSeverity -------------------------------------------------------

CMessageSeverity::CMessageSeverity(const char* name) : m_Name(name ? strdup(name) : nullptr)
{ }

CMessageSeverity::~CMessageSeverity()
{
    // The severity owns its actions and its strdup'ed name.
    for (CAction* action : m_Actions)
        delete action;
    std::free(m_Name);
}

// ---- CMessageDetail ---------------------------------------------------------

CMessageDetail::CMessageDetail() : m_Name(nullptr), m_ItemID(0), m_RawType(0), m_Type(StringType), m_HexFormat(0)
{ }

CMessageDetail::~CMessageDetail()
{
    // m_Name comes from convertToCodepage, which allocates with malloc.
    std::free(m_Name);
}

// Element 0 is either an argument name (a string) or a context item id (an unsigned number); a
// detail with no name is filled from the message context by CreateMessageV. Element 1 is the type
// code and the optional element 2 the hex format.
bool CMessageDetail::Load(UResourceBundle* entry, UErrorCode* status)
{
    int32_t size = ures_getSize(entry);
    UResourceBundle* first = ures_getByIndex(entry, 0, nullptr, status);
    if (U_SUCCESS(*status)) {
        if (ures_getType(first) == URES_STRING) {
            int32_t length = 0;
            const UChar* chars = ures_getString(first, &length, status);
            if (U_SUCCESS(*status))
                m_Name = convertToCodepage(icu::UnicodeString(chars, length), status);
        } else {
            m_ItemID = ures_getUInt(first, status);
        }
    }
    ures_close(first);
    UResourceBundle* second = ures_getByIndex(entry, 1, nullptr, status);
    if (U_SUCCESS(*status))
        m_RawType = ures_getUInt(second, status);
    ures_close(second);
    if (U_FAILURE(*status))
        return false;
    // A type code above 16 is a catalog error.
    if (m_RawType > 16)
        return false;
    // Codes 0 to 7 are cast straight to DataItemType; 8 to 16 are read as strings, for example 12
    // gives StringType, while the raw code stays in m_RawType.
    m_Type = m_RawType <= 7 ? static_cast<DataItemType>(m_RawType) : StringType;
    if (size >= 3) {
        UResourceBundle* third = ures_getByIndex(entry, 2, nullptr, status);
        if (U_SUCCESS(*status))
            m_HexFormat = ures_getUInt(third, status);
        ures_close(third);
    }
    return U_SUCCESS(*status);
}

// ---- CMessageTemplate -------------------------------------------------------

CMessageTemplate::CMessageTemplate(uint32_t number)
    : m_Number(number), m_Severity(nullptr), m_Class{' ', ' '}, m_Code{' ', ' ', ' '}, m_Flag(false), m_LegacyNumber(0)
{ }

CMessageTemplate::~CMessageTemplate()
{
    for (CMessageDetail* detail : m_Details)
        delete detail;
}

// The entry must be an array of at least five elements: class text, code text, pattern, flag,
// legacy number, and an optional array of details at index 5.
bool CMessageTemplate::Load(UResourceBundle* entry, UErrorCode* status)
{
    if (ures_getType(entry) != URES_ARRAY || ures_getSize(entry) < 5)
        return false;
    std::string messageClass = readString(entry, 0, status);
    std::string code = readString(entry, 1, status);
    int32_t length = 0;
    const UChar* pattern = ures_getStringByIndex(entry, 2, &length, status);
    if (U_SUCCESS(*status))
        m_Pattern = icu::UnicodeString(pattern, length);
    UResourceBundle* item = ures_getByIndex(entry, 3, nullptr, status);
    if (U_SUCCESS(*status))
        m_Flag = ures_getInt(item, status) != 0;
    // The bundle from index 3 is reused as the fill-in for index 4, so one close releases both.
    item = ures_getByIndex(entry, 4, item, status);
    if (U_SUCCESS(*status))
        m_LegacyNumber = ures_getUInt(item, status);
    ures_close(item);
    if (U_FAILURE(*status))
        return false;
    // The lengths are counted in code-page bytes after conversion, so the class must be exactly
    // two bytes and the code exactly three.
    if (messageClass.size() != 2 || code.size() != 3)
        return false;
    std::memcpy(m_Class, messageClass.data(), 2);
    std::memcpy(m_Code, code.data(), 3);
    if (ures_getSize(entry) > 5) {
        UResourceBundle* details = ures_getByIndex(entry, 5, nullptr, status);
        int32_t count = U_SUCCESS(*status) ? ures_getSize(details) : 0;
        // Details keep catalog order, which is the order of the message's arguments and varargs.
        for (int32_t i = 0; i < count && U_SUCCESS(*status); ++i) {
            UResourceBundle* one = ures_getByIndex(details, i, nullptr, status);
            CMessageDetail* detail = new CMessageDetail;
            bool ok = U_SUCCESS(*status) && detail->Load(one, status);
            ures_close(one);
            // Details loaded before the failure stay in m_Details and are freed when GetTemplate
            // deletes the template.
            if (!ok) {
                delete detail;
                ures_close(details);
                return false;
            }
            m_Details.push_back(detail);
        }
        ures_close(details);
    }
    return U_SUCCESS(*status);
}

// ---- CMessage ---------------------------------------------------------------

CMessage::CMessage(CMessageFactory* factory, CMessageTemplate* messageTemplate, CSourceContext* source,
                   const icu::Locale& locale)
    : m_Factory(factory), m_Template(messageTemplate), m_Context(new CMessageContext(source)), m_Locale(locale),
      m_Formatted(nullptr), m_HasThreadContext(false)
{ }

CMessage::~CMessage()
{
    // The message context was created by the constructor with the source context, so the message
    // owns it.
    delete m_Context;
    std::free(m_Formatted);
}

bool CMessage::SetLocale(const icu::Locale& locale)
{
    // Only stores the locale; GetText formats without reading it.
    m_Locale = locale;
    return true;
}

// Writes "CC-NNN" and a terminator, for example class "AB" and code "001" give "AB-001", so the
// buffer needs 7 bytes.
void CMessage::GetId(char id[7]) const
{
    id[0] = m_Template->GetClass()[0];
    id[1] = m_Template->GetClass()[1];
    id[2] = '-';
    std::memcpy(id + 3, m_Template->GetCode(), 3);
    id[6] = '\0';
}

void CMessage::AddThreadContext()
{
    // CreateMessageV may call this several times for one message; the flag keeps the context to
    // one thread child.
    if (m_HasThreadContext)
        return;
    m_Context->AddContext(new CThreadContext);
    m_HasThreadContext = true;
}

bool CMessage::SetArgument(unsigned index, const CDataItem& value)
{
    CDataItemArray& arguments = m_Context->GetArguments();
    // Missing positions are padded with Int32 zeros, for example size 1 and index 3 put zeros at 1
    // and 2 and the value at 3.
    while (arguments.size() < index)
        arguments.push_back(CDataItem(static_cast<int32_t>(0)));
    if (index < arguments.size()) {
        arguments[index] = value;
    } else {
        arguments.push_back(value);
    }
    return true;
}

bool CMessage::Process(int phaseMask)
{
    bool result = true;
    CMessageSeverity* severity = m_Template->GetSeverity();
    // A template with no severity has no actions, which counts as success.
    if (!severity)
        return true;
    // An action runs when its phase bits meet the mask and it is usable; a failing action does not
    // stop later ones, it only makes the result false.
    for (CAction* action : severity->GetActions()) {
        if ((action->GetPhase() & phaseMask) == 0 || !action->IsUsable())
            continue;
        if (!action->Execute(this))
            result = false;
    }
    return result;
}

// The value is turned into text, so the pattern receives a string. Formats 1 to 4 mask it to 2, 4,
// 8 or 16 hex digits, for example format 2 on 0x12345 gives "2345"; format 5 prints the pointer
// with at least 8 digits.
static icu::Formattable hexFormattable(const CDataItem& item, uint32_t flags)
{
    char text[32];
    switch (flags) {
    case 1:
        std::snprintf(text, sizeof(text), "%02X", static_cast<unsigned>(item.UInt64Value() & 0xFF));
        break;
    case 2:
        std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(item.UInt64Value() & 0xFFFF));
        break;
    case 3:
        std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(item.UInt64Value() & 0xFFFFFFFFu));
        break;
    case 4:
        std::snprintf(text, sizeof(text), "%016" PRIX64, static_cast<uint64_t>(item.UInt64Value()));
        break;
    case 5:
        std::snprintf(text, sizeof(text), "%08" PRIXPTR, reinterpret_cast<uintptr_t>(item.GetPointer()));
        break;
    default:
        return icu::Formattable(icu::UnicodeString("<Unknown>"));
    }
    return icu::Formattable(icu::UnicodeString(text));
}

const char* CMessage::GetText()
{
    // The arguments are read as the MessageDetails array item found through the context; without
    // it the text is null, not empty.
    CContextItem* details = m_Context->FindItem(MessageDetails);
    if (!details || details->GetType() != ArrayType || !details->GetArray())
        return nullptr;
    const CDataItemArray& arguments = *details->GetArray();
    const std::vector<CMessageDetail*>& templateDetails = m_Template->GetDetails();
    std::vector<icu::Formattable> values(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        const CDataItem& item = arguments[i];
        // The hex format comes from the template detail at the same position; arguments beyond the
        // details format by their type.
        uint32_t hex = i < templateDetails.size() ? templateDetails[i]->GetHexFormat() : 0;
        if (hex != 0) {
            values[i] = hexFormattable(item, hex);
            continue;
        }
        switch (item.GetType()) {
        case StringType:
            values[i].setString(icu::UnicodeString(item.GetString() ? item.GetString() : ""));
            break;
        case Int32Type:
            values[i].setLong(item.GetInt32());
            break;
        case UInt32Type:
            values[i].setInt64(static_cast<int64_t>(item.GetUInt32()));
            break;
        case Int64Type:
        case UInt64Type:
            values[i].setInt64(static_cast<int64_t>(item.UInt64Value()));
            break;
        case BoolType:
            values[i].setLong(item.GetBoolean() ? 1 : 0);
            break;
        case DateTimeType: {
            DateTimeValue dt = item.GetDateTime();
            // Converts to milliseconds, for example tv_sec 10 and tv_nsec 2500000 give 10000 + 2 =
            // 10002, since the integer division drops the fraction.
            values[i].setDate(static_cast<UDate>(static_cast<double>(dt.tv_sec) * 1000.0 + dt.tv_nsec / 1000000));
            break;
        }
        case PointerType:
            values[i].setInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(item.GetPointer())));
            break;
        default:
            values[i].setString(icu::UnicodeString("<Unknown>"));
            break;
        }
    }
    icu::UnicodeString result;
    UErrorCode status = U_ZERO_ERROR;
    // An empty argument list passes null with count 0.
    icu::MessageFormat::format(m_Template->GetPattern(), values.empty() ? nullptr : values.data(),
                               static_cast<int32_t>(values.size()), result, status);
    // A failed format leaves an empty result rather than a partial one.
    if (U_FAILURE(status))
        result.remove();
    // Reset because convertToCodepage returns null at once on a failing status.
    status = U_ZERO_ERROR;
    char* text = convertToCodepage(result, &status);
    if (!text)
        text = strdup("");
    // The previous text is freed, so a pointer from an earlier call is invalid after this one.
    std::free(m_Formatted);
    m_Formatted = text;
    return m_Formatted;
}

// Builds a single malloc block: a qvMessageRecord header followed by four terminated copies that
// the record's pointers refer to, so one free releases everything. Returns null when the block
// cannot be allocated.
void* CMessage::BuildRecord()
{
    CMessageSeverity* severity = m_Template->GetSeverity();
    const char* severityName = severity && severity->GetName() ? severity->GetName() : "";
    const char* text = GetText();
    if (!text)
        text = "Formatting error";
    CContextItem* item = m_Context->FindItem(AppInstance);
    const char* instance = item && item->GetType() == StringType && item->GetString() ? item->GetString() : "";
    item = m_Context->FindItem(AppInstanceDescription);
    const char* description = item && item->GetType() == StringType && item->GetString() ? item->GetString() : "";
    item = m_Context->FindItem(MessageTime);
    // A missing or non-date MessageTime gives a time of 0.
    int64_t seconds = item && item->GetType() == DateTimeType ? item->GetDateTime().tv_sec : 0;

    // Each length includes the terminator, for example a severity named "Warn" takes 5 bytes.
    size_t lengths[4] = {std::strlen(severityName) + 1, std::strlen(text) + 1, std::strlen(instance) + 1,
                         std::strlen(description) + 1};
    size_t total = sizeof(qvMessageRecord) + lengths[0] + lengths[1] + lengths[2] + lengths[3];
    char* block = static_cast<char*>(std::malloc(total));
    if (!block)
        return nullptr;
    qvMessageRecord* record = reinterpret_cast<qvMessageRecord*>(block);
    std::memcpy(record->messageClass, m_Template->GetClass(), 2);
    std::memcpy(record->messageCode, m_Template->GetCode(), 3);
    record->messageTime = seconds;
    char* p = block + sizeof(qvMessageRecord);
    const char* sources[4] = {severityName, text, instance, description};
    const char** targets[4] = {&record->severityName, &record->text, &record->appInstance,
                               &record->appInstanceDescription};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(p, sources[i], lengths[i]);
        *targets[i] = p;
        p += lengths[i];
    }
    return block;
}

// ---- CMessageFactory --------------------------------------------------------

CMessageFactory::CMessageFactory()
    : m_Locale(icu::Locale::getDefault()), m_Bundle(nullptr), m_CatalogData(nullptr), m_CatalogDataRegistered(false)
{ }

CMessageFactory::~CMessageFactory()
{
    // Severities are deleted once, through m_Severities; the class entries only point at them.
    for (auto& entry : m_Templates)
        delete entry.second;
    for (auto& entry : m_ClassSeverities)
        delete entry.second;
    for (CMessageSeverity* severity : m_Severities)
        delete severity;
    if (m_Bundle)
        ures_close(m_Bundle);
    // Data registered with ICU as application data is read by ICU for the rest
    // of the process, so only unregistered data is freed.
    if (!m_CatalogDataRegistered)
        std::free(m_CatalogData);
}

// Never returns null: when the catalog cannot be loaded the streams are flushed and the process
// ends with status 3. std::_Exit runs no atexit handlers or destructors.
CMessageFactory* CMessageFactory::GetDefault()
{
    std::lock_guard<std::recursive_mutex> guard(defaultLock());
    if (!g_defaultFactory) {
        CMessageFactory* factory = new CMessageFactory;
        // Set before LoadBundle, so LoadBundle finds a default and does not call SetDefault, which
        // would clear g_defaultCreatedHere.
        g_defaultFactory = factory;
        g_defaultCreatedHere = true;
        if (!factory->LoadBundle("qvMessage")) {
            delete factory;
            g_defaultFactory = nullptr;
            g_defaultCreatedHere = false;
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
    return g_defaultFactory;
}

void CMessageFactory::SetDefault(CMessageFactory* factory)
{
    std::lock_guard<std::recursive_mutex> guard(defaultLock());
    // Installing the current default again changes nothing and deletes nothing.
    if (g_defaultFactory == factory)
        return;
    if (g_defaultFactory && g_defaultCreatedHere)
        delete g_defaultFactory;
    // A factory passed in stays owned by the caller and is never deleted here.
    g_defaultFactory = factory;
    g_defaultCreatedHere = false;
}

void CMessageFactory::ReleaseDefault()
{
    std::lock_guard<std::recursive_mutex> guard(defaultLock());
    // A default installed by SetDefault, or by LoadBundle on a caller's factory, stays in place.
    if (g_defaultFactory && g_defaultCreatedHere) {
        delete g_defaultFactory;
        g_defaultFactory = nullptr;
        g_defaultCreatedHere = false;
    }
}

// Same first-use load as GetDefault, but it reports a failed load as false instead of ending the
// process.
bool qvCheckMessageCatalog()
{
    std::lock_guard<std::recursive_mutex> guard(defaultLock());
    if (g_defaultFactory)
        return g_defaultFactory->IsLoaded();
    CMessageFactory* factory = new CMessageFactory;
    g_defaultFactory = factory;
    g_defaultCreatedHere = true;
    if (!factory->LoadBundle("qvMessage")) {
        delete factory;
        g_defaultFactory = nullptr;
        g_defaultCreatedHere = false;
        return false;
    }
    return true;
}

// Tries "<dir>/<baseName>.dat" for each directory in order and returns the index of the first
// regular file, with its path. When none is found it returns count and an empty path. An empty
// directory text gives "/<baseName>.dat".
int findCatalogFile(const char* baseName, int count, const char* const* directories, std::string& path)
{
    for (int i = 0; i < count; ++i) {
        std::string candidate = std::string(directories[i]) + "/" + baseName + ".dat";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            path = candidate;
            return i;
        }
    }
    path.clear();
    return count;
}

// Drops the previous data unless ICU holds it, then reads the whole file into a new malloc block.
// A missing, empty or short-read file returns false and leaves m_CatalogData null.
bool CMessageFactory::ReadDataFile(const char* path)
{
    if (!m_CatalogDataRegistered)
        std::free(m_CatalogData);
    m_CatalogData = nullptr;
    m_CatalogDataRegistered = false;
    struct stat info;
    if (stat(path, &info) != 0 || info.st_size <= 0)
        return false;
    size_t size = static_cast<size_t>(info.st_size);
    char* data = static_cast<char*>(std::malloc(size));
    if (!data)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::free(data);
        return false;
    }
    size_t got = std::fread(data, 1, size, f);
    std::fclose(f);
    if (got != size) {
        std::free(data);
        return false;
    }
    m_CatalogData = data;
    return true;
}

static std::string itemText(CContext& context, ContextItemID id)
{
    CContextItem* item = context.FindItem(id);
    // A missing, non-string or null-text item gives an empty string.
    if (!item || item->GetType() != StringType || !item->GetString())
        return std::string();
    return item->GetString();
}

// Only one load per factory: a second call returns false. The catalog lookup runs in this order:
// application data file, data directory, open, UUID check, severities, class severities, code
// severities. Any failure prints to stderr and closes the bundle.
bool CMessageFactory::LoadBundle(const char* packageName)
{
    if (m_Bundle)
        return false;
    CAppContext& app = CAppContext::GetAppContext();
    std::string application = itemText(app, BuildApplication);
    std::string executableDir = itemText(app, ProcessExecutableDir);
    std::string workingDir = itemText(app, ProcessWorkingDir);
    const char* directories[2] = {executableDir.c_str(), workingDir.c_str()};

    bool registered = false;
    std::string path;
    // The short circuit reads the file only when findCatalogFile found it (index below 2).
    if (findCatalogFile(application.c_str(), 2, directories, path) < 2 && ReadDataFile(path.c_str())) {
        UErrorCode status = U_ZERO_ERROR;
        // Registers the in-memory data under the package name, so ures_open finds the package
        // without a data directory.
        udata_setAppData(packageName, m_CatalogData, &status);
        // Once registered, the data must outlive the factory, so neither the destructor nor
        // ReadDataFile frees it.
        m_CatalogDataRegistered = U_SUCCESS(status);
        if (U_FAILURE(status)) {
            printLine("Cannot load ICU resource bundle '%s', error code %lu - %s\n", path.c_str(),
                      static_cast<unsigned long>(status), u_errorName(status));
            return false;
        }
        registered = true;
    }
    if (!registered) {
        const char* dataDirectory = u_getDataDirectory();
        // A data directory already set for ICU is kept; only an unset one is pointed at the
        // directory holding "<packageName>.dat".
        if (!dataDirectory || !*dataDirectory) {
            int index = findCatalogFile(packageName, 2, directories, path);
            if (index < 2)
                u_setDataDirectory(directories[index]);
        }
    }

    UErrorCode status = U_ZERO_ERROR;
    // ICU fallback warnings are not failures, so a bundle opened for a parent or root locale is
    // accepted.
    m_Bundle = ures_open(packageName, m_Locale.getName(), &status);
    if (U_FAILURE(status)) {
        printLine("Cannot load ICU resource bundle '%s', error code %lu - %s\n", packageName,
                  static_cast<unsigned long>(status), u_errorName(status));
        if (m_Bundle)
            ures_close(m_Bundle);
        m_Bundle = nullptr;
        return false;
    }

    bool ok = true;
    status = U_ZERO_ERROR;
    int32_t length = 0;
    // The catalog's UUID must equal QV_MESSAGE_CATALOG_UUID exactly after conversion, or the load
    // fails.
    const UChar* uuid = ures_getStringByKey(m_Bundle, "UUID", &length, &status);
    if (U_FAILURE(status)) {
        printLine("The ICU resource bundle, '%s', is the wrong version.  Expecting '%s' but received '%s'.\n",
                  packageName, QV_MESSAGE_CATALOG_UUID, "<Not Found>");
        ok = false;
    } else {
        char* text = convertToCodepage(icu::UnicodeString(uuid, length), &status);
        if (!text || std::strcmp(text, QV_MESSAGE_CATALOG_UUID) != 0) {
            printLine("The ICU resource bundle, '%s', is the wrong version.  Expecting '%s' but received '%s'.\n",
                      packageName, QV_MESSAGE_CATALOG_UUID, text ? text : "");
            ok = false;
        }
        std::free(text);
    }

    if (ok) {
        // Severities and their actions.
        status = U_ZERO_ERROR;
        // Each SeverityActions key is a severity name and its value an array of action names; the
        // entry bundle is reused as fill-in and closed once after the loop.
        UResourceBundle* table = ures_getByKey(m_Bundle, "SeverityActions", nullptr, &status);
        UResourceBundle* entry = nullptr;
        while (ok && U_SUCCESS(status) && ures_hasNext(table)) {
            entry = ures_getNextResource(table, entry, &status);
            if (U_FAILURE(status))
                break;
            CMessageSeverity* severity = new CMessageSeverity(ures_getKey(entry));
            int32_t count = ures_getSize(entry);
            for (int32_t i = 0; i < count; ++i) {
                std::string name = readString(entry, i, &status);
                if (U_FAILURE(status))
                    break;
                CAction* action = new CAction;
                if (!action->Init(name.c_str(), nullptr)) {
                    printLine("The ICU resource bundle, '%s', names the unknown action '%s' for the severity '%s'.\n",
                              packageName, name.c_str(), severity->GetName());
                    delete action;
                    ok = false;
                    break;
                }
                severity->AddAction(action);
            }
            // A partly built severity is deleted, so m_Severities holds only complete ones, in
            // table order.
            if (!ok || U_FAILURE(status)) {
                delete severity;
                ok = false;
                break;
            }
            m_Severities.push_back(severity);
        }
        ures_close(entry);
        ures_close(table);
        if (U_FAILURE(status))
            ok = false;
    }

    // Class and code severities are tables of severity names; an entry the check
    // refuses is reported with the format given and fails the load.
    auto readSeverityTable = [&](const char* tableKey, const char* badEntryFormat, auto accept) {
        // The lambda shares status and ok with LoadBundle by reference, and its loop stops after
        // the first refused entry.
        status = U_ZERO_ERROR;
        UResourceBundle* table = ures_getByKey(m_Bundle, tableKey, nullptr, &status);
        UResourceBundle* entry = nullptr;
        while (ok && U_SUCCESS(status) && ures_hasNext(table)) {
            entry = ures_getNextResource(table, entry, &status);
            if (U_FAILURE(status))
                break;
            const char* key = ures_getKey(entry);
            int32_t n = 0;
            const UChar* value = ures_getString(entry, &n, &status);
            char* name = U_SUCCESS(status) ? convertToCodepage(icu::UnicodeString(value, n), &status) : nullptr;
            // A null name means the conversion failed, and is reported the same way as a refused
            // entry.
            if (!name || !accept(key, name)) {
                printLine(badEntryFormat, packageName, key);
                ok = false;
            }
            std::free(name);
        }
        ures_close(entry);
        ures_close(table);
        if (U_FAILURE(status))
            ok = false;
    };

    if (ok) {
        readSeverityTable("MessageClassSeverity", "The ICU resource bundle, '%s', has a bad class severity '%s'.\n",
                          [&](const char* key, const char* name) {
                              // Class keys must be two bytes, and the name must be a severity
                              // loaded from SeverityActions.
                              return std::strlen(key) == 2 && SetSeverity(key, nullptr, name);
                          });
    }

    if (ok) {
        readSeverityTable("MessageCodeSeverity", "The ICU resource bundle, '%s', has a bad code severity '%s'.\n",
                          [&](const char* key, const char* name) {
                              // A code key is the class followed by the code, for example "AB001";
                              // classKey reads "AB" and key + 2 gives "001". The class must
                              // already appear in MessageClassSeverity, so the class table is read
                              // first.
                              return std::strlen(key) == 5 && m_ClassSeverities.count(classKey(key)) != 0 &&
                                     SetSeverity(key, key + 2, name);
                          });
    }

    if (!ok) {
        ures_close(m_Bundle);
        m_Bundle = nullptr;
        return false;
    }

    // Recursive lock, since GetDefault and qvCheckMessageCatalog call LoadBundle while holding it.
    std::lock_guard<std::recursive_mutex> guard(defaultLock());
    if (!g_defaultFactory)
        SetDefault(this);
    return true;
}

// A code entry wins over the class default. For example, with class "AB" at Warn and "AB001" at
// Error, ("AB", "001") gives Error and ("AB", "002") gives Warn. An unknown class gives null.
CMessageSeverity* CMessageFactory::GetSeverity(const char* messageClass, const char* code)
{
    if (!messageClass)
        return nullptr;
    auto found = m_ClassSeverities.find(classKey(messageClass));
    if (found == m_ClassSeverities.end())
        return nullptr;
    if (code) {
        auto byCode = found->second->codes.find(codeKey(code));
        if (byCode != found->second->codes.end())
            return byCode->second;
    }
    return found->second->severity;
}

bool CMessageFactory::SetSeverity(const char* messageClass, const char* code, const char* name)
{
    if (!messageClass || !name)
        return false;
    CMessageSeverity* severity = nullptr;
    // Linear search by name over the loaded severities; an unknown name fails.
    for (CMessageSeverity* candidate : m_Severities) {
        if (std::strcmp(candidate->GetName(), name) == 0) {
            severity = candidate;
            break;
        }
    }
    if (!severity)
        return false;
    // A reference into the map, so an entry created here is stored in place.
    CMessageClassSeverity*& entry = m_ClassSeverities[classKey(messageClass)];
    if (!entry)
        entry = new CMessageClassSeverity;
    // The first severity given for a class becomes its default, so a later duplicate class entry
    // is ignored but still returns true.
    if (!entry->severity)
        entry->severity = severity;
    if (code)
        entry->codes[codeKey(code)] = severity;
    return true;
}

bool CMessageFactory::SetLocale(const icu::Locale& locale)
{
    // Messages created afterward carry this locale; the bundle opened by LoadBundle is not
    // reopened.
    m_Locale = locale;
    return true;
}

CMessageTemplate* CMessageFactory::GetTemplate(uint32_t number)
{
    // Held for the whole lookup, so two threads asking for the same number load and cache it once.
    std::lock_guard<std::mutex> guard(m_TemplateLock);
    auto found = m_Templates.find(number);
    if (found != m_Templates.end())
        return found->second;
    char key[16];
    // Catalog keys are the decimal number, for example 1425 gives "1425".
    std::snprintf(key, sizeof(key), "%lu", static_cast<unsigned long>(number));
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* entry = ures_getByKey(m_Bundle, key, nullptr, &status);
    if (U_FAILURE(status)) {
        ures_close(entry);
        // Failures are not cached, so each later request for the number tries the bundle again.
        return nullptr;
    }
    CMessageTemplate* messageTemplate = new CMessageTemplate(number);
    bool loaded = messageTemplate->Load(entry, &status);
    ures_close(entry);
    if (!loaded) {
        delete messageTemplate;
        return nullptr;
    }
    // The severity is resolved once, when the template is loaded.
    messageTemplate->SetSeverity(GetSeverity(messageTemplate->GetClass(), messageTemplate->GetCode()));
    m_Templates[number] = messageTemplate;
    return messageTemplate;
}

CMessage* CMessageFactory::CreateMessage(CSourceContext* source, uint32_t number, ...)
{
    va_list args;
    va_start(args, number);
    CMessage* message = CreateMessageV(source, number, args);
    va_end(args);
    return message;
}

// Takes ownership of source: it is deleted on failure, otherwise held by the message context.
// Varargs are read in detail order, one per named detail, and must match each detail's type.
// Details taken from the context consume no vararg.
CMessage* CMessageFactory::CreateMessageV(CSourceContext* source, uint32_t number, va_list args)
{
    if (!m_Bundle) {
        delete source;
        return nullptr;
    }
    CMessageTemplate* messageTemplate = GetTemplate(number);
    if (!messageTemplate) {
        delete source;
        return nullptr;
    }
    CMessage* message = new CMessage(this, messageTemplate, source, m_Locale);
    CMessageContext* context = message->GetContext();

    va_list cursor;
    va_copy(cursor, args);
    const std::vector<CMessageDetail*>& details = messageTemplate->GetDetails();
    for (unsigned i = 0; i < details.size(); ++i) {
        const CMessageDetail* detail = details[i];
        if (detail->GetArgumentName() == nullptr) {
            ContextItemID id = detail->GetContextItemID();
            // The thread context is added before the lookup so that ThreadID and ThreadBacktrace
            // can be found in it.
            if (id == ThreadID || id == ThreadBacktrace)
                message->AddThreadContext();
            CContextItem* item = context->FindItem(id);
            if (!item) {
                const char* name = CContext::GetName(id);
                // Posts message 1425 with the 1-based position, the item name and the caller's
                // version and line. A placeholder item is then added, so the message still gets an
                // argument at this position.
                qvRaiseMessage1425(new CSourceContext(kComponent, kVersion, "CMessageFactory::CreateMessage", __LINE__),
                                   static_cast<int32_t>(i + 1), name ? name : "<Unregistered>",
                                   source && source->GetVersion() ? source->GetVersion() : "",
                                   source ? source->GetLine() : 0, QV_MSG_POST);
                if (detail->GetType() == StringType) {
                    item = new CContextItem(id, "<Missing>");
                } else {
                    item = new CContextItem(id, static_cast<int32_t>(0));
                }
                context->AddItem(item);
            }
            message->SetArgument(i, *item);
            continue;
        }
        switch (detail->GetType()) {
        case StringType: {
            const char* text = va_arg(cursor, const char*);
            message->SetArgument(i, CDataItem(text ? text : "", true));
            break;
        }
        case Int32Type:
            message->SetArgument(i, CDataItem(static_cast<int32_t>(va_arg(cursor, int32_t))));
            break;
        case UInt32Type:
            message->SetArgument(i, CDataItem(static_cast<uint32_t>(va_arg(cursor, uint32_t))));
            break;
        case Int64Type:
            message->SetArgument(i, CDataItem(static_cast<int64_t>(va_arg(cursor, int64_t))));
            break;
        case UInt64Type:
            message->SetArgument(i, CDataItem(static_cast<uint64_t>(va_arg(cursor, uint64_t))));
            break;
        case BoolType:
            // A bool passed through varargs is promoted to int.
            message->SetArgument(i, CDataItem(va_arg(cursor, int) != 0));
            break;
        case DateTimeType: {
            qvTimeval tv;
            // A date takes two int32 varargs, seconds then microseconds, for example 100 and
            // 250000 give 100.25 seconds.
            tv.tv_sec = va_arg(cursor, int32_t);
            tv.tv_usec = va_arg(cursor, int32_t);
            message->SetArgument(i, CDataItem(tv));
            break;
        }
        default:
            // Every other type code reads one pointer vararg.
            message->SetArgument(i, CDataItem(static_cast<const void*>(va_arg(cursor, void*))));
            break;
        }
    }
    va_end(cursor);

    CMessageSeverity* severity = messageTemplate->GetSeverity();
    if (severity) {
        for (CAction* action : severity->GetActions()) {
            // Any action with a phase other than 4 gives the message a thread context.
            if (action->GetPhase() != 4) {
                message->AddThreadContext();
                break;
            }
        }
    }
    return message;
}

// ---- conversion, posting and raising ----------------------------------------

char* convertToCodepage(const icu::UnicodeString& text, UErrorCode* status)
{
    // A null converter name opens ICU's default converter, which uses the process's code page.
    UConverter* converter = ucnv_open(nullptr, status);
    if (U_FAILURE(*status))
        return nullptr;
    // The capacity is the UTF-16 units times the largest bytes per character, plus 1 for the
    // terminator; for example 10 units at 3 bytes give 31. The caller frees the result with free.
    int32_t capacity = text.length() * ucnv_getMaxCharSize(converter) + 1;
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer) {
        ucnv_close(converter);
        return nullptr;
    }
    ucnv_fromUChars(converter, buffer, capacity, text.getBuffer(), text.length(), status);
    ucnv_close(converter);
    if (U_FAILURE(*status)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

CMessage* qvPostMessage(CMessage* message, int mode)
{
    if (!message)
        return nullptr;
    // POST runs every phase and deletes the message, KEEP returns it to the caller, and any other
    // mode deletes it unprocessed. Only KEEP returns non-null.
    if (mode == QV_MSG_POST) {
        message->Process(0xFFFF);
        delete message;
        return nullptr;
    }
    if (mode == QV_MSG_KEEP)
        return message;
    delete message;
    return nullptr;
}

CMessage* qvRaiseMessageV(CSourceContext* source, uint32_t number, int mode, va_list args)
{
    // Called before the factory lookup and message creation, which make system calls of their own.
    qvSaveOSErrorCode();
    CMessageFactory* factory = CMessageFactory::GetDefault();
    CMessage* message = nullptr;
    if (factory) {
        message = factory->CreateMessageV(source, number, args);
    } else {
        delete source;
    }
    return qvPostMessage(message, mode);
}

CMessage* qvRaiseMessage(CSourceContext* source, uint32_t number, int mode, ...)
{
    va_list args;
    va_start(args, mode);
    // The returned message is non-null only in QV_MSG_KEEP mode, and the caller then owns it.
    CMessage* message = qvRaiseMessageV(source, number, mode, args);
    va_end(args);
    return message;
}

// Message wrappers of this file.
static CMessage* qvRaiseMessage1425(CSourceContext* source, int32_t position, const char* itemName,
                                    const char* callerVersion, int32_t callerLine, int mode)
{
    // Arguments go in the order CreateMessageV reads them, so the catalog's details for 1425 must
    // name an int32, two strings and an int32.
    return qvRaiseMessage(source, 1425, mode, position, itemName, callerVersion, callerLine);
}
