// Parameter utilities (component qvapp.parmutl): a simple line-oriented
// parameter-file reader, password masking and comment removal, number parsing
// with range checks and exact error texts, yes/no words, start-up option
// values, keyword values, and the value rule of the settings file.
#ifndef QVLIB_QVAPP_PARMUTL_H
#define QVLIB_QVAPP_PARMUTL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The command buffer of qvGetNextCommand: 49999 characters and a terminator.
enum { QV_COMMAND_SIZE = 50000 };

// Reads the next command of a parameter file into command (QV_COMMAND_SIZE
// bytes): one line, or for MAP, FILE, QUERY and TABLE commands (and every
// command after a SEMICOLONTERMINATE line) the lines up to the one ending in
// ";", joined by a blank, or directly after a line ending in ".". "--" and
// COMMENT lines are skipped, "--" comments removed, "?name" replaced by the
// environment variable ("??" is a "?"), and an OBEY line switches to its file
// until that file ends. echo writes each line (password masked) to the console.
// Returns 1 with a command, 0 at the end of input. A command that would grow
// past 49999 characters is reported (394) and dropped whole. One reader per
// process.
int qvGetNextCommand(char* command, FILE* input, int echo);

// Overwrites, after the first "PASSWORD " (any case) and the blanks and double
// quotes that follow it, the characters up to the next blank or double quote
// with "*".
char* qvMaskPassword(char* text);
// Removes a "--" comment that is outside quotes, quotes counted from the end of
// the line; a cut line that held a newline keeps a final newline.
char* qvStripComment(char* line);
// 1 when the first non-blank character is a quote that occurs again later.
int qvIsQuoted(const char* text);
// 1 and 1 stored for T, TRUE, Y, YES, ON, 1; 1 and 0 stored for F, FALSE, N,
// NO, OFF, 0 (any case); 0 and the value untouched for any other word.
int qvParseBoolean(const char* word, int* value);
// Takes the argument after the option at *index as the value: duplicated into
// *slot (message 34 when there is none, 33 when the slot held a value already,
// which the new one replaces). The caller moves the index past the value.
// Returns 1 when a value was taken.
int qvGetStartupParam(char** slot, char** argv, int* index);
// A new text (free it with qvFree) holding the value after the keyword (found
// without regard to case, blanks and commas skipped), up to the next blank or
// comma; null when there is none.
char* qvGetKeywordValue(const char* text, const char* keyword);
// The leading number of the text (0 when there is none); a value outside
// minimum..maximum raises message 218 with the parameter.
int qvValidateParamRange(const char* parameter, const char* text, int minimum, int maximum);

// Results of qvParseSettingValue.
enum {
    QV_SETTING_MISSING = 0, // nothing, or a quote that is never closed
    QV_SETTING_QUOTED = 1, // the text between the quotes
    QV_SETTING_WHOLE = -1, // the whole rest, unchanged
    QV_SETTING_TOO_LONG = 2 // the value does not fit; nothing was written
};
// Reads a setting value from text: leading blanks skipped; a value that opens
// with a quote runs to the next same quote; otherwise it is the whole rest.
// The value is written, terminated, only when it fits size bytes.
int qvParseSettingValue(const char* text, char* value, size_t size);

// The error texts of the number parsers fit a buffer of this size, terminator
// included; a caller that wants the text passes a buffer at least this large.
enum { QV_PARSE_ERROR_SIZE = 128 };

// Each parser reads a base-10 number with an optional sign and nothing after
// it, checks it against its type's range and then against minimum..maximum,
// and returns 1 with the value stored, or 0 with the value untouched and, when
// errorText is not null, the reason written there.
int qvParseInt(const char* text, int* value, int minimum, int maximum, char* errorText);
int qvParseLong(const char* text, long* value, long minimum, long maximum, char* errorText);
int qvParseUShort(const char* text, uint16_t* value, uint16_t minimum, uint16_t maximum, char* errorText);

#endif
