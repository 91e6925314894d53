// Table and column utilities (component qvapp.tabutl): the growable array of
// fixed-size elements, key and column lookups, column values as text, quoting
// of object names and warnings about unusable unique keys.
#ifndef QVLIB_QVAPP_TABUTL_H
#define QVLIB_QVAPP_TABUTL_H

#include <cstdint>

// Blocks never move, so element addresses stay valid until disposal.
struct TABUTL_array {
    uint32_t count; // elements handed out
    uint32_t capacity; // elements allocated
    uint32_t blockCount;
    void** blocks; // the block table
    uint32_t stride; // element size with its two low bits cleared, plus 4
    uint32_t perBlock; // elements per block
};

TABUTL_array* TABUTL_arrayCreate(uint32_t elementSize, uint32_t initialCapacity, uint32_t perBlock);
int TABUTL_arrayAllocSize(TABUTL_array* array, uint32_t capacity);
void* TABUTL_arrayNewElement(TABUTL_array* array, uint32_t* index);
void* TABUTL_arrayGetElement(const TABUTL_array* array, uint32_t index);
uint32_t TABUTL_arrayGetElements(const TABUTL_array* array);
void TABUTL_arrayDispose(TABUTL_array* array);

struct col_def;
struct file_def;

// One target column of a column mapping: its source column first.
struct qvColumnMapEntry {
    int16_t source_col;
    int16_t reserved;
    int32_t conversion;
    int32_t flags;
};

// The mapping of a source table onto a target: the mapped key columns, the
// source definition and one entry per target column.
struct qvColumnMapping {
    int16_t num_mapped_keys;
    int16_t* mapped_keys;
    const file_def* source_def;
    qvColumnMapEntry* entries;
};

// An entry of a table's unique-key status list (file_def::uk_status).
enum : uint32_t {
    QV_UK_NONE = 1, // no unique key
    QV_UK_NONE_VIABLE = 2, // no viable unique key
    QV_UK_VIRTUAL_COLUMNS = 0x4,
    QV_UK_USER_TYPES = 0x8,
    QV_UK_FUNCTION_INDEX = 0x10
};
struct qvUniqueKeyStatus {
    char table_name[259];
    char key_name[259];
    uint32_t status;
};

// ---- Lookups and comparisons ----
int qvPartOfKey(int16_t column, const file_def* table);
int qvPartOfMappedKey(int16_t column, const qvColumnMapping* mapping);
// The column number of the name (exact match first, then ignoring case), -1.
int16_t qvFindColIndexFromName(const file_def* table, const char* name);
// The same; when nothing is found every "-" of name becomes "_" (in the
// caller's text) and the lookup is tried once more.
int16_t qvFindColIndexFromNameWithSub(const file_def* table, char* name);
// As above, skipping columns flagged in the table's source_mapped list;
// *exact is 1 for a case-sensitive match, 0 otherwise.
int16_t qvFindUniqueColIndexFromName(const file_def* table, const char* name, int32_t* exact);
int16_t qvFindUniqueColIndexFromNameWithSub(const file_def* table, char* name, int32_t* exact);
// The sum of the external lengths of the key columns.
int32_t qvGetPkLength(const file_def* table);
// -1, 0 or 1 over the values held in the two columns' io buffers.
int qvCompareColumnData(const col_def* a, const col_def* b);
// 1 when the names are equal ignoring case (with qualified set, only the
// parts after the last "." count).
int qvMatchTableNames(const char* a, const char* b, int qualified);
int qvIsNcharSourceData(const qvColumnMapping* mapping, int16_t targetColumn);

// ---- Column values as text ----
// The longest text qvOutputColASCIIFormat and qvOutputColASCII write: a
// value in hexadecimal and the terminator.
enum { QV_COL_TEXT_MAX = 2 + 2 * 4070 + 1 };
// The column's bytes of a record as text for a statement (mode 1 quotes with
// doubled quotes, 2 quotes with quotes blanked, 3 plain, 4 plain with XML
// escapes); out holds QV_COL_TEXT_MAX characters.
void qvOutputColASCIIFormat(const void* value, char* out, const col_def* col, const char* nullText,
                            const char* invalidText, int mode, int raw, int nchar);
// 1 written, -1 null, -3 a decimal value that cannot be converted; the text's
// length goes to the column's mapped_char_len.
int qvOutputColASCII(const void* value, char* out, col_def* col);
// A double column's bytes copied: 1, or -1 when null.
int qvOutputColBinaryFloat(const void* value, char* out, col_def* col);

// ---- Names ----
// text quoted with q (doubled inside; with split, each dotted part quoted by
// itself) into out of size bytes: the length, or -1 when it did not fit.
int32_t qvGetQuotedStr(const char* text, char* out, int32_t size, int split, char q);
// The name between two delimiters, delimiters inside doubled.
char* qvDelimitName(const char* name, char* out);
// "catalog"."schema"."table" of the parts given.
char* qvComposeObjectName(const char* catalog, const char* schema, const char* table, char* out);
void qvSetNameDelimiter(char delimiter);
// One warning (869 or 1451) per entry of the table's unique-key status list.
void qvIssueUniqueKeyStatusWarnings(const file_def* table);

#endif
