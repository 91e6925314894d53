// Byte-order conversion of trail records (component qvstd.conv.endian):
// records written by a big-endian NonStop system into host order (the input
// functions) and host records back (the output functions), field by field
// from the table and column definitions. Everything converts in place.
#ifndef QVLIB_QVSTD_LECNV_H
#define QVLIB_QVSTD_LECNV_H

#include <cstddef>
#include <cstdint>

#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/std_rec_hdr.h"

// Reverses the bytes of a field in place.
void qvReverseBytes(void* field, size_t length);

// One column value (null indicator, length of a varying type, value).
void qvConvColLE(void* value, const col_def* col);
void qvConvColLEOutput(void* value, const col_def* col);
// The two ends of a period value.
void convPeriodField(void* value, const col_def* col);

void qvConvHdrLE(std_rec_hdr* hdr);
void qvConvOldHdrLE(void* hdr);

// A whole record's data by record type (io_type) and compressed flag.
void qvConvRecLE(void* data, const file_def* table, int32_t length, int32_t ioType, int compressed);
void qvConvOutputRecLE(void* data, const file_def* table, int32_t length, int32_t ioType, int compressed);

// Every column of an SQL table at its fetch offset.
void convSQL(void* data, const file_def* table);
// Compressed items of an SQL table.
void convCompSQL(void* data, const file_def* table, int32_t length);
void convCompSQLOutput(void* data, const file_def* table, int32_t length);
// Item headers (offset, length) of a compressed record of a file.
void reverseCompEnscribeBytes(void* data, int32_t length);
// The record structure of a file (groups and repetitions); column -1 is the
// whole record.
void convEnscribeField(void* data, const file_def* table, int32_t column, int32_t base, int32_t recordLength);

// Token headers and the token area.
void qvConvTknHdrLE(void* header);
void qvConvQVSTknLE(int32_t length, void* area);
void qvConvQVSOutputTknLE(int32_t length, void* area);

#endif
