// String utilities.
#include "qvlib/qvstd/strutl.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timecnv.h"

// Expands to a bare if statement that traces the name only when TDEBUG_on accepts its mask, so it
// must stand as a whole statement with no else after it.
#define TRACE_ENTRY(name)                                                                                              \
    if (TDEBUG_on(0x1000))                                                                                             \
    TDEBUG_traceString(__FILE__, __LINE__, name)
// Traces text as a NUL-terminated string (data mode 2, length taken from the text) when TDEBUG_on
// accepts this mask; it has the same bare-if form as TRACE_ENTRY.
#define TRACE_TEXT(label, text)                                                                                        \
    if (TDEBUG_on(0x2000))                                                                                             \
    TDEBUG_traceData(__FILE__, __LINE__, label, 2, text, 0)

static inline int upper(int c)
{
    // The cast to unsigned char keeps negative char values, such as bytes above 127, inside the
    // range std::toupper accepts.
    return std::toupper(static_cast<unsigned char>(c));
}

static inline bool isWhite(char c)
{
    // This is a fixed set equal to isspace in the C locale, so the result does not change with the
    // process locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ---------------------------------------------------------------------------
// Copy functions

char* qvStrnCopy(char* destination, const char* source, size_t n)
{
    // The destination must hold n + 1 bytes. At most n characters are copied, then every byte from
    // the copied end through index n is set to NUL, so "ab" with n 4 writes a, b and three NULs. A
    // null source yields n + 1 NULs.
    size_t i = 0;
    if (source != nullptr)
        for (; i < n && source[i] != '\0'; ++i)
            destination[i] = source[i];
    for (; i <= n; ++i)
        destination[i] = '\0';
    return destination;
}

char* qvStrDup(char** result, const char* source)
{
    // A null source gives a null result without allocating. Otherwise the whole string and its
    // terminator are copied, and *result, when given, receives the same pointer that is returned.
    char* p = nullptr;
    if (source != nullptr) {
        size_t n = std::strlen(source);
        p = static_cast<char*>(qvMalloc(static_cast<int32_t>(n + 1)));
        if (p != nullptr)
            std::memcpy(p, source, n + 1);
    }
    if (result != nullptr)
        *result = p;
    return p;
}

char* qvStrnDup(char** result, const char* source, size_t n)
{
    // Always allocates n + 1 bytes, even when source is shorter or null; qvStrnCopy fills the rest
    // with NULs, so the copy ends after at most n characters.
    char* p = static_cast<char*>(qvMalloc(static_cast<int32_t>(n + 1)));
    if (p != nullptr)
        qvStrnCopy(p, source, n);
    if (result != nullptr)
        *result = p;
    return p;
}

char* qvTrimmedCopy(const char* source, size_t length)
{
    // One static buffer serves every call, so each call overwrites the text returned by the
    // previous one.
    static char buffer[2048 + 1];
    // Input longer than 2048 characters is cut to 2048 before trailing blanks (only ' ') are
    // removed; "ab  " with length 4 returns "ab".
    size_t n = length < 2048 ? length : 2048;
    if (source == nullptr)
        n = 0;
    std::memcpy(buffer, source, n);
    while (n > 0 && buffer[n - 1] == ' ')
        --n;
    buffer[n] = '\0';
    return buffer;
}

char* qvUpshift(char* text)
{
    // Folding happens in place through the trace module's helper, which returns a null text
    // unchanged.
    return TDEBUG_upper(text);
}

char* qvDownshift(char* text)
{
    return TDEBUG_lower(text);
}

void qvIntStackInit(qvIntStack* stack, int32_t step)
{
    // The stack starts without storage, and the first push allocates it. A step of zero or less
    // becomes 1.
    stack->count = 0;
    stack->capacity = 0;
    stack->step = step > 0 ? step : 1;
    stack->items = nullptr;
}

void qvIntStackPush(qvIntStack* stack, int32_t value)
{
    // Storage grows linearly by step entries. With step 4, pushes number 1, 5 and 9 each allocate
    // a new block, copy the old entries and free the old block.
    if (stack->count >= stack->capacity) {
        int32_t capacity = stack->capacity + stack->step;
        int32_t* items = static_cast<int32_t*>(qvMalloc(static_cast<int32_t>(capacity * sizeof(int32_t))));
        if (items == nullptr)
            return; // exhausted memory was reported; the stack is unchanged
        if (stack->count > 0)
            std::memcpy(items, stack->items, stack->count * sizeof(int32_t));
        qvFree(stack->items);
        stack->items = items;
        stack->capacity = capacity;
    }
    stack->items[stack->count++] = value;
}

int32_t qvIntStackPop(qvIntStack* stack)
{
    // An empty stack yields 0, which cannot be told apart from a pushed 0, so callers that push 0
    // check count first.
    if (stack->count <= 0)
        return 0;
    return stack->items[--stack->count];
}

int32_t qvIntStackTop(const qvIntStack* stack)
{
    // Uses the same empty rule as pop but leaves the entry in place.
    return stack->count <= 0 ? 0 : stack->items[stack->count - 1];
}

void qvIntStackFree(qvIntStack* stack)
{
    // step is kept; only count, capacity and items are reset.
    stack->count = 0;
    stack->capacity = 0;
    stack->items = static_cast<int32_t*>(qvFree(stack->items));
}

// ---------------------------------------------------------------------------
// Comparison and search

int qvStrCaseCmp(const char* a, const char* b)
{
    // Compares upper-cased bytes and returns only -1, 0 or 1. The shorter string sorts first
    // because its NUL meets a non-zero byte, so "a" against "AB" gives -1 and "ab" against "AB"
    // gives 0.
    for (;; ++a, ++b) {
        int ca = upper(*a), cb = upper(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int qvStrNCaseCmp(const char* a, const char* b, size_t n)
{
    // Stops after n characters or at a NUL common to both; n of 0 compares nothing and returns 0.
    for (size_t i = 0; i < n; ++i) {
        int ca = upper(a[i]), cb = upper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

char* qvStrCaseStr(const char* text, const char* pattern)
{
    // Tries the pattern at each position, so the leftmost match wins. An empty pattern matches at
    // the start: for non-empty text the first zero-length comparison succeeds, and for empty text
    // the final check returns text.
    size_t n = std::strlen(pattern);
    for (const char* p = text; *p; ++p)
        if (qvStrNCaseCmp(p, pattern, n) == 0)
            return const_cast<char*>(p);
    return n == 0 ? const_cast<char*>(text) : nullptr;
}

// ---------------------------------------------------------------------------
// Upper-casing outside quotes

static void upshiftWord(char* begin, char* end, bool notDir)
{
    // With notDir set, a word that contains a slash or backslash is left exactly as it is, tabs
    // included.
    if (notDir)
        for (char* p = begin; p < end; ++p)
            if (*p == '/' || *p == '\\')
                return;
    // Tabs inside a word become blanks while the other characters are upper-cased.
    for (char* p = begin; p < end; ++p)
        *p = *p == '\t' ? ' ' : static_cast<char>(upper(*p));
}

static char* upshiftNotQuoted(char* text, bool notDir)
{
    if (text == nullptr)
        return text;
    // word marks the start of the current unquoted word, and quote holds the open quote character
    // or 0. Words end at a blank, a comma, an opening quote or the end of text, and quoted text is
    // kept unchanged. With notDir, a 'b' c/d becomes A 'b' c/d.
    char* word = text;
    char quote = 0;
    for (char* p = text;; ++p) {
        char c = *p;
        if (quote != 0) {
            // An unterminated quote leaves everything after it unchanged.
            if (c == '\0')
                break;
            if (c == quote) {
                quote = 0;
                // After a closing quote the next word starts right behind it, so text glued to the
                // quote is upper-cased as a word.
                word = p + 1;
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            // The text before an opening quote is handled as a word of its own.
            upshiftWord(word, p, notDir);
            quote = c;
        } else if (c == ' ' || c == ',' || c == '\0') {
            upshiftWord(word, p, notDir);
            word = p + 1;
        }
        if (c == '\0')
            break;
    }
    return text;
}

char* qvUpshiftNotQuoted(char* text)
{
    TRACE_ENTRY("qvUpshiftNotQuoted");
    TRACE_TEXT("qvUpshiftNotQuoted: input string", text);
    // Splits the text into words the same way as qvUpshiftNotQuotedNotDir, but words that hold
    // path separators are upper-cased too.
    upshiftNotQuoted(text, false);
    TRACE_TEXT("qvUpshiftNotQuoted: output string", text);
    return text;
}

char* qvUpshiftNotQuotedNotDir(char* text)
{
    TRACE_ENTRY("qvUpshiftNotQuotedNotDir");
    TRACE_TEXT("qvUpshiftNotQuotedNotDir: input string", text);
    upshiftNotQuoted(text, true);
    TRACE_TEXT("qvUpshiftNotQuotedNotDir: output string", text);
    return text;
}

// ---------------------------------------------------------------------------
// Trimming and character edits

char* qvTrimWhiteSpace(char* text)
{
    // The returned pointer skips leading white space and can differ from text, so memory allocated
    // for text must be freed through the original pointer. Trailing white space is cut by writing
    // a NUL.
    while (isWhite(*text))
        ++text;
    size_t n = std::strlen(text);
    while (n > 1 && isWhite(text[n - 1]))
        --n;
    if (n == 1 && isWhite(text[0]))
        n = 0;
    text[n] = '\0';
    return text;
}

char* qvTrimTrailing(char* text)
{
    size_t n = std::strlen(text);
    // At least one character is kept, so " \n" becomes " ".
    while (n > 1 && (text[n - 1] == ' ' || text[n - 1] == '\n'))
        text[--n] = '\0';
    return text;
}

char* qvStripLeadingBlanks(char* text)
{
    size_t skip = 0;
    // Leading blanks are removed by moving the rest, NUL included, to the front, so the pointer
    // stays the same.
    while (text[skip] == ' ')
        ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char* qvStripTrailingBlanks(char* text)
{
    size_t n = std::strlen(text);
    // Unlike qvTrimTrailing, this removes only ' ' and can empty the text completely.
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
    return text;
}

char* qvStripBlanks(char* text)
{
    return qvStripTrailingBlanks(qvStripLeadingBlanks(text));
}

size_t qvTrimBufferBlanks(char* buffer, size_t length)
{
    // buffer need not be terminated on entry. A NUL is written over each removed blank, at least
    // one character is kept, and the new length is returned: "ab  " with length 4 gives 2.
    while (length > 1 && buffer[length - 1] == ' ')
        buffer[--length] = '\0';
    return length;
}

size_t qvTrimUnicodeBlanks(void* buffer, size_t byteCount)
{
    // An odd byte count is reported and rounded down to whole two-byte units.
    if ((byteCount & 1) != 0) {
        TDEBUG_assert("(uNumBytes & 1) == 0", __FILE__, __LINE__);
        byteCount &= ~static_cast<size_t>(1);
    }
    unsigned char* b = static_cast<unsigned char*>(buffer);
    size_t units = byteCount / 2;
    // Units are read in native byte order and compared with 0x0020. Each removed unit is zeroed,
    // and one unit is always kept, so six bytes holding A, blank, blank give 2.
    while (units > 1) {
        uint16_t u;
        std::memcpy(&u, b + (units - 1) * 2, 2);
        if (u != 0x0020)
            break;
        u = 0;
        std::memcpy(b + (units - 1) * 2, &u, 2);
        --units;
    }
    return units * 2;
}

char* qvStripTrailingZeros(char* text)
{
    size_t n = std::strlen(text);
    // At least one character stays: "1.500" becomes "1.5" and "0" stays "0".
    while (n > 1 && text[n - 1] == '0')
        text[--n] = '\0';
    return text;
}

int qvChopChar(char* text, const char* characters)
{
    // Removes only the last character, and only when it appears in characters. Returns 1 when it
    // removed one, and 0 for empty text or no match.
    size_t n = std::strlen(text);
    if (n == 0 || std::strchr(characters, text[n - 1]) == nullptr)
        return 0;
    text[n - 1] = '\0';
    return 1;
}

char* qvReplaceChar(char* text, char from, char to, size_t length)
{
    // Works over exactly length bytes and does not stop at a NUL.
    for (size_t i = 0; i < length; ++i)
        if (text[i] == from)
            text[i] = to;
    return text;
}

char* qvNewlinesToBlanks(char* text)
{
    size_t n = std::strlen(text);
    // The last character is never changed, so a closing newline stays: "a\nb\n" becomes "a b\n".
    for (size_t i = 0; i + 1 < n; ++i)
        if (text[i] == '\n')
            text[i] = ' ';
    return text;
}

int qvIsPrint(int character)
{
    // Only printable ASCII counts, whatever the locale; tab and newline count as not printable.
    unsigned char c = static_cast<unsigned char>(character);
    return c >= 32 && c <= 126 ? 1 : 0;
}

char* qvBlankNonPrintable(char* text)
{
    // Newline and tab are kept here, while qvHasNonPrintable counts them as non-printable.
    for (char* p = text; *p; ++p)
        if (!qvIsPrint(*p) && *p != '\n' && *p != '\t')
            *p = ' ';
    return text;
}

int qvHasNonPrintable(const void* data, size_t length)
{
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        if (!qvIsPrint(b[i]))
            return 1;
    return 0;
}

char* qvSkipBlanks(const char* text)
{
    while (*text == ' ')
        ++text;
    return const_cast<char*>(text);
}

char* qvFindLastOf(const char* text, const char* characters)
{
    // Returns a pointer to the last character of text that appears in characters, or null when
    // none does.
    const char* last = nullptr;
    for (const char* p = text; *p; ++p)
        if (std::strchr(characters, *p) != nullptr)
            last = p;
    return const_cast<char*>(last);
}

// ---------------------------------------------------------------------------
// Replacing

char* qvReplaceSpan(char* position, size_t capacity, size_t oldLength, const char* newText, size_t newLength)
{
    // position points into a terminated text with capacity bytes available from position on. With
    // rest "abcdef", oldLength 2 and newText "XYZ", the result needs 8 bytes: "cdef" and its NUL
    // move first, then "XYZ" is copied, giving "XYZcdef". When oldLength exceeds the text or the
    // result does not fit, null is returned and nothing changes.
    size_t rest = std::strlen(position);
    if (oldLength > rest)
        return nullptr;
    size_t result = rest - oldLength + newLength;
    if (result + 1 > capacity)
        return nullptr;
    std::memmove(position + newLength, position + oldLength, rest - oldLength + 1);
    std::memcpy(position, newText, newLength);
    return position;
}

char* qvReplaceAll(char* text, size_t capacity, const char* oldText, const char* newText)
{
    // An empty oldText would match at every position, so the text is returned unchanged.
    size_t oldLen = std::strlen(oldText);
    if (oldLen == 0)
        return text;
    std::string out;
    const char* p = text;
    for (;;) {
        // Matches are found without regard to case, left to right and without overlap. Inserted
        // text is not searched again, so replacing "a" with "aa" terminates.
        const char* hit = qvStrCaseStr(p, oldText);
        if (hit == nullptr)
            break;
        out.append(p, hit - p);
        out += newText;
        p = hit + oldLen;
    }
    out += p;
    // The result is built apart from text, so when it does not fit, null is returned and text is
    // left as it was.
    if (out.size() + 1 > capacity)
        return nullptr;
    std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

char* qvEscapePercent(const char* source, char* target, size_t targetSize)
{
    if (targetSize == 0)
        return target;
    // The source is first cut to targetSize - 1 characters. If doubling the percent signs would
    // not fit, the cut copy keeps single signs: with targetSize 6, "a%b%" would become "a%%b%%"
    // and need 7 bytes, so target keeps "a%b%".
    qvStrnCopy(target, source, targetSize - 1);
    std::string doubled;
    for (const char* p = target; *p; ++p) {
        doubled += *p;
        if (*p == '%')
            doubled += '%';
    }
    if (doubled.size() + 1 <= targetSize)
        std::memcpy(target, doubled.c_str(), doubled.size() + 1);
    return target;
}

// ---------------------------------------------------------------------------
// Bounded formatting

int qvVsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses a copy because a va_list can be read only once.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0)
        return -1;
    if (static_cast<size_t>(needed) < size)
        return std::vsnprintf(buffer, size, format, args);
    // When the text does not fit, it is formatted in full elsewhere and its first size bytes are
    // copied without a terminator.
    std::string full(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&full[0], full.size(), format, args);
    std::memcpy(buffer, full.data(), size);
    // A text of exactly size characters counts as written. With size 5, "hello" fills the buffer
    // unterminated and returns 5, while "hello!" leaves "hello" and returns -1.
    return static_cast<size_t>(needed) == size ? needed : -1;
}

int qvSnprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = qvVsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

// ---------------------------------------------------------------------------
// Wildcards: '*' any run, '?' any one character; no backtracking.

int qvWildcardMatch(const char* pattern, const char* text)
{
    const char* p = pattern;
    const char* t = text;
    for (;;) {
        // A run of stars acts as one star, and a star that ends the pattern matches any rest.
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (*p == '\0')
                return 1;
            // lit is the length of the literal run after the star. When another wildcard follows,
            // only the first place where the run occurs is tried: "*a?c" against "abaxc" stops at
            // the first 'a', fails on 'c' against 'a' and returns 0. A run of zero characters, as
            // before '?', leaves t where it is.
            size_t lit = std::strcspn(p, "*?");
            if (p[lit] != '\0') {
                // Literal characters up to the next wildcard, first occurrence only.
                while (*t != '\0' && std::strncmp(t, p, lit) != 0)
                    ++t;
                if (*t == '\0' && lit > 0)
                    return 0;
            } else {
                // No wildcard follows: the rest must end the text.
                size_t tl = std::strlen(t), pl = std::strlen(p);
                // The last literal run must end the text, so "*.txt" matches "a.txt" by comparing
                // the tail.
                if (pl > tl || std::strcmp(t + tl - pl, p) != 0)
                    return 0;
                t += tl - pl;
            }
            continue;
        }
        if (*p == '\0' && *t == '\0')
            return 1;
        if (*t == '\0')
            return 0;
        // Outside stars the match is exact and case-sensitive; '?' takes any one character but not
        // the end of text.
        if (*p != *t && *p != '?')
            return 0;
        ++p;
        ++t;
    }
}

int qvWildcardMatchNoCase(const char* text, const char* pattern)
{
    // Work copies grow with the texts, so nothing is cut.
    std::string t(text), p(pattern);
    for (char& c : t)
        c = static_cast<char>(upper(c));
    for (char& c : p)
        c = static_cast<char>(upper(c));
    // Here text comes first, while qvWildcardMatch takes it second. Upper-casing both copies makes
    // the match ignore case.
    return qvWildcardMatch(p.c_str(), t.c_str());
}

// ---------------------------------------------------------------------------
// Token scanners

static inline bool isTokenDelimiter(char c)
{
    // A comma separates tokens just as white space does, so "a,b" gives two tokens.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ',';
}

static void trimRest(char* text)
{
    // Removes blanks and newlines from the end of the whole remaining text, in place.
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n'))
        text[--n] = '\0';
}

char* qvNextToken(char** cursor, int* end)
{
    // Leading white space is skipped but a leading comma is not, so ",b" yields an empty token.
    // The delimiter is overwritten with NUL and the cursor moves past it; at the end of text, end
    // is set to 1 and the cursor rests on the NUL. With "ab, cd\n" the first call yields "ab" and
    // leaves " cd", and the next yields "cd" with end 1.
    char* p = *cursor;
    trimRest(p);
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f')
        ++p;
    char* token = p;
    while (*p != '\0' && !isTokenDelimiter(*p))
        ++p;
    if (*p == '\0') {
        *end = 1;
        *cursor = p;
    } else {
        *p = '\0';
        *cursor = p + 1;
    }
    return token;
}

char* qvNextTwoTokens(char** cursor, int* end)
{
    // When the first token already ends the text, it is returned alone.
    char* first = qvNextToken(cursor, end);
    if (*end)
        return first;
    char* terminator = first + std::strlen(first);
    // The second token is read only to move the cursor. A blank over the first token's terminator
    // joins both, so "d t rest" yields "d t" with the cursor on "rest". A comma between them
    // becomes a blank.
    qvNextToken(cursor, end);
    *terminator = ' ';
    return first;
}

void qvUngetToken(char** result, int* end, char* token)
{
    // When the last read ended the text, only the end flag is cleared, because the token's
    // terminator is the end of text. Otherwise the NUL written after the token turns back into a
    // blank. White space skipped before the token is not restored.
    if (*end == 1)
        *end = 0;
    else
        token[std::strlen(token)] = ' ';
    *result = token;
}

int qvNextQuotedToken(char** cursor, int* end, char quote, char** token, char* errorText)
{
    char* text = *cursor;
    trimRest(text);
    // Trailing blanks and newlines are cut and leading blanks moved away before scanning.
    // errorText, when given, must hold the longer message below.
    qvStripLeadingBlanks(text);
    if (errorText != nullptr)
        errorText[0] = '\0';
    int result = 1;
    bool inQuote = false;
    bool closed = false;
    char* p = text;
    // Inside quotes, delimiters lose their meaning and a doubled quote stays part of the string.
    // Outside quotes, a delimiter ends the token; any other character after a closed string is
    // reported once and makes the result 0.
    for (; *p != '\0'; ++p) {
        if (inQuote) {
            if (*p == quote) {
                if (p[1] == quote)
                    ++p; // a doubled quote is one character of the string
                else {
                    inQuote = false;
                    closed = true;
                }
            }
            continue;
        }
        if (*p == quote) {
            inQuote = true;
            continue;
        }
        if (isTokenDelimiter(*p))
            break;
        if (closed && result == 1) {
            if (errorText != nullptr)
                std::strcpy(errorText, "Extra characters after string ended (perhaps no space "
                                       "between string and next token?)");
            result = 0;
        }
    }
    if (inQuote) {
        if (errorText != nullptr)
            std::strcpy(errorText, "Unterminated string");
        result = 0;
    }
    // Moves the cursor and sets end the same way as qvNextToken.
    if (*p == '\0') {
        *end = 1;
        *cursor = p;
    } else {
        *p = '\0';
        *cursor = p + 1;
    }
    // Doubled quotes become single ones.
    char* w = text;
    // The enclosing quotes stay in the token and only doubled quotes are collapsed, so 'it''s'
    // next gives the token 'it's', the cursor on "next" and the result 1.
    for (char* r = text; *r != '\0'; ++r) {
        *w++ = *r;
        if (*r == quote && r[1] == quote)
            ++r;
    }
    *w = '\0';
    *token = text;
    return result;
}

// Converts one datetime text into the form of the format column: 0 when
// converted, -1 when the text is no datetime, -3 when it failed the check.
static int toDbTimestamp(const char* text, char* buffer, const col_def* format)
{
    col_def source;
    // The source column is zeroed so recognition fills a clean description.
    std::memset(&source, 0, sizeof(source));
    int length = static_cast<int>(std::strlen(text));
    if (TIMECNV_recognize_datetime(&source, text, length) != 0)
        return -1;
    int r = TIMECNV_convert_to_db_timestamp(text, &source, length, format, 1, buffer);
    // A conversion result of 1 means success and becomes 0; other values pass through unchanged.
    return r == 1 ? 0 : r;
}

char* qvNextDateTimeToken(char** cursor, int* end, int* status, char* buffer, const col_def* format)
{
    // The first token is converted alone; if that fails or it ends the text, it is returned with
    // that status.
    char* token = qvNextToken(cursor, end);
    *status = toDbTimestamp(token, buffer, format);
    if (*status != 0 || *end)
        return token;
    // A date may be followed by its time: try both tokens as one text.
    qvUngetToken(cursor, end, token);
    // The first token is given back and read again together with the next one.
    char* two = qvNextTwoTokens(cursor, end);
    // Converting into a temporary of bin_len + 1 bytes keeps the single-token result in buffer if
    // the pair fails.
    std::string converted(format->bin_len + 1, '\0');
    if (toDbTimestamp(two, &converted[0], format) == 0) {
        std::memcpy(buffer, converted.data(), converted.size());
        return two;
    }
    // Not a timestamp: keep the single token and leave the next one unread.
    qvUngetToken(cursor, end, two);
    // The pair is given back and read again, so the first token is returned, the second stays
    // unread and status stays 0.
    return qvNextToken(cursor, end);
}
