// Growable byte buffer with a read cursor, big-endian integer helpers and a
// reader for length-prefixed column values.
#pragma once

#include <cstddef>
#include <cstdint>

struct DYNBUF {
    int32_t capacity; // bytes allocated for data, guard byte not counted
    int32_t length; // bytes of content
    char* data; // owned when increment is non-zero
    int32_t increment; // growth step; 0 = a view on foreign memory
    int32_t reserve; // extra room every growth keeps beyond the length asked for
    int32_t cursor; // read position
};

int DYNBUF_init(DYNBUF* buf, int32_t size, int32_t reserve);
DYNBUF* DYNBUF_create(int32_t size, int32_t reserve);
void DYNBUF_free(DYNBUF* buf, int freeRecord);
int DYNBUF_alloc(DYNBUF* buf, int32_t size);
int DYNBUF_reserve(DYNBUF* buf, int32_t total);
int DYNBUF_isOverrun(const DYNBUF* buf);

int DYNBUF_set(DYNBUF* buf, const void* bytes, int32_t n);
int32_t DYNBUF_append(DYNBUF* buf, const void* bytes, int32_t n);
int DYNBUF_appendNoGrow(DYNBUF* buf, const void* bytes, int32_t n);
int32_t DYNBUF_appendFill(DYNBUF* buf, int byte, int32_t n);
int32_t DYNBUF_appendInt32(DYNBUF* buf, int32_t value, int bigEndian);
int32_t DYNBUF_appendInt16(DYNBUF* buf, int16_t value, int bigEndian);
int32_t DYNBUF_appendValue(DYNBUF* buf, const void* bytes, int32_t n, int bigEndian);
int32_t DYNBUF_appendBuffer(DYNBUF* buf, const DYNBUF* other, int bigEndian);
void DYNBUF_point(DYNBUF* buf, void* memory, int32_t n);

int32_t DYNBUF_getInt32(const void* memory, int bigEndian);
int16_t DYNBUF_getInt16(const void* memory, int bigEndian);
int64_t DYNBUF_getInt64(const void* memory, int bigEndian);
void DYNBUF_putInt32(void* memory, int32_t value, int bigEndian);
void DYNBUF_putInt16(void* memory, int16_t value, int bigEndian);

// Cursor reads. A read that would pass the content's length returns 0 (or null)
// and leaves the cursor where it was.
int32_t DYNBUF_readInt32(DYNBUF* buf, int bigEndian);
int16_t DYNBUF_readInt16(DYNBUF* buf, int bigEndian);
int64_t DYNBUF_readInt64(DYNBUF* buf, int bigEndian);
char* DYNBUF_readPointer(DYNBUF* buf, int32_t n);
int DYNBUF_readBytes(DYNBUF* buf, void* destination, int32_t n);
int DYNBUF_readBuffer(DYNBUF* buf, DYNBUF* other, int bigEndian);

// Column layout at the cursor: 2-byte id, 2-byte length (extras plus value),
// the extras asked for (2 bytes each), then the value. Lengths are unsigned:
// a value may take up to 65535 bytes. Each returns 1, or 0 for a column that
// does not fit in the content or, for the copies, in the destination's size
// (cursor unchanged).
int DYNBUF_readColumn(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* length, int16_t* firstExtra,
                      int16_t* secondExtra, char** value);
int DYNBUF_readColumnCopy(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* length, int16_t* firstExtra,
                          int16_t* secondExtra, void* destination, size_t destinationSize);
int DYNBUF_readColumnValue(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* length, int16_t* firstExtra,
                           void* destination, size_t destinationSize);
