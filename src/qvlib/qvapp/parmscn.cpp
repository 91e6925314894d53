// Command files (component qvapp.parmscn).
//
// How a command comes about: physical lines are read from the top file of the
// file stack and joined into a logical line (by "&" continuation, or while a
// macro invocation is unfinished); comments are removed, directives carried
// out, macro definitions taken, and invocations expanded into the expansion
// text. The expansion is cut into chunks at ";" and line ends outside quotes;
// chunks are gathered into the command until a chunk ends with ";" (commands
// of the open kinds) or at once (all others). A finished command has its
// "?name" variables substituted and its white space turned into blanks, and is
// handed out piece by piece, cut at ";" again.
#include "qvlib/qvapp/parmscn.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvlib/qvapp/console.h"
#include "qvlib/qvapp/parmutl.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/fileutl.h"
#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/strutl.h"

// Turns a stack of command files into commands handed out one at a time by ci_get_next_cmd,
// keeping all reading state in one ci_state that is created on the first call with an input and
// freed at the end of that input. Control runs from ci_get_next_cmd through nextChunk to
// readLogicalLine, which uses readPhysicalLine, carryOutDirective, takeDefinitionLine and
// expandMacros; finishCommand then fills the result buffer that later calls drain piece by piece.
// Alongside sit a growable word list with the splitter behind every keyword test, and an item-list
// parser that cuts a text into comma-separated lists of items while counting its allocations.
static const char kComponent[] = "qvapp.parmscn";
static const char kVersion[] = "parmscn.cpp 1.0";

// Gives every raised message this component's name and version together with the function name
// passed in.
#define SOURCE(function) QV_SOURCE_CONTEXT(kComponent, kVersion, function)

namespace {

// Each checked buffer may hold exactly kMaxText characters, since the tests use ">" against it;
// the reserves below add one for the terminator.
const size_t kMaxText = 204800 - 1; // line, chunk, command, result, expansion, work
// A line of 4998 characters plus its newline fits; one character more sets tooLong in
// readPhysicalLine and the whole line is lost.
const size_t kMaxPhysicalLine = 4999; // newline included
// Size of the file stack, the caller's input included, so at most 29 INCLUDE or OBEY files can be
// open above it.
const int kMaxFiles = 30;
const int kMaxMacros = 1000;
const size_t kMaxParams = 99;
const size_t kMaxParamsText = 9998;
const size_t kMaxBody = 99998;
// An entry that would bring the log to this size is left out whole rather than cut.
const size_t kSubstitutionLogSize = 1000; // terminator included
// The pass that follows pass 100 and still finds an invocation drops the line in expandMacros.
const int kMaxPasses = 100;
// Past this depth cutChunk opens no more levels, though a quote equal to the innermost one still
// closes it.
const int kMaxQuoteLevels = 52;
const size_t kTraceLineSize = 504;
// ";" is a delimiter here, so "INCLUDE a;b" splits into the three words INCLUDE, a and b.
const char kWordDelimiters[] = " ;\t\n";

// Posts a numbered message that has no inserts; raiseText below adds a single text insert.
void raise(const char* function, uint32_t number)
{
    qvRaiseMessage(SOURCE(function), number, QV_MSG_POST);
}
void raiseText(const char* function, uint32_t number, const char* text)
{
    qvRaiseMessage(SOURCE(function), number, QV_MSG_POST, text);
}

// A definition as takeDefinitionLine builds it: params come from processParams, body collects the
// lines read after the MACRO line that are not PARAMS, BEGIN or END lines.
struct Macro {
    std::string name; // begins with the macro character
    std::vector<std::string> params;
    std::string paramsText; // the PARAMS lines as read
    bool inParams = false; // the PARAMS list continues on the next line
    bool bodyStarted = false; // BEGIN was seen
    std::string body;
    bool discard = false; // refused at its MACRO line: read to END, then dropped
};

// All reading state for one run; int16_t members are used as flags. files[0] is the caller's input
// and files[1] up to files[fileDepth-1] are opened by INCLUDE or OBEY. resultCursor and
// resultPending mark the part of result not yet handed out, and expansionCursor and
// expansionPending mark the part of expansion not yet cut into chunks.
struct ci_state {
    // Set once the SEMICOLONTERMINATE command is seen; nothing but freeState clears it, so every
    // later command then waits for its ";".
    int16_t semicolonTerminate = 0;
    int16_t fileDepth = 0;
    FILE* files[kMaxFiles] = {};
    int16_t inMacroDefinition = 0;
    // While set, readLogicalLine does not look for directives or MACRO lines, and chunks keep
    // being added to command until one ends with ";".
    int16_t commandOpen = 0;
    int16_t lineConsumed = 0;
    bool commandTooLong = false; // the command outgrew its buffer: it is dropped when it ends
    std::string line;
    std::string chunk;
    bool chunkEndsWithSemicolon = false;
    std::string command;
    std::string result;
    size_t resultPending = 0;
    size_t resultCursor = 0;
    std::string expansion;
    size_t expansionCursor = 0;
    size_t expansionPending = 0;
    std::string work;
    std::string substitutionLog;
    int16_t macroCount = 0;
    std::vector<Macro> macros; // the complete definitions
    Macro definition; // the definition being read
    // Set by expandMacros when the line ends inside an invocation, so that readLogicalLine appends
    // the next physical line before looking at it again.
    int16_t invocationOpen = 0;
    // Set by any macro expansion or "?" seen, and cleared only when a command gives an empty
    // result; it decides whether finishCommand traces the complete expansion.
    int16_t expanded = 0;
    // 0 is off, 1 comes from CMDTRACE ON or a bare CMDTRACE, and 2 from CMDTRACE DETAIL.
    int16_t traceLevel = 0;
    // Cleared by NOLIST, which silences both tracing and echo.
    int16_t listing = 1;
    char macroChar = '#';
    // When set, a macro-character name that is not a defined macro gets a message during
    // expansion.
    int16_t strictMacros = 0;
    int echo = 0;
};

// Null before the first call and again after end of input, so only one command stream can be read
// at a time in the process.
ci_state* state = nullptr;

// ---------------------------------------------------------------------------
// Small helpers

bool isWordChar(char c)
{
    // The characters allowed after the macro character in macro and parameter names.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool isVariableChar(char c)
{
    // Besides letters, digits and "_", this also accepts "^" and "-", so "?A-B" names the single
    // variable "A-B".
    return std::isalnum(static_cast<unsigned char>(c)) || c == '^' || c == '-' || c == '_';
}
bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool sameNoCase(const std::string& a, const std::string& b)
{
    // Checks the lengths first, so "#Ab" matches "#aB" but "#ab" does not match "#abc" despite
    // their common prefix.
    return a.size() == b.size() && qvStrNCaseCmp(a.c_str(), b.c_str(), a.size()) == 0;
}

struct Words {
    std::vector<std::string> list;
    size_t size() const { return list.size(); }
    bool is(size_t i, const char* keyword) const
    {
        // An index past the end simply gives false, so callers test positions without checking the
        // size first.
        return i < list.size() && ci_word_is(list[i].data(), static_cast<int32_t>(list[i].size()), keyword);
    }
};

// The words of a text, split by the library's one word splitter.
Words splitWords(const std::string& text, const char* delimiters = kWordDelimiters)
{
    // Copies each word into its own string so that it outlives the qvWordList; when the list
    // cannot be set up or the split fails, the result is empty, exactly as for a blank text.
    Words words;
    qvWordList list;
    if (!qvWordListInit(&list, 100))
        return words;
    if (qvSplitWords(text.c_str(), static_cast<int32_t>(text.size()), &list, delimiters))
        for (int32_t i = 0; i < list.count; ++i)
            words.list.emplace_back(list.starts[i], static_cast<size_t>(list.lengths[i]));
    qvWordListFree(&list);
    return words;
}

// Trace output: only at or below the trace level and while listing.
void trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void trace(int level, const char* format, ...)
{
    // Output longer than 503 characters is cut by vsnprintf, which is why traceText is used to
    // show whole texts.
    if (state->traceLevel < level || !state->listing)
        return;
    char line[kTraceLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    qvConsoleWrite(line);
}

void traceText(int level, const std::string& text)
{
    if (state->traceLevel >= level && state->listing)
        qvConsoleWrite(text.c_str());
}

int macroIndex(const std::string& name)
{
    // Linear and case-insensitive; names include the macro character, and the result is a position
    // in macros, or -1 when there is no match.
    for (size_t i = 0; i < state->macros.size(); ++i)
        if (sameNoCase(state->macros[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// The chunk rule: from the cursor to the first ";" outside quotes, or to a
// newline (which belongs to the chunk) or the end of the text. Quotes nest: a
// quote equal to the innermost open one closes it, any other opens a level.
void cutChunk(const std::string& text, size_t& cursor, size_t& pending, std::string& target, bool& endsWithSemicolon)
{
    // Example: with pending covering "a;'b;c';d\n", the first call gives "a" with
    // endsWithSemicolon set, the second gives "'b;c'" (its ";" lies inside quotes) also with the
    // flag set, and the third gives "d\n" with the flag clear and pending 0.
    const size_t end = cursor + pending;
    char quotes[kMaxQuoteLevels];
    int depth = 0;
    size_t i = cursor;
    while (i < end) {
        const char c = text[i];
        if (c == '\n') {
            ++i;
            break;
        }
        if (c == '\'' || c == '"') {
            if (depth > 0 && quotes[depth - 1] == c)
                --depth;
            else if (depth < kMaxQuoteLevels)
                quotes[depth++] = c;
        } else if (c == ';' && depth == 0) {
            break;
        }
        ++i;
    }
    target.assign(text, cursor, i - cursor);
    endsWithSemicolon = false;
    if (i < end) {
        // The ";" belongs to neither chunk; it is skipped and noted so the caller can close an
        // open command.
        if (text[i] == ';') {
            endsWithSemicolon = true;
            ++i;
        } else if (text[i] == ')' && (i + 1 >= end || text[i + 1] != ';')) {
            ++i;
        }
    }
    cursor = i;
    // Zero tells the caller that this text is used up and that the next one must be fetched.
    pending = i < end ? end - i : 0;
}

// ---------------------------------------------------------------------------
// Reading physical lines

// The next physical line (newline included, a CR before it dropped) from the
// top file of the stack; at the end of an included file it is closed and the
// file below read. False at the end of the first file. tooLong tells that the
// line passed 4999 characters: it is consumed whole and nothing of it is kept;
// continued then tells whether it ended in "&".
bool readPhysicalLine(std::string& out, bool& tooLong, bool& continued)
{
    // The loop repeats only when the top file yields nothing and is an included one, so an empty
    // or finished include falls through to the file below.
    for (;;) {
        FILE* file = state->files[state->fileDepth - 1];
        out.clear();
        tooLong = false;
        bool any = false;
        int c;
        while ((c = std::getc(file)) != EOF) {
            any = true;
            // Characters past the limit are still read, so the file stays positioned at the line's
            // end, but they are not kept.
            if (out.size() < kMaxPhysicalLine)
                out.push_back(static_cast<char>(c));
            else
                tooLong = true;
            if (c == '\n')
                break;
        }
        continued = false;
        if (tooLong) {
            // Consume the over-long line up to its end, noting its last non-blank.
            char lastNonBlank = 0;
            for (char k : out)
                if (!isSpace(k))
                    lastNonBlank = k;
            // This reads the rest of the over-long line up to its newline; the last non-blank
            // character seen anywhere in the line decides the continuation.
            while (c != EOF && c != '\n') {
                c = std::getc(file);
                if (c != EOF && !isSpace(static_cast<char>(c)))
                    lastNonBlank = static_cast<char>(c);
            }
            continued = lastNonBlank == '&';
        }
        if (any) {
            // Turns a "\r\n" ending into "\n" so that the "&" and directive tests see the same
            // text on either kind of line ending.
            if (out.size() >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n')
                out.erase(out.size() - 2, 1);
            return true;
        }
        // The caller's own file is never closed here; reaching its end ends the input.
        if (state->fileDepth == 1)
            return false;
        // The finished include is closed and popped, and the loop goes on reading from the file
        // below it.
        std::fclose(file);
        state->files[--state->fileDepth] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Directives

bool carryOutDirective(const std::string& line)
{
    // Returns true for any directive, including one refused with a message, so that its line is
    // dropped; false sends the line on to the definition reader and to expansion. Keywords are
    // matched without regard to case.
    const Words words = splitWords(line);
    if (words.size() == 0)
        return false;
    if (words.is(0, "INCLUDE") || words.is(0, "OBEY")) {
        if (words.size() == 1) {
            raise("ci_check_get_obey_file", 269);
            return true;
        }
        // Extra words are reported, but the second word is still used as the file name.
        if (words.size() > 2)
            raise("ci_check_get_obey_file", 271);
        const std::string& name = words.list[1];
        if (state->fileDepth >= kMaxFiles) {
            raiseText("ci_check_get_obey_file", 288, name.c_str());
            return true;
        }
        if (!qvIsFile(name.c_str())) {
            raiseText("ci_check_get_obey_file", 267, name.c_str());
            return true;
        }
        // The new file becomes the top of the stack, so the very next physical line comes from it;
        // it is closed at its end or by freeState.
        FILE* file = std::fopen(name.c_str(), "r");
        if (file == nullptr) {
            raiseText("ci_check_get_obey_file", 266, name.c_str());
            return true;
        }
        state->files[state->fileDepth++] = file;
        return true;
    }
    if (words.is(0, "CMDTRACE")) {
        // An argument that is neither ON, OFF nor DETAIL leaves the level unchanged without a
        // message.
        if (words.size() == 1 || words.is(1, "ON"))
            state->traceLevel = 1;
        else if (words.is(1, "OFF"))
            state->traceLevel = 0;
        else if (words.is(1, "DETAIL"))
            state->traceLevel = 2;
        return true;
    }
    if (words.is(0, "LIST") || words.is(0, "NOLIST")) {
        state->listing = words.is(0, "LIST") ? 1 : 0;
        return true;
    }
    if (words.is(0, "MACROCHAR")) {
        // The argument must be a single character that cannot start a name: "%" is accepted, "a"
        // or "%%" are not.
        const bool good = words.size() == 2 && words.list[1].size() == 1 && !isWordChar(words.list[1][0]);
        if (!good)
            raiseText("ci_check_cmd_trace", 213, "MACROCHAR");
        if (words.size() >= 2)
            state->macroChar = words.list[1][0];
        return true;
    }
    if (words.is(0, "MACROSTRICTCHECKING") || words.is(0, "NOMACROSTRICTCHECKING")) {
        state->strictMacros = words.is(0, "MACROSTRICTCHECKING") ? 1 : 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Macro definitions

void processParams(Macro& m, const std::string& line)
{
    // All PARAMS lines read so far are kept together and parsed again on every call, so a list
    // spread over several lines is taken only once its ")" has arrived; overflowing the text ends
    // the list with no parameters added.
    if (m.paramsText.size() + line.size() > kMaxParamsText) {
        raise("ci_process_macro_params", 287);
        m.inParams = false;
        return;
    }
    m.paramsText += line;
    m.inParams = true;
    const size_t keyword = m.paramsText.find_first_not_of(" \t\n");
    // Skips the leading blanks and the six letters of the keyword, because paramsText begins with
    // the PARAMS line that started the list.
    const std::string rest = m.paramsText.substr(keyword + 6);
    const size_t first = rest.find_first_not_of(" \t\n");
    // Nothing follows PARAMS yet: inParams stays set, so the next line is routed here again.
    if (first == std::string::npos)
        return;
    if (rest[first] != '(') {
        raiseText("ci_process_macro_params", 206, "PARAMS");
        m.inParams = false;
        return;
    }
    const size_t close = rest.find(')', first);
    // No ")" yet, so the parse waits for the next line.
    if (close == std::string::npos)
        return;
    // One message is posted for each non-blank character that follows the ")".
    for (size_t i = close + 1; i < rest.size(); ++i)
        if (!isSpace(rest[i]))
            raise("ci_process_macro_params", 286);
    // Splits at blanks, commas, semicolons and parentheses: "PARAMS (#a, #b)" gives the two names
    // "#a" and "#b".
    const Words names = splitWords(rest.substr(0, close + 1), " ,;\t\n()");
    const char macroChar[2] = {state->macroChar, '\0'};
    for (const std::string& name : names.list) {
        // A bad, surplus or case-insensitively repeated name is reported and skipped, and the
        // remaining names are still kept.
        if (name[0] != state->macroChar) {
            qvRaiseMessage(SOURCE("ci_process_macro_params"), 285, QV_MSG_POST, name.c_str(), macroChar);
            continue;
        }
        if (m.params.size() >= kMaxParams) {
            raise("ci_process_macro_params", 284);
            continue;
        }
        bool twice = false;
        for (const std::string& earlier : m.params)
            twice = twice || sameNoCase(earlier, name);
        if (twice) {
            raiseText("ci_process_macro_params", 283, name.c_str());
            continue;
        }
        m.params.push_back(name);
    }
    m.inParams = false;
}

// Offers a line to the definition reader; true when it took the line.
bool takeDefinitionLine(const std::string& line)
{
    const Words words = splitWords(line);
    Macro& m = state->definition;
    // Outside a definition only a MACRO line starts one; inside, every line is taken, so no body
    // line is run or expanded while it is being read.
    if (!state->inMacroDefinition) {
        if (!words.is(0, "MACRO"))
            return false;
        m = Macro();
        state->inMacroDefinition = 1;
        // A refused definition is still read through to its END, so that its lines are not carried
        // out as commands.
        if (words.size() != 2) {
            raise("ci_macro_def", 282);
            m.discard = true;
        } else if (words.list[1][0] != state->macroChar) {
            raise("ci_macro_def", 281);
            m.discard = true;
        } else if (macroIndex(words.list[1]) >= 0) {
            raiseText("ci_macro_def", 280, words.list[1].c_str());
            m.discard = true;
        } else if (state->macroCount >= kMaxMacros) {
            qvRaiseMessage(SOURCE("ci_macro_def"), 290, QV_MSG_POST, "macro table", static_cast<int32_t>(kMaxMacros));
            m.discard = true;
        }
        if (!m.discard)
            m.name = words.list[1];
        return true;
    }
    // A line holding nothing but BEGIN, or below it END, is always taken as that keyword, so a
    // body cannot contain such a line.
    if (words.size() == 1 && words.is(0, "BEGIN")) {
        m.bodyStarted = true;
        return true;
    }
    // PARAMS lines are recognised only before BEGIN; afterwards the same text becomes part of the
    // body.
    if (!m.bodyStarted && (words.is(0, "PARAMS") || m.inParams)) {
        processParams(m, line);
        return true;
    }
    // A definition that lacks BEGIN is reported but is still stored, together with any lines that
    // were gathered before its END.
    if (words.size() == 1 && words.is(0, "END")) {
        if (!m.bodyStarted)
            raise("ci_macro_complete", 279);
        if (!m.discard) {
            m.paramsText.shrink_to_fit();
            m.body.shrink_to_fit();
            // Moving the definition keeps macroCount equal to macros.size(); the reset just below
            // clears whatever the move left behind in it.
            state->macros.push_back(std::move(m));
            ++state->macroCount;
        }
        m = Macro();
        state->inMacroDefinition = 0;
        return true;
    }
    // Lines before BEGIN are reported, yet they are still added to the body.
    if (!m.bodyStarted && words.size() > 0)
        raise("ci_macro_def", 279);
    // A line that would overflow the body is reported and left out, and the rest of the definition
    // is still read.
    if (m.body.size() + line.size() > kMaxBody) {
        raise("ci_macro_def", 278);
        return true;
    }
    m.body += line;
    return true;
}

// ---------------------------------------------------------------------------
// Macro invocations and expansion

enum InvocationKind { NOT_INVOCATION, COMPLETE, UNFINISHED, BAD_FOLLOWER };

// Positions inside the scanned text: nameEnd is one past the name, open is the "(", and close is
// the matching ")"; macro is an index into macros, or -1.
struct Invocation {
    int macro = -1;
    size_t nameEnd = 0;
    size_t open = 0;
    size_t close = 0;
};

// Looks at the macro character at p.
InvocationKind checkInvocation(const std::string& text, size_t p, Invocation& inv, bool report)
{
    // The name is the macro character followed by word characters, so a lone "#" is not an
    // invocation and is kept as text.
    size_t e = p + 1;
    while (e < text.size() && isWordChar(text[e]))
        ++e;
    if (e == p + 1)
        return NOT_INVOCATION;
    const std::string name = text.substr(p, e - p);
    inv.macro = macroIndex(name);
    inv.nameEnd = e;
    // An unknown name is not an invocation; it is reported only when both strict checking and
    // report are set.
    if (inv.macro < 0) {
        if (state->strictMacros && report)
            raiseText("ci_check_macro_invoke", 277, name.c_str());
        return NOT_INVOCATION;
    }
    size_t q = e;
    while (q < text.size() && isSpace(text[q]))
        ++q;
    // Only blanks follow a known name up to the end, so its "(" may still come on the next line.
    if (q == text.size())
        return UNFINISHED;
    // BAD_FOLLOWER leaves the name in the text as plain characters; the message is posted only
    // when report is set.
    if (text[q] != '(') {
        if (report)
            raise("ci_check_macro_invoke", 276);
        return BAD_FOLLOWER;
    }
    inv.open = q;
    int depth = 0;
    bool inDoubleQuotes = false;
    // Parentheses are counted outside double quotes only, so "#m(\"x)\")" closes at its last ")"
    // while a ")" inside single quotes still counts.
    for (size_t r = q; r < text.size(); ++r) {
        const char c = text[r];
        if (c == '"') {
            inDoubleQuotes = !inDoubleQuotes;
        } else if (!inDoubleQuotes) {
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                inv.close = r;
                return COMPLETE;
            }
        }
    }
    return UNFINISHED;
}

// The values between the parentheses; false after a message.
bool collectValues(const std::string& text, const Invocation& inv, std::vector<std::string>& values)
{
    // Each value is a nested complete invocation kept as text for a later pass, a quoted text
    // whose doubled quotes stay inside it, or a run up to a blank, comma or ")"; quotes stay part
    // of the value. Example: "#m(a, 'b,c', #n(x))" gives "a", "'b,c'" and "#n(x)", and "#m()"
    // gives no values at all.
    const Macro& m = state->macros[static_cast<size_t>(inv.macro)];
    const size_t close = inv.close;
    size_t p = inv.open + 1;
    auto skipSpace = [&] {
        while (p < close && isSpace(text[p]))
            ++p;
    };
    skipSpace();
    while (p < close) {
        const char c = text[p];
        const size_t start = p;
        if (c == state->macroChar) {
            Invocation inner;
            // A nested invocation must close before this one does, otherwise the value list is
            // reported as malformed.
            if (checkInvocation(text, p, inner, false) != COMPLETE || inner.close >= close) {
                raiseText("ci_get_macro_values", 272, m.name.c_str());
                return false;
            }
            p = inner.close + 1;
        } else if (c == '\'' || c == '"') {
            size_t j = p + 1;
            for (;;) {
                if (j >= close) {
                    raise("ci_get_macro_values", 275);
                    return false;
                }
                if (text[j] == c) {
                    if (j + 1 < close && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            p = j + 1;
        } else {
            while (p < close && !isSpace(text[p]) && text[p] != ',' && text[p] != ')')
                ++p;
        }
        values.push_back(text.substr(start, p - start));
        skipSpace();
        if (p >= close)
            break;
        if (text[p] != ',') {
            raiseText("ci_get_macro_values", 272, m.name.c_str());
            return false;
        }
        ++p;
        skipSpace();
        if (p >= close)
            values.emplace_back(); // a comma before the ")" leaves an empty value
    }
    // The number of values must match the number of parameters exactly: "#m(a,)" gives two values,
    // "a" and an empty one.
    if (values.size() != m.params.size()) {
        qvRaiseMessage(SOURCE("ci_get_macro_values"), 274, QV_MSG_POST, m.name.c_str(),
                       static_cast<int32_t>(m.params.size()), static_cast<int32_t>(values.size()));
        return false;
    }
    return true;
}

// The body with the values in place of the parameters; false after a message.
bool substituteBody(const Macro& m, const std::vector<std::string>& values, std::string& out)
{
    // Each parameter name is replaced by its value, which is not rescanned here; another macro's
    // name is kept for a later pass, and any other name ends the substitution with a message.
    // Running past kMaxText returns false without a message of its own, and the caller then posts
    // its message, after any message posted here.
    out.clear();
    const std::string& body = m.body;
    for (size_t p = 0; p < body.size();) {
        if (body[p] == state->macroChar) {
            size_t e = p + 1;
            while (e < body.size() && isWordChar(body[e]))
                ++e;
            if (e > p + 1) {
                const std::string name = body.substr(p, e - p);
                int param = -1;
                for (size_t i = 0; i < m.params.size() && param < 0; ++i)
                    if (sameNoCase(m.params[i], name))
                        param = static_cast<int>(i);
                if (param >= 0) {
                    out += values[static_cast<size_t>(param)];
                    trace(2, "* Expanding param %s to: ", name.c_str());
                    traceText(2, values[static_cast<size_t>(param)]);
                    trace(2, "\n*\n");
                } else if (macroIndex(name) >= 0) {
                    out += name;
                } else {
                    qvRaiseMessage(SOURCE("ci_expand_macro_params"), 273, QV_MSG_POST, m.name.c_str(), name.c_str());
                    return false;
                }
                p = e;
                if (out.size() > kMaxText)
                    return false;
                continue;
            }
        }
        out.push_back(body[p++]);
    }
    return out.size() <= kMaxText;
}

enum ExpandResult { EXPANDED, NEEDS_MORE, DROPPED };

ExpandResult expandMacros()
{
    ci_state& s = *state;
    // Before anything is expanded the whole line is checked for an invocation left open; complete
    // invocations are stepped over so that parentheses inside them are not counted. NEEDS_MORE
    // leaves the line untouched so that readLogicalLine can append to it.
    s.invocationOpen = 0;
    for (size_t p = 0; p < s.line.size(); ++p) {
        if (s.line[p] != s.macroChar)
            continue;
        Invocation inv;
        const InvocationKind kind = checkInvocation(s.line, p, inv, false);
        if (kind == UNFINISHED) {
            s.invocationOpen = 1;
            return NEEDS_MORE;
        }
        if (kind == COMPLETE)
            p = inv.close;
    }

    // Each pass copies expansion into work, putting each complete invocation's substituted body in
    // its place, and passes repeat until one finds no invocation. Example: "#a(#b(1))" gives
    // "#b(1)" wherever #a uses its parameter in pass 1, and pass 2 then expands #b.
    s.expansion = s.line;
    int passes = 0;
    std::vector<std::string> values;
    std::string body;
    for (;;) {
        s.work.clear();
        bool found = false;
        for (size_t p = 0; p < s.expansion.size();) {
            if (s.expansion[p] == s.macroChar) {
                Invocation inv;
                const InvocationKind kind = checkInvocation(s.expansion, p, inv, true);
                // An invocation left open by a substituted body cannot be completed by more input,
                // so the whole line is dropped.
                if (kind == UNFINISHED) {
                    raiseText("ci_expand_macros", 272, s.expansion.c_str() + p);
                    return DROPPED;
                }
                if (kind == COMPLETE) {
                    const Macro& m = s.macros[static_cast<size_t>(inv.macro)];
                    values.clear();
                    if (!collectValues(s.expansion, inv, values))
                        return DROPPED;
                    if (!substituteBody(m, values, body) || s.work.size() + body.size() > kMaxText) {
                        raise("ci_expand_macros", 289);
                        return DROPPED;
                    }
                    if (passes == 0)
                        trace(1, "\n* Command Trace: Expanding MACRO %s\n*\n", m.name.c_str());
                    s.work += body;
                    p = inv.close + 1;
                    found = true;
                    s.expanded = 1;
                    continue;
                }
            }
            if (s.work.size() >= kMaxText) {
                raise("ci_expand_macros", 289);
                return DROPPED;
            }
            s.work.push_back(s.expansion[p++]);
        }
        if (!found)
            break;
        // A macro that invokes itself never settles: bound the passes.
        if (passes == kMaxPasses) {
            raise("ci_expand_macros", 289);
            return DROPPED;
        }
        ++passes;
        trace(2, "\n* Expansion %hd\n\n", static_cast<short>(passes));
        traceText(2, s.work);
        trace(2, "*\n");
        // The swap makes the new text the expansion and reuses the old buffer as the next pass's
        // work.
        s.expansion.swap(s.work);
    }
    if (passes > 0) {
        trace(2, "\n*\n* Expansion Result *\n\n");
        traceText(1, s.expansion);
        trace(1, "\n*\n* Command Trace: End Expansion *\n\n");
    }
    return EXPANDED;
}

// ---------------------------------------------------------------------------
// Logical lines and chunks

enum LineResult { LINE, CONSUMED, END_OF_INPUT };

LineResult readLogicalLine()
{
    ci_state& s = *state;
    // Reads physical lines until a logical line is ready: LINE means the expansion is ready to be
    // cut, CONSUMED means the definition reader took the line, and END_OF_INPUT comes at the end
    // of the caller's file.
    s.line.clear();
    s.invocationOpen = 0;
    bool overflow = false; // the logical line outgrew its buffer
    bool lineTooLong = false; // a physical line passed its limit
    std::string physical;
    for (;;) {
        bool tooLong = false;
        bool tooLongContinued = false;
        if (!readPhysicalLine(physical, tooLong, tooLongContinued)) {
            // An invocation still open at the end of the input is reported and discarded; a line
            // still waiting for its continuation is instead processed as it stands.
            if (s.invocationOpen)
                raiseText("ci_expand_macros", 272, s.line.c_str());
            if (s.line.empty() || s.invocationOpen || overflow || lineTooLong)
                return END_OF_INPUT;
            // A last line continued by "&" ends with the input.
            physical.clear();
        } else {
            // Echo shows each physical line as read, before any processing, with qvMaskPassword
            // applied to a copy so that the line itself is unchanged.
            if (s.echo && s.listing) {
                std::string shown = physical;
                qvMaskPassword(&shown[0]);
                qvConsoleWrite(shown.c_str());
            }
            lineTooLong = lineTooLong || tooLong;
            // Once the line overflows, later physical lines are still read up to the end of the
            // continuation but not kept, and the "&" test then looks at the physical line alone.
            if (s.line.size() + physical.size() > kMaxText)
                overflow = true;
            else if (!tooLong)
                s.line += physical;
            // "&" as the last non-blank character continues the line with the next.
            if (tooLong) {
                // An over-long physical line is never kept; if it ended in "&", reading goes on so
                // the whole logical line is consumed before the message.
                if (tooLongContinued)
                    continue;
            } else {
                const std::string& tail = overflow ? physical : s.line;
                const size_t last = tail.find_last_not_of(" \t\r\n");
                if (last != std::string::npos && tail[last] == '&') {
                    if (!overflow)
                        s.line.erase(last);
                    continue;
                }
            }
        }
        // The too-long line is reported once, with the limit that was passed, and thrown away, and
        // reading resumes with the next line.
        if (overflow || lineTooLong) {
            qvRaiseMessage(SOURCE("ci_read_line"), 290, QV_MSG_POST, "line",
                           static_cast<int32_t>(lineTooLong ? kMaxPhysicalLine : kMaxText));
            s.line.clear();
            s.invocationOpen = 0;
            overflow = lineTooLong = false;
            continue;
        }

        // qvStripComment ends the text in place with a terminator, so the string's size is cut
        // back to match.
        qvStripComment(&s.line[0]);
        s.line.resize(std::strlen(s.line.c_str()));
        // Directives work only on a line of their own outside open invocations, open commands and
        // definitions; they are carried out here and never reach the caller.
        if (!s.invocationOpen && !s.commandOpen && !s.inMacroDefinition && carryOutDirective(s.line)) {
            s.line.clear();
            continue;
        }
        // Definition lines come back as CONSUMED, so the caller simply asks again.
        if (!s.invocationOpen && !s.commandOpen && takeDefinitionLine(s.line))
            return CONSUMED;
        const ExpandResult expanded = expandMacros();
        if (expanded == NEEDS_MORE)
            continue;
        // The message has already been posted, so the line is discarded and reading continues.
        if (expanded == DROPPED) {
            s.line.clear();
            s.invocationOpen = 0;
            continue;
        }
        s.expansionCursor = 0;
        s.expansionPending = s.expansion.size();
        return LINE;
    }
}

LineResult nextChunk()
{
    ci_state& s = *state;
    // A new logical line is read only after the previous expansion has been fully cut, so a single
    // line can feed several chunks over several calls.
    if (s.expansionPending == 0) {
        const LineResult r = readLogicalLine();
        s.lineConsumed = r == CONSUMED ? 1 : 0;
        if (r != LINE)
            return r;
    }
    cutChunk(s.expansion, s.expansionCursor, s.expansionPending, s.chunk, s.chunkEndsWithSemicolon);
    trace(2, "\n* Command Chunk\n");
    traceText(2, s.chunk);
    trace(2, "\n* End Chunk\n");
    return LINE;
}

// ---------------------------------------------------------------------------
// Finishing a command

void finishCommand()
{
    ci_state& s = *state;
    // The swap takes the gathered command into work and leaves command empty for the next one; a
    // command that overflowed is dropped here with nothing handed out.
    s.substitutionLog.clear();
    s.result.clear();
    s.work.swap(s.command);
    s.command.clear();
    const bool dropped = s.commandTooLong;
    s.commandTooLong = false;
    if (dropped) {
        s.work.clear();
        s.resultPending = 0;
        return;
    }

    // Environment variables.
    for (size_t p = 0; p < s.work.size();) {
        const char c = s.work[p];
        if (c == '?') {
            s.expanded = 1;
            size_t e = p + 1;
            while (e < s.work.size() && isVariableChar(s.work[e]))
                ++e;
            if (e > p + 1) {
                const std::string name = s.work.substr(p + 1, e - p - 1);
                const char* value = std::getenv(name.c_str());
                if (value != nullptr) {
                    s.result += value;
                    // Values of PASSWORD and PW are substituted but never shown in the log.
                    if (qvStrCaseCmp(name.c_str(), "PASSWORD") != 0 && qvStrCaseCmp(name.c_str(), "PW") != 0) {
                        const std::string entry = "?" + name + " = " + value + "\n";
                        if (s.substitutionLog.size() + entry.size() < kSubstitutionLogSize)
                            s.substitutionLog += entry;
                    }
                    p = e;
                    // Once the result passes the limit, substitution stops; the command is
                    // reported and dropped just below.
                    if (s.result.size() > kMaxText)
                        break;
                    continue;
                }
            }
        }
        s.result.push_back(c);
        ++p;
    }
    if (s.result.size() > kMaxText) {
        qvRaiseMessage(SOURCE("ci_finish_command"), 290, QV_MSG_POST, "command", static_cast<int32_t>(kMaxText));
        s.result.clear();
        s.resultPending = 0;
        return;
    }
    if (s.expanded) {
        trace(1, "\n\n* Complete Expansion\n*\n");
        traceText(1, s.result);
        trace(1, "\n*\n* End Complete Expansion\n\n");
    }

    // White space becomes blanks; a quoted text broken over lines joins.
    s.work.clear();
    // White space becomes single blanks one for one, and a "\"" followed by blanks that include a
    // newline or tab and then another "\"" is joined: "\"abc\"", a line break, then "\"def\""
    // gives "\"abcdef\"".
    for (size_t p = 0; p < s.result.size();) {
        const char c = s.result[p];
        if (c == '"') {
            size_t j = p + 1;
            bool breaks = false;
            while (j < s.result.size() && isSpace(s.result[j])) {
                breaks = breaks || s.result[j] == '\n' || s.result[j] == '\t';
                ++j;
            }
            if (breaks && j < s.result.size() && s.result[j] == '"') {
                p = j + 1;
                continue;
            }
        }
        if (s.result.compare(p, std::string::npos, "--") == 0)
            break;
        s.work.push_back(isSpace(c) ? ' ' : c);
        ++p;
    }
    s.result.swap(s.work);
    s.work.clear();
    s.resultCursor = 0;
    s.resultPending = s.result.size();
    // An empty result hands nothing out and also clears the expanded flag.
    if (s.resultPending == 0)
        s.expanded = 0;
    // The substitutions made for this command are reported after it as a single information
    // message.
    if (!s.substitutionLog.empty())
        qvInfoNoLog("%s", s.substitutionLog.c_str());
}

void checkCommandKind(const std::string& word)
{
    // The first word decides whether the command stays open: MAP, FILE, QUERY, TABLE and MACRO
    // commands, and any command once SEMICOLONTERMINATE has been seen, collect chunks until one
    // ends with ";".
    const int32_t n = static_cast<int32_t>(word.size());
    // SEMICOLONTERMINATE itself is a command of one line, handed out as such.
    if (ci_word_is(word.data(), n, "SEMICOLONTERMINATE"))
        state->semicolonTerminate = 1;
    else if (ci_word_is(word.data(), n, "MAP") || ci_word_is(word.data(), n, "FILE") ||
             ci_word_is(word.data(), n, "QUERY") || ci_word_is(word.data(), n, "TABLE") ||
             ci_word_is(word.data(), n, "MACRO") || state->semicolonTerminate)
        state->commandOpen = 1;
}

void freeState()
{
    // Starts at 1, so only files opened by INCLUDE or OBEY are closed; the caller's input is left
    // open for the caller.
    for (int i = 1; i < state->fileDepth; ++i)
        if (state->files[i] != nullptr)
            std::fclose(state->files[i]);
    delete state;
    state = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

int ci_get_next_cmd(char* command, FILE* input, int echo, size_t capacity)
{
    // Returns 1 with the next piece of a command in the buffer, or 0 at end of input, when the
    // state is freed so that a later call with an input starts afresh; input is read only on the
    // call that creates the state, while echo is taken on every call.
    qvGetGlobalSettings();
    if (state == nullptr) {
        if (input == nullptr)
            return 0;
        state = new ci_state();
        state->line.reserve(kMaxText + 1);
        state->expansion.reserve(kMaxText + 1);
        state->work.reserve(kMaxText + 1);
        state->files[0] = input;
        state->fileDepth = 1;
    }
    ci_state& s = *state;
    s.echo = echo;
    std::string piece;
    for (;;) {
        // The finished result is cut at ";" outside quotes, so "A x; B y" is handed out as "A x"
        // and then " B y"; the ";" itself is dropped. Capacity includes the terminator, and a
        // piece that does not fit is reported and skipped.
        if (s.resultPending != 0) {
            bool semicolon = false;
            cutChunk(s.result, s.resultCursor, s.resultPending, piece, semicolon);
            if (piece.size() + 1 > capacity) {
                qvRaiseMessage(SOURCE("ci_get_next_cmd"), 290, QV_MSG_POST, "command",
                               static_cast<int32_t>(capacity > 0 ? capacity - 1 : 0));
                continue;
            }
            std::memcpy(command, piece.c_str(), piece.size() + 1);
            return 1;
        }
        const LineResult r = nextChunk();
        if (r == END_OF_INPUT) {
            // An unfinished definition or open command at the end of the input is reported, and
            // its text is never handed out.
            if (s.inMacroDefinition || s.commandOpen)
                raise("ci_get_next_cmd", 268);
            freeState();
            return 0;
        }
        if (r == CONSUMED)
            continue;
        // A chunk whose first word starts with "--" is skipped, as is a COMMENT command outside an
        // open command; a blank chunk adds nothing but can still finish a command.
        const Words words = splitWords(s.chunk);
        if (words.size() > 0) {
            const std::string& first = words.list[0];
            if (first.compare(0, 2, "--") == 0)
                continue;
            if (words.is(0, "COMMENT") && !s.inMacroDefinition && !s.commandOpen)
                continue;
            if (!s.commandOpen)
                checkCommandKind(first);
            // An overflowing command is reported only once; its remaining chunks are read and
            // discarded, and it is dropped when it ends.
            if (s.command.size() + s.chunk.size() > kMaxText) {
                if (!s.commandTooLong)
                    qvRaiseMessage(SOURCE("ci_get_next_cmd"), 290, QV_MSG_POST, "command",
                                   static_cast<int32_t>(kMaxText));
                s.commandTooLong = true;
            } else {
                s.command += s.chunk;
            }
        }
        // Because a command that is not open finishes after every chunk, "A; B" on one line gives
        // two separate commands.
        if (s.chunkEndsWithSemicolon)
            s.commandOpen = 0;
        if (!s.commandOpen)
            finishCommand();
    }
}

// ---------------------------------------------------------------------------
// Word lists

bool qvWordListInit(qvWordList* list, int32_t capacity)
{
    // A capacity of 0 or below means growth by 100; if either array cannot be allocated, both are
    // freed and false is returned.
    list->count = 0;
    list->capacity = 0;
    list->growBy = capacity > 0 ? capacity : 100;
    list->starts = static_cast<const char**>(std::malloc(sizeof(char*) * static_cast<size_t>(list->growBy)));
    list->lengths = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(list->growBy)));
    if (list->starts == nullptr || list->lengths == nullptr) {
        qvWordListFree(list);
        return false;
    }
    list->capacity = list->growBy;
    return true;
}

void qvWordListFree(qvWordList* list)
{
    // Leaves the list empty with null arrays, so a later free or init of the same list does no
    // harm.
    std::free(list->starts);
    std::free(list->lengths);
    list->starts = nullptr;
    list->lengths = nullptr;
    list->count = 0;
    list->capacity = 0;
}

void qvWordListClear(qvWordList* list)
{
    list->count = 0;
}

bool qvWordListAdd(qvWordList* list, const char* start, int32_t length)
{
    // The list grows by growBy entries at a time; if the second realloc fails, the first array
    // keeps its larger block while capacity stays at the old value, so the list remains usable.
    if (list->count >= list->capacity) {
        if (list->capacity > INT32_MAX - list->growBy)
            return false;
        const size_t capacity = static_cast<size_t>(list->capacity) + static_cast<size_t>(list->growBy);
        void* starts = std::realloc(list->starts, sizeof(char*) * capacity);
        if (starts == nullptr)
            return false;
        list->starts = static_cast<const char**>(starts);
        void* lengths = std::realloc(list->lengths, sizeof(int32_t) * capacity);
        if (lengths == nullptr)
            return false;
        list->lengths = static_cast<int32_t*>(lengths);
        list->capacity = static_cast<int32_t>(capacity);
    }
    list->starts[list->count] = start;
    list->lengths[list->count] = length;
    ++list->count;
    return true;
}

bool qvSplitWords(const char* text, int32_t length, qvWordList* list, const char* delimiters)
{
    // The words are start and length pairs pointing into text, not copies, so they remain valid
    // only as long as text does; a negative length means the text runs to its terminator.
    qvWordListClear(list);
    if (text == nullptr)
        return true;
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    size_t p = 0;
    while (p < n) {
        // strchr finds the delimiter string's own terminator when asked for '\0', so a NUL byte
        // inside the given length is checked explicitly and counts as part of a word.
        while (p < n && std::strchr(delimiters, text[p]) != nullptr && text[p] != '\0')
            ++p;
        const size_t start = p;
        while (p < n && (text[p] == '\0' || std::strchr(delimiters, text[p]) == nullptr))
            ++p;
        // False is returned only when adding fails, and the list then holds the words found up to
        // that point.
        if (p > start && !qvWordListAdd(list, text + start, static_cast<int32_t>(p - start)))
            return false;
    }
    return true;
}

bool ci_word_is(const char* word, int32_t length, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    // Requires the exact length as well, so "list" matches "LIST" but "LISTS" does not.
    return length >= 0 && static_cast<size_t>(length) == n && qvStrNCaseCmp(word, keyword, n) == 0;
}

// ---------------------------------------------------------------------------
// Item lists

namespace {

// Counts the blocks that are still outstanding from qvCountedAlloc and from item texts; each
// matching free takes one off.
std::atomic<int32_t> countedAllocations{0};

void setError(char* errorText, const char* text)
{
    // A null errorText is allowed, and a long reason is cut to QV_PARSE_ERROR_SIZE.
    if (errorText != nullptr)
        std::snprintf(errorText, QV_PARSE_ERROR_SIZE, "%s", text);
}

// The position of the ")" matching the "(" at open, counting parentheses
// outside quotes of either kind; npos when there is none.
size_t matchingParen(const char* text, size_t n, size_t open)
{
    // A quote opened outside another quote hides parentheses until the same quote character
    // returns: in "(a '(' b)" the match is the last ")".
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < n; ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

bool addItem(qvItemList& list, int16_t kind, const char* start, size_t length, bool hasValue)
{
    // Refuses once 32767 items exist or the text is too long for an int32 length, and grows the
    // array by 100 entries at a time.
    if (list.itemCount == INT16_MAX || length > static_cast<size_t>(INT32_MAX - 1))
        return false;
    if (list.itemCount >= list.capacity) {
        const int32_t capacity = list.capacity + 100;
        qvItem* items = static_cast<qvItem*>(qvRealloc(list.items, capacity * static_cast<int32_t>(sizeof(qvItem))));
        if (items == nullptr)
            return false;
        list.items = items;
        list.capacity = capacity;
    }
    // The item gets its own NUL-terminated copy of the text, so items do not point into the source
    // text.
    char* text = static_cast<char*>(qvMalloc(static_cast<int32_t>(length + 1)));
    if (text == nullptr)
        return false;
    ++countedAllocations;
    std::memcpy(text, start, length);
    text[length] = '\0';
    qvItem& item = list.items[list.itemCount++];
    item.kind = kind;
    item.hasValue = hasValue ? 1 : 0;
    item.length = static_cast<int32_t>(length);
    item.text = text;
    return true;
}

void freeList(qvItemList& list)
{
    for (int i = 0; i < list.itemCount; ++i) {
        qvFree(list.items[i].text);
        --countedAllocations;
    }
    qvFree(list.items);
    list.items = nullptr;
    list.itemCount = 0;
}

} // namespace

int qvParseItemList(const char* text, qvItemList** lists, int* count, char* errorText)
{
    // A null text returns 1 and leaves lists and count untouched; any failure returns 0 after
    // freeing what was built, also leaving them untouched.
    if (text == nullptr)
        return 1;
    const size_t n = std::strlen(text);
    std::vector<qvItemList> table;
    auto fail = [&](const char* reason) {
        for (qvItemList& l : table)
            freeList(l);
        setError(errorText, reason);
        return 0;
    };
    // Lists are separated by commas and items by blanks. Example: "A B=C, 'x y' (p,q)" gives the
    // list A, B with hasValue set, and C, followed by the list holding the quoted item "x y" and
    // the parenthesised item "p,q". An empty text gives one list with no items.
    table.push_back(qvItemList{0, text, 0, 0, nullptr});
    size_t p = 0;
    auto skipBlanks = [&] {
        while (p < n && text[p] == ' ')
            ++p;
    };
    skipBlanks();
    while (p < n) {
        qvItemList& list = table.back();
        bool hasValue = false;
        bool added = false;
        const char c = text[p];
        if (c == '\'' || c == '"') {
            size_t j = p + 1;
            // A doubled quote is stepped over as two characters and kept, so 'it''s' becomes the
            // item it''s with both quotes still in it.
            while (j < n && !(text[j] == c && (j + 1 >= n || text[j + 1] != c)))
                j += (text[j] == c) ? 2 : 1;
            if (j >= n)
                return fail("unterminated quote");
            added = addItem(list, QV_ITEM_QUOTED, text + p + 1, j - p - 1, false);
            p = j + 1;
        } else if (c == '(') {
            const size_t close = matchingParen(text, n, p);
            if (close == std::string::npos)
                return fail("could not find close parantheses");
            added = addItem(list, QV_ITEM_PARENTHESISED, text + p + 1, close - p - 1, false);
            p = close + 1;
        } else if (c == '@') {
            // An "@" item runs from the "@" through the ")" that matches the first "(" after it,
            // and is kept whole as a plain item such as "@f(a, b)".
            const char* open = std::strchr(text + p, '(');
            if (open == nullptr)
                return fail("could not find open parantheses");
            const size_t close = matchingParen(text, n, static_cast<size_t>(open - text));
            if (close == std::string::npos)
                return fail("could not find close parantheses");
            added = addItem(list, QV_ITEM_PLAIN, text + p, close - p + 1, false);
            p = close + 1;
        } else {
            const size_t start = p;
            while (p < n && text[p] != ' ' && text[p] != ',' && text[p] != '=' && text[p] != '(')
                ++p;
            size_t q = p;
            while (q < n && text[q] == ' ')
                ++q;
            // "name = value" gives the name as an item with hasValue set, and the value then
            // follows as an item of its own on the next pass.
            if (q < n && text[q] == '=') {
                hasValue = true;
                added = addItem(list, QV_ITEM_PLAIN, text + start, p - start, true);
                p = q + 1;
            } else {
                added = addItem(list, QV_ITEM_PLAIN, text + start, p - start, false);
            }
        }
        // Allocation failures are reported with the same reason as the item limit.
        if (!added)
            return fail("too many items");
        skipBlanks();
        // A "=" with nothing after it before a comma or the end of the text fails the whole parse.
        if (hasValue && (p >= n || text[p] == ','))
            return fail("missing item");
        if (p < n && text[p] != ',')
            continue;
        // The list's length runs from its start up to the comma, trailing blanks included; start
        // points into the caller's text, which therefore must outlive the lists.
        table.back().length = static_cast<int32_t>((text + p) - table.back().start);
        if (p >= n)
            break;
        while (p < n && (text[p] == ' ' || text[p] == ','))
            ++p;
        if (table.size() >= QV_MAX_ITEM_LISTS)
            return fail("too many lists");
        table.push_back(qvItemList{0, text + p, 0, 0, nullptr});
        skipBlanks();
    }
    if (p >= n)
        table.back().length = static_cast<int32_t>((text + n) - table.back().start);

    // Shrink the lists and the table to their counts.
    qvItemList* out = static_cast<qvItemList*>(qvCountedAlloc(static_cast<int32_t>(table.size() * sizeof(qvItemList))));
    if (out == nullptr)
        return fail("too many lists");
    for (size_t i = 0; i < table.size(); ++i) {
        qvItemList& l = table[i];
        if (l.itemCount == 0) {
            qvFree(l.items);
            l.items = nullptr;
            l.capacity = 0;
        } else if (l.capacity > l.itemCount) {
            void* shrunk = qvRealloc(l.items, l.itemCount * static_cast<int32_t>(sizeof(qvItem)));
            if (shrunk != nullptr) {
                l.items = static_cast<qvItem*>(shrunk);
                l.capacity = l.itemCount;
            }
        }
        out[i] = l;
    }
    *lists = out;
    *count = static_cast<int>(table.size());
    return 1;
}

void qvFreeItemLists(qvItemList* lists, int count)
{
    // count must be the value qvParseItemList returned, since each of those lists has its item
    // texts and array freed before the table.
    if (lists == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        freeList(lists[i]);
    qvCountedFree(lists);
}

int qvCheckItemCount(const qvItemList* list, int item, int16_t minimum, int16_t maximum)
{
    // Counts the items after position item: with 4 items and item 0, that is 3, and the result is
    // 1 when 3 lies between minimum and maximum.
    const int after = list->itemCount - item - 1;
    return (after >= minimum && after <= maximum) ? 1 : 0;
}

void* qvCountedAlloc(int32_t bytes)
{
    // Only a successful allocation is counted, so the counter tracks blocks that are actually
    // held.
    void* block = qvMalloc(bytes);
    if (block != nullptr)
        ++countedAllocations;
    return block;
}

void qvCountedFree(void* block)
{
    // A null block is ignored and leaves the counter unchanged.
    if (block == nullptr)
        return;
    qvFree(block);
    --countedAllocations;
}
