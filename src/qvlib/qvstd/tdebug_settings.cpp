// Debug trace settings: reads them from a section of an INI file or from
// environment variables of the same names, and runs trace commands. Meant to
// run on one thread before or between traced work: no locks.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "qvlib/qvstd/tdebug.h"

// This is the default INI path; TDEBUG_setIniFile replaces it. The INI line errors quote it.
char m_sTraceIniFile[256] = "traceini";

namespace {

// The section name is matched as a case-insensitive prefix of bracketed names. It holds 100
// characters plus a terminator, which matches the length check in TDEBUG_setIniFile.
char s_section[101] = "traceini";
// Set once by TDEBUG_initialize. TDEBUG_readSettings does nothing without it, and
// TDEBUG_resetSettings leaves it set, so a later reinitialize can still read.
int16_t s_initRequested = 0;
// Set by readFrom once all keys of its source were read. TDEBUG_statusText uses them to name the
// failed source while the settings are not marked read.
int16_t s_iniAttempted = 0;
int16_t s_envAttempted = 0;
// Set from TRACING-FILE; when it is set, s_fileName becomes the base for TDEBUG_buildFileNames
// instead of the default.
int16_t s_fileGiven = 0;
char s_fileName[256] = "";
int16_t s_flush = 0;

// Indexed by group 0 to 3 in the order inf, dtl, sys, utl; each group covers four bits.
const uint32_t kGroupMasks[4] = {TDEBUG_INF, TDEBUG_DTL, TDEBUG_SYS, TDEBUG_UTL};

std::string upper(const std::string& text)
{
    std::string out = text;
    // Each character goes through unsigned char, so bytes above 127 are not passed to toupper as
    // negative values.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool allDigits(const std::string& text)
{
    // An empty string is not all digits, so an empty value is never taken as a number.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // This is a prefix test: a text shorter than the prefix fails. Values are matched this way, so
    // "ONE" counts as "ON".
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A level word or Y/N mask. Returns false for an invalid value; gaveLevel
// tells whether it set a level.
bool applyLevel(const std::string& value, bool* gaveLevel)
{
    *gaveLevel = false;
    uint32_t& mask = g_tdebugState.levelMask;
    // OFF clears the mask but gives no level, so readFrom still reads the group keys and falls
    // back to 0x0FFF when none gives a level.
    if (value == "OFF") {
        mask = 0;
        return true;
    }
    // LOG switches on log mode and counts as a level even though the mask becomes 0.
    if (value == "LOG") {
        g_tdebugState.logMode = 1;
        mask = 0;
        *gaveLevel = true;
        return true;
    }
    struct Word {
        const char* word;
        uint32_t mask;
    } words[] = {{"INF", 0x000F}, {"DTL", 0x00FF}, {"DETAIL", 0x00FF},
                 {"SYS", 0x0FFF}, {"UTL", 0xFFFF}, {"UTILITY", 0xFFFF}};
    for (const Word& w : words) {
        if (value == w.word) {
            mask = w.mask;
            *gaveLevel = true;
            return true;
        }
    }
    bool setAny = false;
    // Position i sets or clears bit i, and other bits are kept. Example: "YNY" sets bits 0 and 2
    // and clears bit 1. A bad character or a 17th position fails with the earlier positions
    // already applied. An empty value changes nothing and still succeeds.
    for (size_t i = 0; i < value.size(); ++i) {
        if (i >= 16 || (value[i] != 'Y' && value[i] != 'N')) {
            *gaveLevel = setAny;
            return false;
        }
        uint32_t bit = 1u << i;
        if (value[i] == 'Y') {
            mask |= bit;
            setAny = true;
        } else {
            mask &= ~bit;
        }
    }
    *gaveLevel = setAny;
    return true;
}

// A group value: ON, OFF or up to four Y/N characters from the group's lowest bit.
bool applyGroup(int group, const std::string& value, bool* gaveLevel)
{
    // group must be 0 to 3; every caller passes a fixed index in that range.
    uint32_t groupMask = kGroupMasks[group];
    uint32_t& mask = g_tdebugState.levelMask;
    *gaveLevel = false;
    if (value == "ON") {
        mask |= groupMask;
        *gaveLevel = true;
        return true;
    }
    if (value == "OFF") {
        mask &= ~groupMask;
        *gaveLevel = true;
        return true;
    }
    bool setAny = false;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i >= 4 || (value[i] != 'Y' && value[i] != 'N')) {
            *gaveLevel = setAny;
            return false;
        }
        // Example: group 2 with "NYY" clears bit 8 and sets bits 9 and 10, leaving bit 11 and all
        // other groups as they were.
        uint32_t bit = 1u << (group * 4 + i);
        if (value[i] == 'Y') {
            mask |= bit;
            setAny = true;
        } else {
            mask &= ~bit;
        }
    }
    *gaveLevel = setAny;
    return true;
}

// ---------------------------------------------------------------------------
// Setting sources

struct Source {
    // readFrom reads the same keys through this interface from either source. isIni changes the
    // length limits and which keys are read.
    virtual ~Source() = default;
    // true when no error; found tells whether the name has a value.
    virtual bool get(const char* name, size_t maxValue, std::string* value, bool* found) = 0;
    virtual bool isIni() const = 0;
};

struct EnvironmentSource : Source {
    bool get(const char* name, size_t maxValue, std::string* value, bool* found) override
    {
        // An empty or over-long variable counts as not set rather than as an error, so the
        // environment source never fails.
        const char* v = std::getenv(name);
        *found = v != nullptr && v[0] != '\0';
        if (*found) {
            *value = v;
            if (value->size() > maxValue)
                *found = false;
        }
        return true;
    }
    bool isIni() const override { return false; }
};

std::string trimLeft(const std::string& s)
{
    // Only blanks and tabs are skipped; an all-blank line becomes empty.
    size_t i = s.find_first_not_of(" \t");
    return i == std::string::npos ? std::string() : s.substr(i);
}

struct IniSource : Source {
    // The file is opened and closed by TDEBUG_readSettings. line counts the lines read since the
    // last rewind, for error messages.
    FILE* file = nullptr;
    long line = 0;

    bool readLine(std::string* out, bool* eof)
    {
        char buffer[512];
        *eof = false;
        // fgets fills at most 511 characters, so a longer physical line comes back in several
        // pieces, each counted as a line. Callers then reject any piece over 255 characters.
        if (!std::fgets(buffer, sizeof buffer, file)) {
            if (std::ferror(file)) {
                char text[80];
                std::snprintf(text, sizeof text, "Read error %d on INI file", errno);
                m_doWriteErrorMsg(text);
                return false;
            }
            *eof = true;
            return true;
        }
        ++line;
        *out = buffer;
        while (!out->empty() && (out->back() == '\n' || out->back() == '\r'))
            out->pop_back();
        return true;
    }

    // Returns false so that callers can fail with "return lineError();".
    bool lineError()
    {
        char text[400];
        std::snprintf(text, sizeof text, "Error on line %ld in INI file %s", line, m_sTraceIniFile);
        m_doWriteErrorMsg(text);
        return false;
    }

    // Positions the file after the section line; found tells whether it exists.
    bool findSection(bool* found)
    {
        *found = false;
        // Every lookup rescans from the top of the file, so each key costs a pass over the lines
        // up to its section.
        std::rewind(file);
        line = 0;
        for (;;) {
            std::string text;
            bool eof;
            if (!readLine(&text, &eof))
                return false;
            if (eof)
                return true;
            if (text.size() > 255)
                return lineError();
            std::string t = trimLeft(text);
            size_t open = t.find('['), close = t.find(']');
            // Any line before the section that has "]" with no earlier "[" is an error, even a
            // comment line.
            if (close != std::string::npos && (open == std::string::npos || close < open))
                return lineError();
            // A line counts as a section header only when "[" is its first non-blank character and
            // a "]" follows.
            if (open != 0 || close == std::string::npos)
                continue;
            std::string name = t.substr(1, close - 1);
            if (name.size() > 255)
                return lineError();
            size_t n = std::strlen(s_section);
            // This is a prefix match: with section "myapp", both "[MyApp]" and "[myapp-old]"
            // match, and the first one in the file is used.
            if (name.size() >= n && strncasecmp(name.c_str(), s_section, n) == 0) {
                *found = true;
                return true;
            }
        }
    }

    bool get(const char* name, size_t maxValue, std::string* value, bool* found) override
    {
        *found = false;
        bool section = false;
        if (!findSection(&section))
            return false;
        if (!section)
            return true;
        size_t keyLength = std::strlen(name);
        for (;;) {
            std::string text;
            bool eof;
            if (!readLine(&text, &eof))
                return false;
            if (eof)
                return true;
            if (text.size() > 255)
                return lineError();
            std::string t = trimLeft(text);
            if (t.empty() || t[0] == ';')
                continue;
            // The key was not found in this section; later sections with a matching name are not
            // searched.
            if (t[0] == '[')
                return true; // the next section
            if (t.size() < keyLength || strncasecmp(t.c_str(), name, keyLength) != 0)
                continue;
            // The key must be followed by a blank, tab or "=", so looking up "TRACING" skips a
            // "TRACING-LEVEL=..." line.
            if (t.size() > keyLength && t[keyLength] != ' ' && t[keyLength] != '=' && t[keyLength] != '\t')
                continue;
            // Example: "tracing-level  = dtl ; note" gives "dtl". The value ends at the first
            // blank, tab or ";". A key line with no "=", an empty value or an over-long value is
            // an error here, unlike in the environment source.
            size_t equals = t.find('=', keyLength);
            if (equals == std::string::npos)
                return lineError();
            std::string rest = trimLeft(t.substr(equals + 1));
            size_t end = rest.find_first_of(" \t;");
            std::string v = rest.substr(0, end);
            if (v.empty() || v.size() > maxValue)
                return lineError();
            *value = v;
            *found = true;
            return true;
        }
    }
    bool isIni() const override { return true; }
};

// Reads every setting from the source, in the order of the settings table.
bool readFrom(Source& source)
{
    // The keys are read in a fixed order: the level before the groups, and the limits before the
    // trace files are built and opened at the end.
    const bool ini = source.isIni();
    std::string value;
    bool found = false, gaveLevel = false;

    if (!source.get("TRACING-LEVEL", 99, &value, &found))
        return false;
    // An invalid level value is ignored, although Y/N bits applied before the bad character
    // remain.
    if (found)
        applyLevel(upper(value), &gaveLevel);
    if (!gaveLevel) {
        bool any = false;
        static const char* const kGroupKeys[4] = {"TRACING-INF", "TRACING-DTL", "TRACING-SYS", "TRACING-UTL"};
        for (int g = 0; g < 4; ++g) {
            if (!source.get(kGroupKeys[g], 99, &value, &found))
                return false;
            // When TRACING-DTL is missing, the dtl group is also read under the name
            // TRACING-DETAIL.
            if (!found && g == 1 && !source.get("TRACING-DETAIL", 99, &value, &found))
                return false;
            if (found) {
                bool groupLevel = false;
                applyGroup(g, upper(value), &groupLevel);
                any = any || groupLevel;
            }
        }
        // When neither the level nor any group gave a level, the mask falls back to 0x0FFF (inf,
        // dtl and sys).
        if (!any)
            g_tdebugState.levelMask = 0x0FFF;
    }

    if (!source.get("TRACING-FILE", ini ? 255 : 4096, &value, &found))
        return false;
    if (found) {
        if (!ini) {
            // An environment name may be read up to 4096 characters only so that an over-long name
            // is reported as an error instead of being ignored. Environment names are lowercased;
            // INI names are kept as written.
            if (value.size() >= 256) {
                m_doWriteErrorMsg("Tracing file name given is too long");
                return false;
            }
            for (char& c : value)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::snprintf(s_fileName, sizeof s_fileName, "%s", value.c_str());
        s_fileGiven = 1;
    }

    if (!source.get("TRACING-FLUSH", 99, &value, &found))
        return false;
    if (found && startsWith(upper(value), "ON"))
        s_flush = 1;

    if (!source.get("TRACING-MAXBUFFER", 99, &value, &found))
        return false;
    if (found) {
        // OFF is accepted only from the INI file, and it switches truncation off.
        if (ini && startsWith(upper(value), "OFF")) {
            g_tdebugState.truncateData = 0;
            g_tdebugState.maxBuffer = 0;
        } else if (allDigits(value)) {
            // More than 12 digits means the maximum. Examples: "0" becomes 1 and "9999999999"
            // becomes 2147483647. From the environment, a valid number also switches truncation
            // on.
            unsigned long long n = value.size() > 12 ? 2147483647ULL : std::strtoull(value.c_str(), nullptr, 10);
            if (n == 0)
                n = 1;
            if (n > 2147483646ULL)
                n = 2147483647ULL;
            g_tdebugState.maxBuffer = static_cast<int32_t>(n);
            if (!ini)
                g_tdebugState.truncateData = 1;
        }
    }

    if (ini) {
        if (!source.get("TRACING-MAXFILES", 99, &value, &found))
            return false;
        // This key is read only from the INI file. Values outside 2 to 100 are ignored, and the
        // limit of three digits keeps strtol in range.
        if (found && allDigits(value) && value.size() <= 3) {
            long n = std::strtol(value.c_str(), nullptr, 10);
            if (n >= 2 && n <= 100)
                g_tdebugState.maxFiles = static_cast<int32_t>(n);
        }
    }

    if (!source.get("TRACING-MAXLINES", 99, &value, &found))
        return false;
    if (found && allDigits(value)) {
        unsigned long long n = value.size() > 12 ? 5000000ULL : std::strtoull(value.c_str(), nullptr, 10);
        // Clamped to 1000 to 5000000; for example, "50" becomes 1000.
        if (n < 1000)
            n = 1000;
        if (n > 5000000)
            n = 5000000;
        g_tdebugState.maxLines = static_cast<int32_t>(n);
    }

    // Keys TRACING-MODULE-1 to -50 are read; for 1 to 9, the zero-padded form -01 to -09 is tried
    // when the plain one is missing. Entries are added after whatever moduleCount already holds,
    // stored lowercased, and any past the limit are dropped.
    for (int i = 1; i <= TDEBUG_MAX_MODULES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TRACING-MODULE-%d", i);
        size_t max = ini ? 255 : 4096;
        if (!source.get(name, max, &value, &found))
            return false;
        if (!found && i <= 9) {
            std::snprintf(name, sizeof name, "TRACING-MODULE-%02d", i);
            if (!source.get(name, max, &value, &found))
                return false;
        }
        if (!found || value.size() > 255 || g_tdebugState.moduleCount >= TDEBUG_MAX_MODULES)
            continue;
        char* slot = g_tdebugState.modules[g_tdebugState.moduleCount++];
        std::snprintf(slot, TDEBUG_NAME_LEN, "%s", value.c_str());
        TDEBUG_lower(slot);
    }

    if (!source.get("TRACING-STR", 99, &value, &found))
        return false;
    if (found && startsWith(upper(value), "ON"))
        g_tdebugState.structuresOn = 1;

    bool on = false;
    if (!source.get("TRACING", 99, &value, &found))
        return false;
    if (found && startsWith(upper(value), "ON"))
        on = true;

    if (ini) {
        s_iniAttempted = 1;
    } else {
        s_envAttempted = 1;
    }
    // The names are built from the given file or the default, then the current file is picked and
    // opened for append. If the open fails, tracing stays off, but the read still succeeds and the
    // settings are marked read.
    TDEBUG_buildFileNames(s_fileGiven ? s_fileName : nullptr);
    TDEBUG_selectCurrentFile();
    if (on && TDEBUG_openCurrent(1) != 0)
        on = false;
    TDEBUG_start(on ? 1 : 0);
    return true;
}

void writeBanner(bool logMode)
{
    if (!logMode) {
        TDEBUG_writeLine("*===========================================*");
        TDEBUG_writeLine("*              Tracing Started              *");
        TDEBUG_writeLine("*===========================================*");
        return;
    }
    // In log mode the rule is 109 characters wide, and the stamp shows month/day and local time
    // without a year.
    std::string line = "*" + std::string(107, '=') + "*";
    TDEBUG_writeLine(line.c_str());
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "Logging started at: %02d/%02d %02d:%02d:%02d ", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    TDEBUG_writeLine(text);
    TDEBUG_writeLine(line.c_str());
}

} // namespace

void TDEBUG_resetSettings()
{
    // The INI path, the section and s_initRequested are kept, so a reinitialize reads the same
    // source again.
    s_iniAttempted = s_envAttempted = 0;
    s_fileGiven = 0;
    s_fileName[0] = '\0';
    s_flush = 0;
}

void TDEBUG_setIniFile(const char* iniFile, const char* section)
{
    // The mask is cleared first, even when the path or section is rejected below.
    g_tdebugState.levelMask = 0;
    if (iniFile == nullptr)
        iniFile = "traceini";
    // An over-long path keeps the previous path and section.
    if (std::strlen(iniFile) >= sizeof m_sTraceIniFile) {
        TDEBUG_assert("cb < sizeof(m_sTraceIniFile)", __FILE__, __LINE__);
        return;
    }
    std::strcpy(m_sTraceIniFile, iniFile);
    if (section == nullptr) {
        std::strcpy(s_section, "traceini");
        return;
    }
    if (section[0] == '\0') {
        m_doWriteErrorMsg("Tracing section name not given");
        return;
    }
    // Example: "/opt/app/extract.exe" gives the section "extract". The base is what follows the
    // last "/" or "\", cut at its last dot. A trailing separator or dot, or a base over 100
    // characters, is rejected after the path was already replaced, leaving the section unchanged.
    size_t n = std::strlen(section);
    char last = section[n - 1];
    const char* base = section;
    for (const char* p = section; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    const char* dot = std::strrchr(base, '.');
    size_t baseLength = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    if (last == '/' || last == '\\' || last == '.' || baseLength > 100) {
        char text[400];
        std::snprintf(text, sizeof text, "Tracing section name %.300s is invalid", section);
        m_doWriteErrorMsg(text);
        return;
    }
    std::memcpy(s_section, base, baseLength);
    s_section[baseLength] = '\0';
}

int TDEBUG_readSettings()
{
    // Returns 1 both when no initialisation was requested and when the settings were already read.
    if (!s_initRequested || g_tdebugState.initialised)
        return 1;
    if (m_sTraceIniFile[0] == '\0' && s_section[0] == '\0')
        TDEBUG_setIniFile(nullptr, nullptr);
    s_iniAttempted = s_envAttempted = 0;
    bool ok;
    FILE* file = std::fopen(m_sTraceIniFile, "r");
    bool useEnvironment = file == nullptr;
    // A missing INI file falls back to the environment; any other open error fails without trying
    // the environment.
    if (file == nullptr && errno != ENOENT) {
        char text[400];
        std::snprintf(text, sizeof text, "Open error %d on INI file %.300s", errno, m_sTraceIniFile);
        m_doWriteErrorMsg(text);
        return 1;
    }
    if (file != nullptr) {
        IniSource ini;
        ini.file = file;
        bool section = false;
        ok = ini.findSection(&section);
        if (ok && section) {
            ok = readFrom(ini);
        } else if (ok) {
            // A readable file without the section also falls back to the environment. An error
            // while reading the file does not.
            useEnvironment = true;
        }
        std::fclose(file);
        if (!ok)
            return 1;
    }
    if (useEnvironment) {
        EnvironmentSource env;
        if (!readFrom(env))
            return 1;
    }
    // The banner is written only when tracing ended up active.
    if (TDEBUG_isActive())
        writeBanner(g_tdebugState.logMode != 0);
    return 0;
}

void TDEBUG_initialize(const char* iniFile, const char* section)
{
    // Only the first call does anything. s_initRequested is set before the read, so that
    // TDEBUG_readSettings proceeds.
    if (s_initRequested)
        return;
    TDEBUG_setIniFile(iniFile, section);
    s_initRequested = 1;
    if (TDEBUG_readSettings() != 0)
        m_doWriteErrorMsg("Tracing initialization failed");
}

void TDEBUG_statusText(const char* command, char* result)
{
    const char* status = g_tdebugState.initialised ? "Tracing has no error"
                         : s_envAttempted          ? "Tracing initialization from environment variables failed"
                         : s_iniAttempted          ? "Tracing initialization from INI file failed"
                                                   : "Tracing initialization failed";
    // result must hold the command text plus the longest status.
    std::sprintf(result, "Tracing command [%s] processed : [%s]", command, status);
}

int TDEBUG_command(const char* command, int16_t* isTracing, char* result)
{
    if (command == nullptr) {
        TDEBUG_assert("psCommand != NULL", __FILE__, __LINE__);
        return 1;
    }
    size_t n = std::strlen(command);
    if (n == 0 || n > 100) {
        TDEBUG_assert(n == 0 ? "cbCommand > 0" : "cbCommand < sizeof(sCommand)", __FILE__, __LINE__);
        return 1;
    }
    std::string cmd = upper(command);
    // Filled before the initialisation check, so the caller learns whether the command starts with
    // TRACING (in any case) even when it is refused.
    if (isTracing)
        *isTracing = startsWith(cmd, "TRACING") ? 1 : 0;
    // Commands are matched by prefix on an uppercased copy, in the order below, while the result
    // texts quote the command as given.
    if (!g_tdebugState.initialised) {
        TDEBUG_statusText(command, result);
        return 1;
    }
    auto failed = [&](const char* reason) {
        std::sprintf(result, "Tracing command [%s] failed : %s", command, reason);
        return 1;
    };
    auto done = [&]() {
        std::sprintf(result, "Tracing command [%s] successfully completed", command);
        return 0;
    };
    auto invalid = [&]() {
        std::sprintf(result, "Invalid tracing command [%s] received", command);
        return 1;
    };
    struct Group {
        const char* prefix;
        int group;
    } groups[] = {{"TRACING-INFO=", 0},   {"TRACING-INF=", 0}, {"TRACING-DETAIL=", 1},  {"TRACING-DTL=", 1},
                  {"TRACING-SYSTEM=", 2}, {"TRACING-SYS=", 2}, {"TRACING-UTILITY=", 3}, {"TRACING-UTL=", 3}};
    bool gave = false;
    // Switching needs tracing on; if the switch fails, tracing is turned off.
    if (startsWith(cmd, "TRACING=SWITCH")) {
        if (!g_tdebugState.tracingOn)
            return failed("Tracing is off");
        if (TDEBUG_switch() != 0) {
            g_tdebugState.tracingOn = 0;
            return failed("Can not switch to new tracing file; tracing is turned off.");
        }
        return done();
    }
    if (startsWith(cmd, "TRACING-FLUSH=ON")) {
        s_flush = 1;
        return done();
    }
    if (startsWith(cmd, "TRACING-FLUSH=OFF")) {
        s_flush = 0;
        return done();
    }
    if (startsWith(cmd, "TRACING-STRUCTURES=ON") || startsWith(cmd, "TRACING-STR=ON")) {
        g_tdebugState.structuresOn = 1;
        return done();
    }
    if (startsWith(cmd, "TRACING-STRUCTURES=OFF") || startsWith(cmd, "TRACING-STR=OFF")) {
        g_tdebugState.structuresOn = 0;
        return done();
    }
    if (startsWith(cmd, "TRACING-LEVEL="))
        return applyLevel(cmd.substr(14), &gave) ? done() : invalid();
    for (const Group& g : groups)
        if (startsWith(cmd, g.prefix))
            return applyGroup(g.group, cmd.substr(std::strlen(g.prefix)), &gave) ? done() : invalid();
    if (startsWith(cmd, "TRACING=ON")) {
        if (g_tdebugState.tracingOn)
            return failed("Tracing is already on");
        // The current file is opened for append, and the banner is always the non-log form.
        if (TDEBUG_openCurrent(1) != 0)
            return failed("Error occurred on open of tracing file");
        g_tdebugState.tracingOn = 1;
        writeBanner(false);
        return done();
    }
    if (startsWith(cmd, "TRACING=OFF")) {
        if (!g_tdebugState.tracingOn)
            return failed("Tracing is already off");
        TDEBUG_closeFile();
        g_tdebugState.tracingOn = 0;
        return done();
    }
    if (startsWith(cmd, "TRACING=REINITIALIZE")) {
        if (g_tdebugState.tracingOn)
            return failed("Turn tracing off and then issue TRACING-REINITIALIZE command");
        // TDEBUG_readSettings returns 1 while the settings are marked read, so this rereads only
        // when TDEBUG_reset has cleared that mark. On failure the result is the status text.
        TDEBUG_reset();
        if (TDEBUG_readSettings() != 0) {
            TDEBUG_statusText(command, result);
            return 1;
        }
        return done();
    }
    std::sprintf(result, "Unknown tracing command [%s] received", command);
    return 1;
}

void TDEBUG_suspend(int level)
{
    TDEBUG_writeLine("suspend tracing command received");
    uint32_t mask = g_tdebugState.levelMask;
    switch (level) {
    case 20001:
        // A level suspends only when no finer group is on. Example: with mask 0x00FF, level 20001
        // does not suspend, because dtl bits are set. Level 20004 always suspends.
        if (!(mask & TDEBUG_DTL)) {
            g_tdebugState.suspended = 1;
            TDEBUG_writeLine("tracing suspended at tracing-level-inf");
        }
        break;
    case 20002:
        if (!(mask & TDEBUG_SYS)) {
            g_tdebugState.suspended = 1;
            TDEBUG_writeLine("tracing suspended at tracing-level-dtl");
        }
        break;
    case 20003:
        if (!(mask & TDEBUG_UTL)) {
            g_tdebugState.suspended = 1;
            TDEBUG_writeLine("tracing suspended at tracing-level-sys");
        }
        break;
    case 20004:
        g_tdebugState.suspended = 1;
        TDEBUG_writeLine("tracing suspended at tracing-level-utl");
        break;
    default:
        TDEBUG_writeLine("invalid tracing level given for suspend command");
        break;
    }
    // Tested after the switch, so an earlier suspension also suppresses this line.
    if (!g_tdebugState.suspended)
        TDEBUG_writeLine("tracing not suspended");
}

void TDEBUG_resume(int level)
{
    TDEBUG_writeLine("resume tracing command received");
    // Any level resumes; an out-of-range level is only noted.
    if (g_tdebugState.suspended) {
        g_tdebugState.suspended = 0;
        if (level < 20001 || level > 20004)
            TDEBUG_writeLine("invalid tracing level given for resume");
        TDEBUG_writeLine("tracing resumed");
    } else {
        TDEBUG_writeLine("tracing was not suspended");
    }
}
