// Debug trace state, trace file writers and the internal assertion handler.
#include "qvlib/qvstd/tdebug.h"

#include "qvlib/qvlog/qvmsg.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

// These component and version names go into the source context of each message raised here.
static const char kComponent[] = "qvstd.tdebug";
static const char kVersion[] = "tdebug.cpp 1.0";

// Declared ahead so TDEBUG_assert and m_doWriteErrorMsg can raise their messages.
static CMessage* qvRaiseMessage1239(CSourceContext* source, const char* text, int mode);
static CMessage* qvRaiseMessage1240(CSourceContext* source, const char* text, int mode);

TDEBUG_State g_tdebugState = {0, 0, 0, 0, 0, 0, 0, 0, 1, 100000, 100, 500000, 0, {{0}}, 0};
TDEBUG_File g_tdebugFile = {0, 0, nullptr, 0, {{0}}};

size_t TDEBUG_strLength(const char* text)
{
    // Null counts as length 0, so the writers treat a null label like an empty one.
    return text == nullptr ? 0 : std::strlen(text);
}

char* TDEBUG_lower(char* text)
{
    // Folds in place through unsigned char so bytes above 127 stay valid arguments; a null text is
    // returned unchanged.
    if (text != nullptr)
        for (char* p = text; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* TDEBUG_upper(char* text)
{
    // Same as TDEBUG_lower, toward upper case.
    if (text != nullptr)
        for (char* p = text; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

struct tm* qvLocalTime(int64_t t, struct tm* out)
{
    // localtime_r writes into the caller's out instead of shared static storage, and returns null
    // when the time cannot be converted.
    time_t tt = static_cast<time_t>(t);
    return localtime_r(&tt, out);
}

struct tm* qvGmTime(int64_t t, struct tm* out)
{
    time_t tt = static_cast<time_t>(t);
    return gmtime_r(&tt, out);
}

int64_t qvMkTime(struct tm* fields)
{
    // std::mktime normalises out-of-range fields in place and returns -1 when the time cannot be
    // represented.
    return static_cast<int64_t>(std::mktime(fields));
}

void TDEBUG_assert(const char* expression, const char* file, long line)
{
    // The flag is set before the trace write and the message below, so an assertion raised while
    // reporting one ends the process with status 1 instead of recursing.
    if (g_tdebugState.assertInProgress) {
        std::fputs("Recursive assert in progress... Help!\n", stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    g_tdebugState.assertInProgress = 1;

    // Only the first 100 characters of the file name are used, lower-cased.
    char folded[101];
    folded[0] = '\0';
    if (file != nullptr) {
        std::strncpy(folded, file, 100);
        folded[100] = '\0';
        TDEBUG_lower(folded);
    }
    char text[512];
    std::snprintf(text, sizeof(text), "Assertion <%s> failed at line %ld in %s",
                  expression != nullptr ? expression : "", line, folded);
    // The text goes to the trace file, standard error and standard output, each flushed at once,
    // and is then posted as message 1239. The function then returns to its caller.
    TDEBUG_writeLine(text);
    TDEBUG_writeLine("Program Abended");
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
    qvRaiseMessage1239(QV_SOURCE_CONTEXT(kComponent, kVersion, "TDEBUG_assert"), text, QV_MSG_POST);
}

void m_doWriteErrorMsg(const char* text)
{
    // A null or empty text is reported as an assertion, and no message is raised.
    if (text == nullptr || text[0] == '\0') {
        TDEBUG_assert("psText != NULL && psText[0] != '\\0'", __FILE__, __LINE__);
        return;
    }
    qvRaiseMessage1240(QV_SOURCE_CONTEXT(kComponent, kVersion, "m_doWriteErrorMsg"), text, QV_MSG_POST);
}

// ---------------------------------------------------------------------------
// Trace file with rotation

static void exitHandler()
{
    // Once this is set, writeRaw drops every later line, so traces from handlers that run
    // afterwards do not reopen a file.
    g_tdebugState.closedAtExit = 1;
    TDEBUG_closeFile();
}

void TDEBUG_closeFile()
{
    if (g_tdebugFile.stream != nullptr)
        std::fclose(g_tdebugFile.stream);
    g_tdebugFile.stream = nullptr;
    g_tdebugFile.open = 0;
}

int TDEBUG_openCurrent(int append)
{
    TDEBUG_closeFile();
    // Opens the name at the current index and returns 0 on success or 1 on failure. An empty name,
    // as after TDEBUG_reset, fails before any file is touched.
    const char* name = g_tdebugFile.names[g_tdebugFile.index];
    if (name[0] == '\0')
        return 1;
    FILE* f = std::fopen(name, append ? "a+" : "w+");
    // When opening fails, the file is removed (a missing file is fine) and created anew, and the
    // line count restarts at 0. In append mode the count carries on from its earlier value, such
    // as the estimate from TDEBUG_selectCurrentFile.
    if (f == nullptr) {
        if (std::remove(name) != 0 && errno != ENOENT)
            return 1;
        f = std::fopen(name, "w+");
        if (f == nullptr)
            return 1;
        append = 0;
    }
    g_tdebugFile.stream = f;
    g_tdebugFile.open = 1;
    if (!append)
        g_tdebugFile.lines = 0;
    return 0;
}

int TDEBUG_switch()
{
    TDEBUG_closeFile();
    // maxFiles is held between 1 and TDEBUG_MAX_FILES. With 3 files the index runs 0, 1, 2, 0, and
    // "w+" empties the file reached, so the oldest trace is overwritten.
    int32_t maxFiles = g_tdebugState.maxFiles > 0 ? g_tdebugState.maxFiles : 1;
    if (maxFiles > TDEBUG_MAX_FILES)
        maxFiles = TDEBUG_MAX_FILES;
    g_tdebugFile.index = (g_tdebugFile.index + 1) % maxFiles;
    return TDEBUG_openCurrent(0);
}

static void qvStrnCopyBase(char (&out)[254], const char* text)
{
    // Copies at most 253 characters and always terminates.
    size_t n = std::strlen(text);
    if (n > sizeof(out) - 1)
        n = sizeof(out) - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void TDEBUG_buildFileNames(const char* baseName)
{
    // At most 253 characters of the base name are used.
    char base[254];
    // A null or empty base falls back to "T", giving T00, T01 and so on. Names are built for all
    // TDEBUG_MAX_FILES slots, whatever maxFiles is.
    qvStrnCopyBase(base, baseName != nullptr && baseName[0] ? baseName : "T");
    for (int i = 0; i < TDEBUG_MAX_FILES; ++i)
        std::snprintf(g_tdebugFile.names[i], sizeof(g_tdebugFile.names[i]), "%.253s%02d", base, i);
}

void TDEBUG_selectCurrentFile()
{
    // Picks the existing file with the latest modification time. On a tie the later index wins,
    // because equal times are accepted; with no existing file the index is 0.
    int32_t maxFiles = g_tdebugState.maxFiles;
    if (maxFiles > TDEBUG_MAX_FILES)
        maxFiles = TDEBUG_MAX_FILES;
    int best = -1;
    struct timespec bestTime = {0, 0};
    long long bestSize = 0;
    for (int i = 0; i < maxFiles; ++i) {
        struct stat st;
        if (stat(g_tdebugFile.names[i], &st) != 0)
            continue;
        bool later = best < 0 || st.st_mtim.tv_sec > bestTime.tv_sec ||
                     (st.st_mtim.tv_sec == bestTime.tv_sec && st.st_mtim.tv_nsec >= bestTime.tv_nsec);
        if (later) {
            best = i;
            bestTime = st.st_mtim;
            bestSize = st.st_size;
        }
    }
    g_tdebugFile.index = best < 0 ? 0 : best;
    // The line count is estimated at 80 bytes per line: 8000 bytes count as 100 lines, and 80
    // bytes or fewer as 0.
    g_tdebugFile.lines = best >= 0 && bestSize > 80 ? static_cast<int32_t>(bestSize / 80) : 0;
}

static bool writeOnce(const char* text)
{
    // Each line is flushed at once so the trace survives an abnormal end. Returns false on a
    // closed file or any write error.
    if (!g_tdebugFile.open || g_tdebugFile.stream == nullptr)
        return false;
    if (std::fputs(text, g_tdebugFile.stream) < 0 || std::fputc('\n', g_tdebugFile.stream) == EOF)
        return false;
    return std::fflush(g_tdebugFile.stream) == 0;
}

// Writes one line to the trace file, switching files as the rotation says.
static void writeRaw(const char* text)
{
    if (g_tdebugState.closedAtExit)
        return;
    // A failed write moves to the next file and tries once more. If that also fails, the file is
    // closed and tracing is turned off.
    if (!writeOnce(text)) {
        if (TDEBUG_switch() != 0 || !writeOnce(text)) {
            TDEBUG_closeFile();
            g_tdebugState.tracingOn = 0;
            return;
        }
    }
    // After maxLines lines the next file starts: with 500000, the switch follows the 500000th
    // line.
    if (++g_tdebugFile.lines >= g_tdebugState.maxLines)
        TDEBUG_switch();
}

void TDEBUG_reset()
{
    // g_tdebugFile is cleared whole, names included, so TDEBUG_buildFileNames is needed again
    // before tracing to a file; until then TDEBUG_openCurrent fails on the empty name.
    g_tdebugState.tracingOn = 0;
    g_tdebugState.structuresOn = 0;
    g_tdebugState.levelMask = 0;
    TDEBUG_closeFile();
    std::memset(&g_tdebugFile, 0, sizeof(g_tdebugFile));
    g_tdebugState.moduleCount = 0;
    std::memset(g_tdebugState.modules, 0, sizeof(g_tdebugState.modules));
    g_tdebugState.truncateData = 1;
    g_tdebugState.maxBuffer = 100000;
    g_tdebugState.maxFiles = 100;
    g_tdebugState.maxLines = 500000;
    g_tdebugState.initialised = 0;
    TDEBUG_resetSettings();
}

void TDEBUG_start(int tracingOn)
{
    // The exit handler is registered once per process, however often tracing starts. A file is
    // opened in append mode only when tracing is on and no file is open.
    static bool registered = false;
    g_tdebugState.initialised = 1;
    g_tdebugState.tracingOn = tracingOn ? 1 : 0;
    if (tracingOn && !g_tdebugFile.open)
        TDEBUG_openCurrent(1);
    if (!registered) {
        registered = true;
        std::atexit(exitHandler);
    }
}

void TDEBUG_setHexMode(int flag)
{
    g_tdebugState.hexMode = flag ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Line building

static std::string timestamp()
{
    // Local time as month/day hour:minute:second, followed by a blank.
    struct tm t;
    qvLocalTime(static_cast<int64_t>(std::time(nullptr)), &t);
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%02d/%02d %02d:%02d:%02d ", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return buf;
}

// The prefix of a writer with source position; false when tracing is not
// active or the module filter suppresses the call.
static bool buildPrefix(const char* file, long line, std::string& prefix)
{
    if (!TDEBUG_isActive())
        return false;
    prefix = timestamp();
    char tail[64];
    if (file != nullptr && file[0] != '\0') {
        char name[256];
        std::strncpy(name, file, 255);
        name[255] = '\0';
        TDEBUG_lower(name);
        const char* base = name;
        for (const char* p = name; *p; ++p)
            if (*p == '/' || *p == '\\')
                base = p + 1;
        std::string b(base);
        size_t dot = b.rfind('.');
        if (dot != std::string::npos)
            b.erase(dot);
        // When module names are set, only writers whose module part equals one of them write;
        // calls without a file name are not filtered.
        if (g_tdebugState.moduleCount > 0) {
            bool found = false;
            for (int i = 0; i < g_tdebugState.moduleCount && !found; ++i)
                found = b == g_tdebugState.modules[i];
            if (!found)
                return false;
        }
        std::snprintf(tail, sizeof(tail), ":%ld] ", line);
        prefix += "[" + b + tail;
    } else {
        std::snprintf(tail, sizeof(tail), "[%ld] ", line);
        prefix += tail;
    }
    // A prefix longer than 254 characters is reported and cut to 254.
    if (prefix.size() > 254) {
        TDEBUG_assert("cbUsed < sizeof(sLine) - 1", __FILE__, __LINE__);
        prefix.resize(254);
    }
    return true;
}

static void appendByte(std::string& out, unsigned char c, bool hex)
{
    char buf[8];
    // Hex mode writes two digits and a blank per byte. Otherwise NUL shows as '^', so a real '^'
    // is written as {5E} to stay distinct; printable ASCII appears as is, and any other byte as
    // braced hex such as {0A}.
    if (hex) {
        std::snprintf(buf, sizeof(buf), "%02X ", c);
    } else if (c == '^') {
        std::snprintf(buf, sizeof(buf), "{5E}");
    } else if (c == 0) {
        std::snprintf(buf, sizeof(buf), "^");
    } else if (c < 0x80 && std::isprint(c)) {
        buf[0] = static_cast<char>(c);
        buf[1] = '\0';
    } else {
        std::snprintf(buf, sizeof(buf), "{%02X}", c);
    }
    out += buf;
}

// " <" + rendered bytes + ">", the blank before ">" dropped in hex mode.
static std::string renderRun(const unsigned char* data, size_t n, bool hex)
{
    std::string out = " <";
    for (size_t i = 0; i < n; ++i)
        appendByte(out, data[i], hex);
    // In hex mode the blank after the last byte is dropped, so bytes A and B give " <41 42>".
    if (hex && n > 0)
        out.pop_back();
    return out + ">";
}

static const char* invalidDataMarker(const void* data, int64_t length)
{
    // Checks run in order: negative length, length above 2147483647, the pointer values compared
    // below, then null. The first hit gives the text written in place of the data.
    if (length < 0)
        return "<Length with minus value given>";
    if (length > 2147483647LL)
        return "<Length greater than LONG_MAX given>";
    uintptr_t p = reinterpret_cast<uintptr_t>(data);
    if (p == 0xCDCDCDCDu || p == static_cast<uintptr_t>(0xCDCDCDCDCDCDCDCDull))
        return "<Invalid pointer passed as buffer address>";
    if (data == nullptr)
        return "<Null pointer passed as buffer address>";
    return nullptr;
}

// The labelled dump shared by TDEBUG_traceData and TDEBUG_writeData.
// lead: prefix or timestamp; withLength: the " (len:%ld)" part of traceData.
static void labelledDump(const std::string& lead, const char* text, bool withLength, bool hex, size_t inlineLimit,
                         const void* data, int64_t length, int mode)
{
    size_t textLen = TDEBUG_strLength(text);
    // Nothing is written when both the label and the length are empty.
    if (textLen == 0 && length == 0)
        return;
    const char* marker = invalidDataMarker(data, length);
    if (marker != nullptr) {
        std::string line = lead;
        // For bad data, the label is kept only while the line stays under 256 characters.
        if (lead.size() + textLen + 1 < 256 && textLen > 0)
            line += std::string(text) + " ";
        writeRaw((line + marker).c_str());
        return;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Mode 2 reads data as NUL-terminated text and ignores the given length.
    if (mode == 2)
        length = static_cast<int64_t>(std::strlen(static_cast<const char*>(data)));

    std::string label;
    if (textLen > 0) {
        // The label is cut so lead and label together stay within 238 characters.
        size_t room = lead.size() < 238 ? 238 - lead.size() : 0;
        label.assign(text, textLen < room ? textLen : room);
    }
    char buf[96];
    if (withLength) {
        std::snprintf(buf, sizeof(buf), textLen > 0 ? " (len:%ld) =" : "(len:%ld) =", static_cast<long>(length));
        label += buf;
    }
    // When truncation is on, data beyond maxBuffer is cut. With a length part, the trailing " ="
    // is replaced: label "buf", length 150000 and maxBuffer 100000 give "buf
    // (len:150000)(truncated to 100000) =".
    if (g_tdebugState.truncateData && length > g_tdebugState.maxBuffer) {
        length = g_tdebugState.maxBuffer;
        if (withLength) {
            label.resize(label.size() - 2);
            std::snprintf(buf, sizeof(buf), "(truncated to %ld) =", static_cast<long>(length));
        } else {
            std::snprintf(buf, sizeof(buf), " (truncated to %ld)", static_cast<long>(length));
        }
        label += buf;
    }
    size_t n = static_cast<size_t>(length);
    std::string head = lead + label;
    // The data shares the head's line only when it passes the width check and the caller's limit,
    // 139 for traceData and 123 for writeData. Otherwise the head stands alone and the bytes
    // follow on their own lines.
    if (head.size() + n + 3 < 139) {
        std::string line = head + renderRun(bytes, n, hex);
        if (line.size() < inlineLimit) {
            writeRaw(line.c_str());
            return;
        }
    }
    writeRaw(head.c_str());
    if (n == 0) {
        writeRaw(" <>");
        return;
    }
    size_t i = 0;
    while (i < n) {
        std::string line = " <";
        // Bytes are added until the line reaches 136 characters, so a line can pass that by the
        // width of its last byte.
        while (i < n && line.size() < 136)
            appendByte(line, bytes[i++], hex);
        if (hex)
            line.pop_back();
        writeRaw((line + ">").c_str());
    }
}

// ---------------------------------------------------------------------------
// Writers

// The number after its label and the separator; the number alone when the
// label is empty or too long for a line.
static std::string labelledNumber(const char* text, const char* separator, int64_t value)
{
    size_t len = TDEBUG_strLength(text);
    char buf[320];
    // The number alone is written when the label is empty or 221 characters or longer; ("count", "
    // = ", 7) gives "count = 7".
    if (len == 0 || len >= 221)
        std::snprintf(buf, sizeof(buf), "%" PRId64, value);
    else
        std::snprintf(buf, sizeof(buf), "%s%s%" PRId64, text, separator, value);
    return buf;
}

void TDEBUG_traceString(const char* file, long line, const char* text)
{
    std::string prefix;
    // An empty text writes nothing, whereas TDEBUG_traceNumber writes even without a label.
    if (TDEBUG_strLength(text) == 0 || !buildPrefix(file, line, prefix))
        return;
    writeRaw((prefix + text).c_str());
}

void TDEBUG_traceNumber(const char* file, long line, const char* text, int64_t value)
{
    std::string prefix;
    if (!buildPrefix(file, line, prefix))
        return;
    writeRaw((prefix + labelledNumber(text, " = ", value)).c_str());
}

void TDEBUG_traceData(const char* file, long line, const char* text, int mode, const void* data, int64_t length)
{
    std::string prefix;
    if (!buildPrefix(file, line, prefix))
        return;
    // Mode 0 selects hex output, and mode 2 reads data as NUL-terminated text.
    labelledDump(prefix, text, true, mode == 0, 139, data, length, mode);
}

void TDEBUG_traceDump(const char* file, long line, const char* text, const void* data, int64_t length)
{
    std::string prefix;
    if (!buildPrefix(file, line, prefix))
        return;
    // Prefix and label together become the label of TDEBUG_writeDump, which caps it at 225
    // characters, so a long prefix can push the label out.
    prefix += TDEBUG_strLength(text) ? text : "";
    TDEBUG_writeDump(prefix.c_str(), data, length);
}

static std::string idText(long id, const char* text)
{
    char buf[32];
    // id 7 with "open" gives "[7] open"; without text only "[7]".
    std::snprintf(buf, sizeof(buf), "[%ld]", id);
    std::string s(buf);
    if (TDEBUG_strLength(text) > 0)
        s += std::string(" ") + text;
    return s;
}

void TDEBUG_traceIdString(const char* file, long line, long id, const char* text)
{
    TDEBUG_traceString(file, line, idText(id, text).c_str());
}

void TDEBUG_traceIdNumber(const char* file, long line, long id, const char* text, int64_t value)
{
    TDEBUG_traceNumber(file, line, idText(id, text).c_str(), value);
}

void TDEBUG_traceIdData(const char* file, long line, long id, const char* text, int mode, const void* data,
                        int64_t length)
{
    TDEBUG_traceData(file, line, idText(id, text).c_str(), mode, data, length);
}

void TDEBUG_traceIdDump(const char* file, long line, long id, const char* text, const void* data, int64_t length)
{
    TDEBUG_traceDump(file, line, idText(id, text).c_str(), data, length);
}

void TDEBUG_writeLine(const char* text)
{
    if (!TDEBUG_isActive() || TDEBUG_strLength(text) == 0)
        return;
    // logMode leaves the timestamp out.
    if (g_tdebugState.logMode)
        writeRaw(text);
    else
        writeRaw((timestamp() + text).c_str());
}

void TDEBUG_writeNumber(const char* text, int64_t value)
{
    // Label and number are separated by a blank rather than " = ".
    TDEBUG_writeLine(labelledNumber(text, " ", value).c_str());
}

void TDEBUG_writeData(const char* text, const void* data, int64_t length)
{
    if (!TDEBUG_isActive())
        return;
    // There is no source position and no length part; hexMode decides the rendering, and the
    // inline limit is 123.
    std::string lead = g_tdebugState.logMode ? std::string() : timestamp();
    labelledDump(lead, text, false, g_tdebugState.hexMode != 0, 123, data, length, 1);
}

void TDEBUG_writeDump(const char* text, const void* data, int64_t length)
{
    if (!TDEBUG_isActive())
        return;
    // A null label becomes "dump buffer", and labels longer than 225 characters are cut.
    std::string label(text != nullptr ? text : "dump buffer");
    if (label.size() > 225)
        label.resize(225);
    if (length < 0) {
        writeRaw((label + " <Length with minus value given>").c_str());
        return;
    }
    char buf[96];
    std::snprintf(buf, sizeof(buf), " (len:%ld) =", static_cast<long>(length));
    label += buf;
    // Truncation replaces the trailing " =" with " (truncated to N)".
    if (g_tdebugState.truncateData && length > g_tdebugState.maxBuffer) {
        length = g_tdebugState.maxBuffer;
        label.resize(label.size() - 2);
        std::snprintf(buf, sizeof(buf), " (truncated to %ld)", static_cast<long>(length));
        label += buf;
    }
    if (length == 0) {
        writeRaw((label + " <>").c_str());
        return;
    }
    writeRaw(label.c_str());
    // A null buffer with a positive length writes only the label line.
    if (data == nullptr)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Each line shows 30 bytes as 15 blank-led groups of four hex digits, exactly filling 75
    // columns, then " | " and the bytes as characters, with '^' for any that are not printable
    // ASCII.
    for (int64_t off = 0; off < length; off += 30) {
        int64_t k = length - off < 30 ? length - off : 30;
        std::string hex, chars;
        for (int64_t i = 0; i < k; ++i) {
            unsigned char c = bytes[off + i];
            char h[8];
            std::snprintf(h, sizeof(h), i % 2 == 0 ? " %.2X" : "%.2X", c);
            hex += h;
            chars += (c < 0x80 && std::isprint(c)) ? static_cast<char>(c) : '^';
        }
        char line[160];
        std::snprintf(line, sizeof(line), "%-75.75s | %s", hex.c_str(), chars.c_str());
        writeRaw(line);
    }
}

// ---------------------------------------------------------------------------
// Messages raised by this file

static CMessage* qvRaiseMessage1239(CSourceContext* source, const char* text, int mode)
{
    // Raises message 1239 with the assertion text.
    return qvRaiseMessage(source, 1239, mode, text);
}

static CMessage* qvRaiseMessage1240(CSourceContext* source, const char* text, int mode)
{
    // Raises message 1240 with the text from m_doWriteErrorMsg.
    return qvRaiseMessage(source, 1240, mode, text);
}
