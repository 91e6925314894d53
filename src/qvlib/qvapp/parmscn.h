// Command files (component qvapp.parmscn): the command-file interpreter, the
// word splitter it uses for every word test, and the parameter item lists.
//
// The interpreter reads a command file one command at a time: it joins lines
// continued by "&", removes "--" comments, carries out its directives (INCLUDE
// and OBEY files, CMDTRACE, LIST and NOLIST, MACROCHAR, MACROSTRICTCHECKING and
// NOMACROSTRICTCHECKING), keeps macro definitions (MACRO name, PARAMS (...),
// BEGIN, body, END) and expands invocations "#name(values)", substitutes
// "?name" by environment variables, and hands out each command without its
// ending ";" and with line ends turned into blanks.
//
// Every capacity is checked before anything is written: a physical line holds
// 4999 characters, a logical line, chunk, command, result or expansion 204799,
// there are at most 1000 macros, 30 open files, and a macro expansion must
// settle within 100 passes. Input beyond a capacity is refused with a message
// (288, 289, 290) and never cut.
//
// One interpreter per process and no lock: only one thread may read a command
// file at a time, and only one command file can be open at a time.
#ifndef QVLIB_QVAPP_PARMSCN_H
#define QVLIB_QVAPP_PARMSCN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The command buffer callers of ci_get_next_cmd pass: 49999 characters and a
// terminator.
enum { CI_COMMAND_SIZE = 50000 };

// Returns 1 with the next command in command, or 0 at the end of input (when
// the interpreter's state, macros included, is freed). The stream is taken
// only on the first call after the state was freed; the caller closes it. echo
// writes every physical line (password masked) to the console. A command that
// does not fit capacity bytes is reported (290) and passed over.
int ci_get_next_cmd(char* command, FILE* input, int echo, size_t capacity = CI_COMMAND_SIZE);

// A growable list of words pointing into a text; the words are not copied.
struct qvWordList {
    int32_t count;
    int32_t capacity;
    int32_t growBy;
    const char** starts;
    int32_t* lengths;
};

// Capacity and growth step equal; false when memory ran out.
bool qvWordListInit(qvWordList* list, int32_t capacity);
void qvWordListFree(qvWordList* list);
void qvWordListClear(qvWordList* list);
bool qvWordListAdd(qvWordList* list, const char* start, int32_t length);
// Clears the list, then adds every maximal run of characters that are not
// delimiters; length -1 means the whole terminated text.
bool qvSplitWords(const char* text, int32_t length, qvWordList* list, const char* delimiters);
// True when the word has the keyword's length and equals it without regard to
// case.
bool ci_word_is(const char* word, int32_t length, const char* keyword);

// Parameter item lists: lists separated by commas, items by blanks. An item is
// a plain word (optionally followed by "="), a quoted text, a parenthesised
// text, or "@name(...)".
enum { QV_ITEM_PLAIN = 0, QV_ITEM_QUOTED = 100, QV_ITEM_PARENTHESISED = 101 };
enum { QV_MAX_ITEM_LISTS = 1000 };

struct qvItem {
    int16_t kind;
    int16_t hasValue; // the word was followed by "="
    int32_t length;
    char* text; // owned, terminated
};

struct qvItemList {
    int16_t itemCount;
    const char* start; // the list's first character in the parsed text
    int32_t length; // the list's extent in that text
    int32_t capacity;
    qvItem* items; // null for a list without items
};

// Returns 1 with the lists (free them with qvFreeItemLists), or 0 with one of
// "unterminated quote", "could not find close parantheses", "could not find
// open parantheses", "missing item", "too many lists" or "too many items"
// written into errorText (QV_PARSE_ERROR_SIZE bytes). A null text returns 1
// and changes nothing.
int qvParseItemList(const char* text, qvItemList** lists, int* count, char* errorText);
void qvFreeItemLists(qvItemList* lists, int count);
// 1 when the number of items after the item at index item lies between minimum
// and maximum inclusive.
int qvCheckItemCount(const qvItemList* list, int item, int16_t minimum, int16_t maximum);
void* qvCountedAlloc(int32_t bytes);
void qvCountedFree(void* block);

#endif
