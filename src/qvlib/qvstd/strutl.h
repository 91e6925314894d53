// String utilities: copies, case folding, comparison and search without regard
// to case, trimming, replacing, printable tests, wildcard matching, bounded
// formatting and the token scanners of parameter texts. Routines work in place
// on the caller's text unless they say otherwise.
#ifndef QVLIB_QVSTD_STRUTL_H
#define QVLIB_QVSTD_STRUTL_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Copy functions and the integer stack.
char* qvStrnCopy(char* destination, const char* source, size_t n);
char* qvStrDup(char** result, const char* source);
char* qvStrnDup(char** result, const char* source, size_t n);
char* qvTrimmedCopy(const char* source, size_t length);
char* qvUpshift(char* text);
char* qvDownshift(char* text);

struct qvIntStack {
    int32_t count;
    int32_t capacity;
    int32_t step;
    int32_t* items;
};
void qvIntStackInit(qvIntStack* stack, int32_t step);
void qvIntStackPush(qvIntStack* stack, int32_t value);
int32_t qvIntStackPop(qvIntStack* stack);
int32_t qvIntStackTop(const qvIntStack* stack);
void qvIntStackFree(qvIntStack* stack);

// Comparison and search without regard to case.
int qvStrCaseCmp(const char* a, const char* b);
int qvStrNCaseCmp(const char* a, const char* b, size_t n);
char* qvStrCaseStr(const char* text, const char* pattern);

char* qvUpshiftNotQuoted(char* text);
char* qvUpshiftNotQuotedNotDir(char* text);

char* qvTrimWhiteSpace(char* text);
char* qvTrimTrailing(char* text);
char* qvStripLeadingBlanks(char* text);
char* qvStripTrailingBlanks(char* text);
char* qvStripBlanks(char* text);
size_t qvTrimBufferBlanks(char* buffer, size_t length);
size_t qvTrimUnicodeBlanks(void* buffer, size_t byteCount);
char* qvStripTrailingZeros(char* text);
int qvChopChar(char* text, const char* characters);
char* qvReplaceChar(char* text, char from, char to, size_t length);
char* qvNewlinesToBlanks(char* text);
char* qvBlankNonPrintable(char* text);
int qvHasNonPrintable(const void* data, size_t length);
int qvIsPrint(int character);
char* qvSkipBlanks(const char* text);
char* qvFindLastOf(const char* text, const char* characters);

char* qvReplaceSpan(char* position, size_t capacity, size_t oldLength, const char* newText, size_t newLength);
char* qvReplaceAll(char* text, size_t capacity, const char* oldText, const char* newText);
// Copies at most targetSize - 1 characters, then doubles every '%' when the
// result fits the target.
char* qvEscapePercent(const char* source, char* target, size_t targetSize);

// Bounded formatting: the count written, or negative when the text does not
// fit into size characters (the buffer then holds the first size characters,
// unterminated). Never writes past size characters.
int qvSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int qvVsnprintf(char* buffer, size_t size, const char* format, va_list args);

int qvWildcardMatch(const char* pattern, const char* text);
int qvWildcardMatchNoCase(const char* text, const char* pattern);

// Token scanners over parameter texts; the cursor moves, the end flag is set
// when the text is used up.
char* qvNextToken(char** cursor, int* end);
char* qvNextTwoTokens(char** cursor, int* end);
void qvUngetToken(char** result, int* end, char* token);
int qvNextQuotedToken(char** cursor, int* end, char quote, char** token, char* errorText);
// Takes a date, time or timestamp token and converts it into buffer in the
// form of the format column (buffer holds its bin_len characters and a
// terminator); status 0 when it converted. A date followed by a time is
// taken as one timestamp.
struct col_def;
char* qvNextDateTimeToken(char** cursor, int* end, int* status, char* buffer, const col_def* format);

#endif
