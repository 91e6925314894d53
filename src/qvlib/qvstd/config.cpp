// Global settings (component qvstd.config).
#include "qvlib/qvstd/config.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvlib/qvapp/parmscn.h"
#include "qvlib/qvapp/parmutl.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/strutl.h"
#include "qvlib/qvulib/ulib.h"

// Holds one process-wide settings record that every accessor fills with defaults, and with the
// GLOBALS file of the working directory, on first use. Each accessor goes through
// ensureInitialised, which runs qvInitGlobalSettings once; that zero-fills the record, sets
// defaults, marks it initialised and calls readGlobalConfigFile. While GLOBALS is read, raised
// messages and the command-file interpreter call accessors again on the same thread; those return
// the record as it stands, while other threads block until the read ends. Keywords in GLOBALS
// overwrite fields through readValue and readCharset, and the user name is then handed to
// userNameHook.
static const char kComponent[] = "qvstd.config";
static const char kVersion[] = "config.cpp 1.0";

namespace {

qvGlobalSettings settings;

// First initialisation. Reading GLOBALS raises messages whose output reads the
// record again (program name, report file), and the command-file interpreter
// asks for it too, so the reading thread must get the record as it stands
// while the read goes on; other threads wait until the read has ended.
// readPhase moves 0 (not begun) -> 1 (reading, by reader) -> 2 (done), each
// step under initLock; readers of phase 2 need no lock.
std::mutex initLock;
std::condition_variable initDone;
std::atomic<int> readPhase{0};
std::thread::id reader;

// Called with the user name after GLOBALS was read; nothing listens here.
void userNameHook(const char*)
{ }

void ensureInitialised()
{
    // Fast path once the read is over: the acquire load pairs with the release store at the end,
    // so a thread seeing 2 also sees every field the reader wrote.
    if (readPhase.load(std::memory_order_acquire) == 2)
        return;
    std::unique_lock<std::mutex> lock(initLock);
    // Phase 1 means a read is under way. An accessor reached from inside that read, on the
    // reader's own thread, returns at once; waiting here would deadlock it.
    if (readPhase.load(std::memory_order_relaxed) == 1) {
        if (reader == std::this_thread::get_id())
            return;
        initDone.wait(lock, [] { return readPhase.load(std::memory_order_relaxed) == 2; });
        return;
    }
    // Another thread may have finished the read between the fast-path check and taking the lock.
    if (readPhase.load(std::memory_order_relaxed) == 2)
        return;
    readPhase.store(1, std::memory_order_relaxed);
    reader = std::this_thread::get_id();
    // The lock is dropped for the read itself, because raised messages re-enter accessors and a
    // waiting thread must be able to block on initDone.
    lock.unlock();
    // Skipped when qvInitGlobalSettings already ran directly, which marks the record initialised
    // before reading, so the file is not read twice.
    if (!settings.initialised)
        qvInitGlobalSettings();
    lock.lock();
    readPhase.store(2, std::memory_order_release);
    initDone.notify_all();
}

} // namespace

void qvInitGlobalSettings()
{
    // Every string starts empty and every flag 0. A second call wipes values read earlier.
    std::memset(&settings, 0, sizeof(settings));
    settings.columnOutputOptions.optionA = 1;
    settings.columnOutputOptions.optionB = 1;
    settings.columnOutputOptions.optionC = 1;
    // The bound of 256 leaves the last of managerName's 257 bytes as the terminator zeroed above.
    std::strncpy(settings.managerName, "QVSMGR", 256);
    std::strncpy(settings.userName, "QVSUSER", sizeof(settings.userName) - 1);
    settings.charsetId = -1;
    settings.strictCharset = 1;
    settings.otherSettingA = 1;
    settings.otherSettingB = 20000000;
    settings.otherSettingC = 3600;
    settings.otherSettingD = 300;
    settings.otherSettingE = 1;
    settings.otherSettingF = 1;
    settings.otherSettingG = 1;
    settings.otherSettingH = 10;
    settings.otherSettingI = 10;
    settings.otherSettingJ = 1;
    settings.otherSettingK = 1;
    settings.otherSettingL = 1;
    // Set before GLOBALS is read, so that an accessor reached during the read finds the record
    // initialised and does not start the initialisation again.
    settings.initialised = 1;
    readGlobalConfigFile();
}

qvGlobalSettings* qvGetGlobalSettings()
{
    ensureInitialised();
    return &settings;
}

char* qvGetProgramName()
{
    ensureInitialised();
    return settings.programName;
}

FILE** qvGetReportFile()
{
    ensureInitialised();
    return &settings.reportFile;
}

const char* qvGetManagerName()
{
    ensureInitialised();
    return settings.managerName;
}

const char* qvGetCheckpointTable()
{
    ensureInitialised();
    return settings.checkpointTable;
}

qvParameterFileState* qvGetParameterFileState()
{
    ensureInitialised();
    return &settings.parameterFileState;
}

qvColumnOutputOptions* qvGetColumnOutputOptions()
{
    ensureInitialised();
    return &settings.columnOutputOptions;
}

int32_t* qvGetOtherSetting32()
{
    ensureInitialised();
    return &settings.otherSetting32;
}

unsigned char* qvGetOtherRecord28()
{
    ensureInitialised();
    return settings.otherRecord28;
}

void qvSetUserName(const char* name)
{
    ensureInitialised();
    // A schema given in GLOBALS takes precedence over later calls. A null name is ignored too.
    if (settings.schemaFromGlobals || !name)
        return;
    // The copy keeps room for a terminator, so names longer than 258 characters are cut.
    std::strncpy(settings.userName, name, sizeof(settings.userName) - 1);
    settings.userName[sizeof(settings.userName) - 1] = '\0';
    userNameHook(settings.userName);
}

void qvSetSettingsFlagA()
{
    ensureInitialised();
    settings.settingsFlagA = 1;
}

void qvSetSettingsFlagB()
{
    ensureInitialised();
    settings.settingsFlagB = 1;
}

namespace {

void raiseKeyword(uint32_t number, const char* keyword)
{
    qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, "readGlobalConfigFile"), number, QV_MSG_POST, keyword);
}

// Reads a value into its field; a missing value raises missingMessage, a value
// that does not fit keeps the field as it was.
void readValue(const char* rest, char* field, size_t size, uint32_t missingMessage, const char* keyword)
{
    // The value is parsed into a scratch buffer of the field's size, so a value that is missing or
    // too long never touches the field.
    std::vector<char> value(size);
    const int result = qvParseSettingValue(rest, value.data(), size);
    if (result == QV_SETTING_MISSING) {
        raiseKeyword(missingMessage, keyword);
    } else if (result == QV_SETTING_TOO_LONG) {
        // Message 290 carries the longest value allowed; for managerName's 257 bytes it reports
        // 256.
        qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, "readGlobalConfigFile"), 290, QV_MSG_POST, keyword,
                       static_cast<int32_t>(size - 1));
    } else {
        // Copies the whole field size, terminator included, from the scratch buffer.
        std::memcpy(field, value.data(), size);
    }
}

void readCharset(const char* rest, char* work, size_t size)
{
    const int result = qvParseSettingValue(rest, work, size);
    if (result == QV_SETTING_MISSING || result == QV_SETTING_TOO_LONG) {
        raiseKeyword(213, "CHARSET");
        return;
    }
    std::string value(work);
    size_t p = 0;
    // Splits the value into words on spaces and commas. For "X, REPLACEBADCHAR", p skips the
    // separators, and the words are "X" and then "REPLACEBADCHAR".
    while ((p = value.find_first_not_of(" ,", p)) != std::string::npos) {
        size_t e = value.find_first_of(" ,", p);
        if (e == std::string::npos)
            e = value.size();
        const std::string word = value.substr(p, e - p);
        p = e;
        if (qvStrCaseCmp(word.c_str(), "REPLACEBADCHAR") == 0) {
            settings.strictCharset = 0;
            continue;
        }
        // Each other word replaces charsetId, so the last name wins. An unknown name raises 213
        // and leaves charsetId at the unknown value.
        settings.charsetId = ULIB_charsetNameToId(word.c_str());
        if (settings.charsetId == ULIB_CHARSET_UNKNOWN)
            raiseKeyword(213, "CHARSET");
    }
}

} // namespace

void readGlobalConfigFile()
{
    // A missing file is not an error: the hook still gets the user name, default or set earlier.
    FILE* file = std::fopen("GLOBALS", "r");
    if (!settings.initialised)
        ensureInitialised();
    if (file == nullptr) {
        userNameHook(settings.userName);
        return;
    }
    std::vector<char> command(CI_COMMAND_SIZE);
    std::vector<char> work(CI_COMMAND_SIZE);
    struct TableKeyword {
        const char* keyword;
        char* field;
        size_t size;
    };
    const TableKeyword tables[] = {
        {"CHECKPOINTTABLE", settings.checkpointTable, sizeof(settings.checkpointTable)},
        {"MARKERTABLE", settings.markerTable, sizeof(settings.markerTable)},
        {"DUMPDDLOBJECTS", settings.dumpDdlObjects, sizeof(settings.dumpDdlObjects)},
        {"DUMPDDLCOLUMNS", settings.dumpDdlColumns, sizeof(settings.dumpDdlColumns)},
        {"DUMPDDLLOGGROUPS", settings.dumpDdlLogGroups, sizeof(settings.dumpDdlLogGroups)},
        {"DUMPDDLPARTITIONS", settings.dumpDdlPartitions, sizeof(settings.dumpDdlPartitions)},
        {"DUMPDDLPRIMARYKEYS", settings.dumpDdlPrimaryKeys, sizeof(settings.dumpDdlPrimaryKeys)},
        {"DDLTABLE", settings.ddlTable, sizeof(settings.ddlTable)}};

    // Each command is trimmed of trailing blanks, then split into a keyword up to the first space
    // or tab and the rest starting at that separator. Lines with no keyword are skipped.
    while (ci_get_next_cmd(command.data(), file, 0, command.size())) {
        char* text = command.data();
        qvStripTrailingBlanks(text);
        char* start = text;
        while (*start == ' ' || *start == '\t')
            ++start;
        char* end = start;
        while (*end != '\0' && *end != ' ' && *end != '\t')
            ++end;
        if (end == start)
            continue;
        const std::string keyword(start, static_cast<size_t>(end - start));
        const char* rest = end;

        if (qvStrCaseCmp(keyword.c_str(), "MGRSERVNAME") == 0) {
            // At most 256 characters, as the default's bounded copy allows.
            readValue(rest, settings.managerName, sizeof(settings.managerName), 387, "MGRSERVNAME");
            continue;
        }
        if (qvStrCaseCmp(keyword.c_str(), "QVSCHEMA") == 0) {
            // Set before the value is parsed, so even a missing value makes later qvSetUserName
            // calls have no effect.
            settings.schemaFromGlobals = 1;
            readValue(rest, settings.userName, sizeof(settings.userName), 386, "QVSCHEMA");
            continue;
        }
        bool known = false;
        for (const TableKeyword& t : tables) {
            if (qvStrCaseCmp(keyword.c_str(), t.keyword) == 0) {
                readValue(rest, t.field, t.size, 385, t.keyword);
                known = true;
                break;
            }
        }
        if (known)
            continue;
        if (qvStrCaseCmp(keyword.c_str(), "_ALLOWWILDCARDSCHEMAS") == 0) {
            settings.allowWildcardSchemas = 1;
        } else if (qvStrCaseCmp(keyword.c_str(), "_CASESENSITIVE") == 0) {
            settings.caseSensitive = 1;
        } else if (qvStrCaseCmp(keyword.c_str(), "_USEALLKEYCOLUMNS") == 0) {
            settings.useAllKeyColumns = 1;
        } else if (qvStrCaseCmp(keyword.c_str(), "CHARSET") == 0) {
            readCharset(rest, work.data(), work.size());
        } else {
            // Any keyword not matched above raises message 14 naming it; reading goes on with the
            // next command.
            raiseKeyword(14, keyword.c_str());
        }
    }
    std::fclose(file);
    userNameHook(settings.userName);
}
