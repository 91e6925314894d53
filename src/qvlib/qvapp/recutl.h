// Trail record utilities (component qvapp.util.rec): record type names, the
// operation filter, hex text and key-value sizes.
#ifndef QVLIB_QVAPP_RECUTL_H
#define QVLIB_QVAPP_RECUTL_H

#include <cstdint>

#include "qvlib/qvapp/recutl_types.h"

struct file_def;
struct std_rec_hdr;
struct col_def;

// ---- The standard record header ----

// 49 plus the length of the header's table name.
int32_t qvGetHdrLength(const std_rec_hdr* hdr);
// Fills the header of a record built by the library ("E", partition 4 for the
// data operations, a blank transaction indicator, format "R", the table's
// syskey and name); the header must hold 49 bytes plus the table name. Stores
// the header length in *length and returns it.
int32_t qvBuildStdHdr(const file_def* table, int64_t auditTs, std_rec_hdr* hdr, int32_t ioType, int32_t recLen,
                      int32_t origNode, char beforeAfter, int32_t auditRba, int32_t undoFlag, int32_t continued,
                      int32_t recCount, int32_t* length);
// The name of a header variable token ("<unknown variable>" for others).
const char* qvGetHdrVariableName(int32_t token);
// Prints the header through the information output without log file.
void qvRecPrintStdHdr(const std_rec_hdr* hdr, const char* trailName, uint32_t rba);

// The name of a record type ("UnKnown" for others), also copied to text
// (room for 16 characters and the terminator) when given.
const char* qvRecGetTextFromRecordType(int32_t type, char* text);

// 1 when the table's operation filter lets the record type through.
int qvValidateOptype(const file_def* table, int32_t type);

// Bytes from hex text: the count (length / 2), or -1 at a character that is
// not a hex digit or when the buffer is too small (message 1072, nothing
// written).
int32_t qvHexStrToBin(const char* text, int32_t length, void* buffer, int32_t size);

// Exchanges the two 2-byte halves of every whole 4-byte group.
void qvHexStrSwapByte(void* buffer, int32_t length);

// The buffer size for the key values of one record of the table.
int32_t qvGetKeyValsMaxLength(const file_def* table);

// ---- Compressed records: items of (column number or byte offset, length,
// bytes), laid over a full record image and back ----

// Writes each item's bytes into the record. For an SQL table the value goes
// to its column's fetch offset, the column's present flag (one per column,
// all cleared first; present may be null) is set and the record length is the
// table's fetch_rec_len; for other files the bytes go to the item's offset
// and the record length is raised to the end of the last item. An item that
// runs past the data, names no column or would land past the record ends
// the overlay. For other files the record must hold qvGetOverlayCompLength
// bytes.
void qvOverlayCompFields(const void* data, int32_t length, void* record, const file_def* table, int32_t* recordLength,
                         int16_t* present);
// fetch_rec_len for an SQL table, else the largest end (offset + length) of
// the items.
int32_t qvGetOverlayCompLength(const void* data, int32_t length, const file_def* table);
// Refreshes each item's bytes from the full record at the item's offset (the
// inverse of the overlay for files that are not SQL tables).
void qvRecompressEnscribe(const void* record, void* data, int32_t length);

// ---- Mapping one column value into a compressed item ----
// Each appends the item of column `column` at *position and advances it:
// 1, or 0 with a text in error (room for 512 characters) for a type the
// mapping does not handle or a value it cannot take.
int qvMapEmptyField(const file_def* table, char** position, int16_t column, char* error);
int qvMapBinaryField(const file_def* table, const void* value, int32_t length, char** position, int16_t column,
                     char* error);
int qvMapAsciiField(const file_def* table, const char* text, char** position, int16_t column, char* error);
int qvMapNullField(const file_def* table, char** position, int16_t column, char* error);

// ---- Key values of a record ----
struct qvColumnMapping;
// What qvGetPkVals reads: the table, its mapped key, the record type and the
// columns present in the record.
struct qvKeyRequest {
    const file_def* table;
    const qvColumnMapping* keys;
    int32_t io_type;
    int16_t num_present;
    const int16_t* present;
};
// The key values of a record: 4 bytes naming the table definition, then the
// key columns (qvAddKeyColVal); the bytes written go to *length.
void qvGetPkVals(const qvKeyRequest* request, const void* data, void* out, int32_t* length, int keyPart);
// Writes the column's col_idx and its value from the record data (a nullable
// column's 1-byte null flag first, and nothing more when it is set).
void qvAddKeyColVal(char** position, const void* data, const col_def* col, int32_t length);

// Decimal text, zero-padded on the left to width when width exceeds 1.
char* qvFormatInt64Padded(int64_t value, char* text, int32_t width);

#endif
