// Table-driven update steps of the reflected CRC-32 (polynomial 0xEDB88320) and
// of the reflected 64-bit CRC (polynomial 0x95AC9329AC4BC9B5). Neither inverts
// the value before or after: the caller does.
#ifndef QVLIB_QVLOG_CHECKSUM_H
#define QVLIB_QVLOG_CHECKSUM_H

#include <cstddef>
#include <cstdint>

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t length);
uint64_t crc64Update(uint64_t crc, const void* bytes, size_t length);

#endif
