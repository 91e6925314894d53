// Parameter utilities (component qvapp.parmutl).
#include "qvlib/qvapp/parmutl.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qvlib/qvapp/console.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/fileutl.h"
#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/strutl.h"

// SOURCE puts the component name and the version text into every message this file raises.
static const char kComponent[] = "qvapp.parmutl";
static const char kVersion[] = "parmutl.cpp 1.0";

// These are declared here so that the functions above can raise the messages defined at the end of
// the file.
static CMessage* qvRaiseMessage396(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage394(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage270(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage269(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage267(CSourceContext* source, const char* name, int mode);
static CMessage* qvRaiseMessage266(CSourceContext* source, const char* name, int mode);
static CMessage* qvRaiseMessage31(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage30(CSourceContext* source, const char* name, int mode);
static CMessage* qvRaiseMessage34(CSourceContext* source, const char* option, int mode);
static CMessage* qvRaiseMessage33(CSourceContext* source, const char* option, const char* earlier, int mode);
static CMessage* qvRaiseMessage218(CSourceContext* source, const char* parameter, int mode);

// Builds the source context of a message from the component, the version and the given function
// name; the helpers of qvGetNextCommand report under that function's name because it is their only
// caller.
#define SOURCE(function) QV_SOURCE_CONTEXT(kComponent, kVersion, function)

// ---------------------------------------------------------------------------
// Masking, comments, quotes, words

char* qvMaskPassword(char* text)
{
    if (text == nullptr)
        return text;
    // Only the first "PASSWORD " is masked, matched without regard to case and anywhere in the
    // text; for example PASSWORD "abc" becomes PASSWORD "***".
    char* found = qvStrCaseStr(text, "PASSWORD ");
    if (found == nullptr)
        return text;
    char* p = found + std::strlen("PASSWORD ");
    // Blanks and quotes before the secret are skipped, so the quote characters survive and only
    // the word itself turns into stars.
    while (*p != '\0' && (std::isspace(static_cast<unsigned char>(*p)) || *p == '"'))
        ++p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)) && *p != '"')
        *p++ = '*';
    return text;
}

char* qvStripComment(char* line)
{
    if (line == nullptr)
        return line;
    // The newline has to be noted before cutting, because the cut may remove it along with the
    // comment.
    const size_t length = std::strlen(line);
    const bool hadNewline = std::strchr(line, '\n') != nullptr;
    bool inQuotes = false;
    char* cut = nullptr;
    // The scan runs from the end and pairs quotes from the right. Each "--" outside quotes
    // overwrites cut, so the leftmost one wins: in a 'x--y' -- c, the "--" inside the quotes is
    // ignored and the line is cut before the second "--". At the last character, line[i + 1] is
    // the terminator.
    for (size_t i = length; i-- > 0;) {
        const char c = line[i];
        if (c == '\'' || c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == '-' && line[i + 1] == '-')
            cut = line + i;
    }
    if (cut != nullptr) {
        // The newline, when the line had one, takes the place of the "--".
        if (hadNewline) {
            cut[0] = '\n';
            cut[1] = '\0';
        } else {
            cut[0] = '\0';
        }
    }
    return line;
}

int qvIsQuoted(const char* text)
{
    if (text == nullptr)
        return 0;
    // Only blanks and tabs may come before the opening quote; any text after the closing quote is
    // allowed.
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text != '\'' && *text != '"')
        return 0;
    return std::strchr(text + 1, *text) != nullptr ? 1 : 0;
}

int qvParseBoolean(const char* word, int* value)
{
    // Words are matched without regard to case; on a word not in either list, value is left
    // unchanged and 0 comes back.
    static const char* const yes[] = {"T", "TRUE", "Y", "YES", "ON", "1"};
    static const char* const no[] = {"F", "FALSE", "N", "NO", "OFF", "0"};
    if (word == nullptr)
        return 0;
    for (const char* w : yes)
        if (qvStrCaseCmp(word, w) == 0) {
            *value = 1;
            return 1;
        }
    for (const char* w : no)
        if (qvStrCaseCmp(word, w) == 0) {
            *value = 0;
            return 1;
        }
    return 0;
}

int qvGetStartupParam(char** slot, char** argv, int* index)
{
    // On return, index points at the value, one past the option.
    const char* option = argv[*index];
    *index += 1;
    const char* value = argv[*index];
    // A null entry means the option was the last argument and has no value (34).
    if (value == nullptr) {
        qvRaiseMessage34(SOURCE("qvGetStartupParam"), option, QV_MSG_POST);
        return 0;
    }
    // A repeated option is reported with its earlier value (33) and replaced, so the last one
    // given is kept.
    if (*slot != nullptr) {
        qvRaiseMessage33(SOURCE("qvGetStartupParam"), option, *slot, QV_MSG_POST);
        qvFree(*slot);
        *slot = nullptr;
    }
    qvStrDup(slot, value);
    return *slot != nullptr ? 1 : 0;
}

char* qvGetKeywordValue(const char* text, const char* keyword)
{
    if (text == nullptr || keyword == nullptr)
        return nullptr;
    // The keyword is found anywhere without regard to case, even inside a longer word. For
    // example, in "SIZE, 10,20" the keyword SIZE gives "10", since blanks and commas after it are
    // skipped and the value ends at the next one.
    const char* found = qvStrCaseStr(text, keyword);
    if (found == nullptr)
        return nullptr;
    const char* p = found + std::strlen(keyword);
    while (*p == ' ' || *p == ',')
        ++p;
    if (*p == '\0')
        return nullptr;
    const size_t n = std::strcspn(p, " ,");
    char* copy = nullptr;
    qvStrnDup(&copy, p, n);
    return copy;
}

int qvValidateParamRange(const char* parameter, const char* text, int minimum, int maximum)
{
    // atoi gives 0 for a null or non-numeric text. The message for an out-of-range value is only
    // posted; the value is returned all the same.
    const int value = text != nullptr ? std::atoi(text) : 0;
    if (value < minimum || value > maximum)
        qvRaiseMessage218(SOURCE("qvValidateParamRange"), parameter, QV_MSG_POST);
    return value;
}

int qvParseSettingValue(const char* text, char* value, size_t size)
{
    if (text == nullptr)
        return QV_SETTING_MISSING;
    // Only spaces are skipped here, not tabs. A text that is only spaces counts as missing.
    while (*text == ' ')
        ++text;
    if (*text == '\0')
        return QV_SETTING_MISSING;
    const char* start = text;
    size_t length = 0;
    int result = QV_SETTING_WHOLE;
    // A quoted value is what lies between the quotes, and anything after the closing quote is
    // ignored; for example  'ab' x gives "ab" and QV_SETTING_QUOTED. An unquoted value keeps
    // everything up to the end, trailing blanks included.
    if (*text == '\'' || *text == '"') {
        const char* close = std::strchr(text + 1, *text);
        if (close == nullptr)
            return QV_SETTING_MISSING;
        start = text + 1;
        length = static_cast<size_t>(close - start);
        result = QV_SETTING_QUOTED;
    } else {
        length = std::strlen(text);
    }
    // value must hold the text and its terminator; a null buffer is reported as too long, like a
    // short one.
    if (value == nullptr || length + 1 > size)
        return QV_SETTING_TOO_LONG;
    std::memcpy(value, start, length);
    value[length] = '\0';
    return result;
}

// ---------------------------------------------------------------------------
// The simple parameter-file reader

namespace {

// Set by a SEMICOLONTERMINATE line and never cleared: every later command
// runs to a ";".
int16_t semicolonMode = 0;

// One less than the command buffer, which leaves room for the terminator that qvGetNextCommand
// copies out.
const size_t kMaxCommand = QV_COMMAND_SIZE - 1;
// A substitution that would make the line longer than this is not made, and the "?name" stays as
// written.
const size_t kMaxSubstitutedLine = 255;
// An entry that would bring the log to this size or more is dropped without notice.
const size_t kSubstitutionLogSize = 500;
// Values are scanned again after they are put in, so that "?" in a value is
// substituted too; a variable whose value names itself must not loop forever.
const int kMaxSubstitutionsPerLine = 1000;

// One physical line without its newline; false at the end of input with
// nothing read. A line longer than the command capacity is consumed whole and
// flagged.
bool readLine(FILE* stream, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    bool any = false;
    int c;
    while ((c = std::getc(stream)) != EOF) {
        // A lone newline also sets any, so an empty line is told apart from the end of input.
        any = true;
        if (c == '\n')
            break;
        // Characters beyond the capacity are read and discarded, so the next call starts at the
        // next line.
        if (line.size() < kMaxCommand)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    return any;
}

void trimEnd(std::string& text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
}

bool startsWithNoCase(const std::string& text, size_t from, const char* word)
{
    // Only the word's length is compared, so "COMMENTARY" also starts with "COMMENT".
    return qvStrNCaseCmp(text.c_str() + from, word, std::strlen(word)) == 0;
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '^' || c == '-' || c == '_';
}

bool isSecretName(const std::string& name)
{
    // Values of these variables are still substituted but never written to the substitution log.
    return qvStrCaseCmp(name.c_str(), "PASSWORD") == 0 || qvStrCaseCmp(name.c_str(), "PW") == 0;
}

void substituteVariables(std::string& line, std::string& log)
{
    size_t i = 0;
    int substitutions = 0;
    while ((i = line.find('?', i)) != std::string::npos) {
        if (i + 1 < line.size() && line[i + 1] == '?') {
            line.erase(i, 1);
            i += 1;
            continue;
        }
        size_t end = i + 1;
        while (end < line.size() && isNameChar(line[end]))
            ++end;
        // A "?" with no name after it is reported (31) and left in the line.
        if (end == i + 1) {
            qvRaiseMessage31(SOURCE("qvGetNextCommand"), QV_MSG_POST);
            i += 1;
            continue;
        }
        const std::string name = line.substr(i + 1, end - i - 1);
        const char* value = std::getenv(name.c_str());
        // An unset variable is reported (30) and its "?name" is left as written.
        if (value == nullptr) {
            qvRaiseMessage30(SOURCE("qvGetNextCommand"), name.c_str(), QV_MSG_POST);
            i = end;
            continue;
        }
        const size_t valueLength = std::strlen(value);
        // The counter only advances when the length check has passed. A refused substitution
        // leaves "?name" in place without a message.
        if (line.size() - (end - i) + valueLength > kMaxSubstitutedLine || ++substitutions > kMaxSubstitutionsPerLine) {
            i = end;
            continue;
        }
        // i is not advanced, so the scan resumes at the inserted value; for example, with HOME set
        // to /u, "?HOME/x" becomes "/u/x" and the log gets "?HOME = /u".
        line.replace(i, end - i, value);
        if (!isSecretName(name)) {
            const std::string entry = "?" + name + " = " + value + "\n";
            if (log.size() + entry.size() < kSubstitutionLogSize)
                log += entry;
        }
    }
}

void firstTwoWords(const std::string& line, std::string& first, std::string& second)
{
    first.clear();
    second.clear();
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos)
        return;
    size_t e = line.find_first_of(" \t", p);
    // Only the first word is uppercased for the keyword tests; the second keeps its case because
    // it may be a file name.
    first = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
    for (char& c : first)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (e == std::string::npos)
        return;
    p = line.find_first_not_of(" \t", e);
    if (p == std::string::npos)
        return;
    e = line.find_first_of(" \t", p);
    second = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Opens the OBEY file named by the command; false when it was refused.
void openObeyFile(qvParameterFileState* state, const std::string& name)
{
    // Only one OBEY file may be open at a time (270); a nested OBEY is refused and reading goes on
    // in the current file.
    if (state->obeyActive) {
        qvRaiseMessage270(SOURCE("qvGetNextCommand"), QV_MSG_POST);
        return;
    }
    if (name.empty()) {
        qvRaiseMessage269(SOURCE("qvGetNextCommand"), QV_MSG_POST);
        return;
    }
    // A name that is not a file is reported (267) before any open is tried; an open that still
    // fails is reported as 266.
    if (!qvIsFile(name.c_str())) {
        qvRaiseMessage267(SOURCE("qvGetNextCommand"), name.c_str(), QV_MSG_POST);
        return;
    }
    FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) {
        qvRaiseMessage266(SOURCE("qvGetNextCommand"), name.c_str(), QV_MSG_POST);
        return;
    }
    state->obeyFile = file;
    state->obeyActive = 1;
}

} // namespace

int qvGetNextCommand(char* command, FILE* input, int echo)
{
    qvParameterFileState* state = qvGetParameterFileState();
    command[0] = '\0';
    std::string text; // the command so far
    std::string log; // the substitution log of the command
    std::string commandWord, fileWord;
    bool begun = false; // a line of the command was taken
    bool dropping = false; // the command outgrew its buffer: read to its end, keep nothing
    char previousLast = '\0';

    for (;;) {
        std::string line;
        bool tooLong = false;
        bool got = false;
        // Lines come from the OBEY file while one is open. At its end the file is closed and
        // reading falls back to input within the same call.
        while (state->obeyActive && state->obeyFile != nullptr) {
            if (readLine(state->obeyFile, line, tooLong)) {
                got = true;
                break;
            }
            std::fclose(state->obeyFile);
            state->obeyFile = nullptr;
            state->obeyActive = 0;
        }
        if (!got)
            got = input != nullptr && readLine(input, line, tooLong);
        // Both sources are exhausted, so the call returns 0 and any partial text is discarded.
        if (!got) {
            // The unfinished command is not handed out: it lacks its end.
            if (begun && !dropping)
                qvRaiseMessage396(SOURCE("qvGetNextCommand"), QV_MSG_POST);
            return 0;
        }

        trimEnd(line);
        // The echo shows the line before substitution and comment removal, with any password
        // masked.
        if (echo) {
            std::string shown = line;
            qvMaskPassword(&shown[0]);
            qvConsolePrintf("%s\n", shown.c_str());
        }
        const size_t lead = line.find_first_not_of(" \t");
        const size_t from = lead == std::string::npos ? line.size() : lead;
        // Whole-line comments are skipped before the test for a first line, so they can sit
        // between the lines of a command.
        if (line.compare(from, 2, "--") == 0 || startsWithNoCase(line, from, "COMMENT"))
            continue;
        if (startsWithNoCase(line, from, "SEMICOLONTERMINATE")) {
            semicolonMode = 1;
            continue;
        }
        qvStripComment(&line[0]);
        // qvStripComment writes a terminator inside the string's buffer, so the string's size has
        // to be brought into line with it.
        line.resize(std::strlen(line.c_str()));
        trimEnd(line);
        substituteVariables(line, log);

        // The command word comes from the first line only; it decides both OBEY handling and
        // whether the command runs to a ";".
        if (!begun)
            firstTwoWords(line, commandWord, fileWord);
        const bool firstLine = !begun;
        begun = true;
        if (!dropping) {
            std::string piece = line;
            // A line that ended in "." is joined to the next without a blank, and the next line's
            // leading blanks are dropped. For example, "A." then "  B" gives "A.B", while "A" then
            // "B" gives "A B".
            if (!firstLine && previousLast == '.') {
                piece.erase(0, piece.find_first_not_of(" \t") == std::string::npos ? piece.size()
                                                                                   : piece.find_first_not_of(" \t"));
            } else if (!firstLine) {
                piece.insert(0, 1, ' ');
            }
            // An overflowing command is reported once (394). The lines that follow are still read
            // to the command's end, but none of them is kept.
            if (tooLong || text.size() + piece.size() > kMaxCommand) {
                qvRaiseMessage394(SOURCE("qvGetNextCommand"), QV_MSG_POST);
                dropping = true;
                text.clear();
            } else {
                text += piece;
            }
        }
        // previousLast is taken after substitution and comment removal, so a ";" hidden behind
        // "--" does not end a command.
        previousLast = line.empty() ? '\0' : line.back();

        // An OBEY line is carried out here and never handed to the caller; its text and log are
        // reset before the next command is read.
        if (commandWord == "OBEY") {
            if (!dropping)
                openObeyFile(state, fileWord);
            text.clear();
            log.clear();
            begun = false;
            dropping = false;
            continue;
        }

        // MAP, FILE, QUERY and TABLE, or any command once SEMICOLONTERMINATE was seen, go on until
        // a line ends with ";". Any other command is a single line.
        const bool runsToSemicolon = commandWord == "MAP" || commandWord == "FILE" || commandWord == "QUERY" ||
                                     commandWord == "TABLE" || semicolonMode;
        if (runsToSemicolon && previousLast != ';')
            continue;
        if (dropping) {
            // The dropped command has ended: start afresh with the next line.
            text.clear();
            log.clear();
            begun = false;
            dropping = false;
            continue;
        }
        // Only one ending ";" is removed. For commands that run to a ";", blanks left before it
        // are trimmed as well.
        if (!text.empty() && text.back() == ';')
            text.pop_back();
        if (runsToSemicolon)
            trimEnd(text);
        if (echo && !log.empty())
            qvInfoNoLog("%s", log.c_str());
        // text never exceeds kMaxCommand, so command must hold QV_COMMAND_SIZE bytes.
        std::memcpy(command, text.c_str(), text.size() + 1);
        return 1;
    }
}

// Reads the whole text as a base-10 long. Returns 1 with the number, or 0 with
// the error text written.
static int readLong(const char* text, long* number, char* errorText)
{
    if (text == nullptr) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "invalid number");
        return 0;
    }
    char* end = nullptr;
    // errno is cleared first because strtol sets it only on failure.
    errno = 0;
    long n = strtol(text, &end, 10);
    if (errno == ERANGE) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number out of range of long values");
        return 0;
    }
    // strtol skips leading whitespace, so " 12" is accepted, but trailing text, "12 " included,
    // and an empty string are refused.
    if (end == text || *end != '\0') {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "invalid number");
        return 0;
    }
    *number = n;
    return 1;
}

// The checks against the caller's range, common to int and long.
static int checkRange(long n, long minimum, long maximum, char* errorText)
{
    // A reversed range is reported even when the number itself would fit.
    if (minimum > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "low value %ld is greater than high value %ld", minimum, maximum);
        return 0;
    }
    if (n < minimum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %ld", n, minimum);
        return 0;
    }
    if (n > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %ld", n, maximum);
        return 0;
    }
    return 1;
}

int qvParseInt(const char* text, int* value, int minimum, int maximum, char* errorText)
{
    long n = 0;
    if (!readLong(text, &n, errorText))
        return 0;
    // Where long is no wider than int these tests cannot fail, and the ERANGE check in readLong
    // catches overflow.
    if (n < INT_MIN) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %d int value", n, INT_MIN);
        return 0;
    }
    if (n > INT_MAX) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %d int value", n, INT_MAX);
        return 0;
    }
    // On every failure *value keeps its earlier content.
    if (!checkRange(n, minimum, maximum, errorText))
        return 0;
    *value = static_cast<int>(n);
    return 1;
}

int qvParseLong(const char* text, long* value, long minimum, long maximum, char* errorText)
{
    long n = 0;
    if (!readLong(text, &n, errorText) || !checkRange(n, minimum, maximum, errorText))
        return 0;
    *value = n;
    return 1;
}

int qvParseUShort(const char* text, uint16_t* value, uint16_t minimum, uint16_t maximum, char* errorText)
{
    long n = 0;
    if (!readLong(text, &n, errorText))
        return 0;
    // The type limits are checked first so that the message names them; the caller's range is
    // checked after.
    if (n < 0) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %d unsigned short value", n, 0);
        return 0;
    }
    if (n > 65535) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %lu unsigned short value", n,
                     65535ul);
        return 0;
    }
    if (minimum > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "low value %hu is greater than high value %hu", minimum, maximum);
        return 0;
    }
    if (n < minimum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %hu", n, minimum);
        return 0;
    }
    if (n > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %hu", n, maximum);
        return 0;
    }
    *value = static_cast<uint16_t>(n);
    return 1;
}

// ---------------------------------------------------------------------------
// Messages raised by this file

static CMessage* qvRaiseMessage396(CSourceContext* source, int mode)
{
    // Each wrapper passes its fixed message number and its text arguments, in order, to
    // qvRaiseMessage and returns its result.
    return qvRaiseMessage(source, 396, mode);
}
static CMessage* qvRaiseMessage394(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 394, mode);
}
static CMessage* qvRaiseMessage270(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 270, mode);
}
static CMessage* qvRaiseMessage269(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 269, mode);
}
static CMessage* qvRaiseMessage267(CSourceContext* source, const char* name, int mode)
{
    return qvRaiseMessage(source, 267, mode, name);
}
static CMessage* qvRaiseMessage266(CSourceContext* source, const char* name, int mode)
{
    return qvRaiseMessage(source, 266, mode, name);
}
static CMessage* qvRaiseMessage31(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 31, mode);
}
static CMessage* qvRaiseMessage30(CSourceContext* source, const char* name, int mode)
{
    return qvRaiseMessage(source, 30, mode, name);
}
static CMessage* qvRaiseMessage34(CSourceContext* source, const char* option, int mode)
{
    return qvRaiseMessage(source, 34, mode, option);
}
static CMessage* qvRaiseMessage33(CSourceContext* source, const char* option, const char* earlier, int mode)
{
    return qvRaiseMessage(source, 33, mode, option, earlier);
}
static CMessage* qvRaiseMessage218(CSourceContext* source, const char* parameter, int mode)
{
    return qvRaiseMessage(source, 218, mode, parameter);
}
