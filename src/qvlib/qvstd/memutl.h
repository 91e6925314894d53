// Memory utilities: checked heap wrappers, unaligned loads and stores, and a
// hex-and-text memory dump.
#ifndef QVLIB_QVSTD_MEMUTL_H
#define QVLIB_QVSTD_MEMUTL_H

#include <cstddef>
#include <cstdint>

void* qvMalloc(int32_t bytes);
void* qvCalloc(int32_t bytes);
void* qvCallocStandard(int32_t nelem, int32_t nsize);
void* qvRealloc(void* block, int32_t bytes);
void* qvAllocMemcpy(void** out, const void* source, int32_t bytes);
void* qvFree(void* block);
// Copies length bytes and writes a NUL after them (destination holds length + 1).
void* qvMemcpy(void* destination, const void* source, size_t length);

void qvStoreInt16(void* destination, int16_t value);
uint16_t qvLoadUInt16(const void* source);
int16_t qvLoadInt16(const void* source);
int32_t qvLoadInt32(const void* source);

// Writes the dump into output (sized by qvMemDumpSize); returns its length.
int32_t qvMemDump(char* output, const void* data, int32_t length, int32_t bytesLine, int offsets);
int32_t qvMemDumpSize(int32_t length, int32_t bytesLine);

#endif
