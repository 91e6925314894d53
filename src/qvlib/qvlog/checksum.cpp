/*
 * Builds 256-entry lookup tables for a reflected 32-bit CRC and a reflected 64-bit CRC, then folds
 * bytes into a running CRC value one byte per table lookup. Each table is built once, on the first
 * call of its update function.
 */
#include "qvlib/qvlog/checksum.h"

namespace {

struct Crc32Table {
    uint32_t entry[256];
    Crc32Table()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            entry[i] = c;
        }
    }
};

struct Crc64Table {
    uint64_t entry[256];
    Crc64Table()
    {
        for (uint64_t i = 0; i < 256; ++i) {
            uint64_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x95AC9329AC4BC9B5ull : c >> 1;
            entry[i] = c;
        }
    }
};

} // namespace

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t length)
{
    // A function-local static, so the table is built on first use and initialization is
    // thread-safe under C++11.
    static const Crc32Table table;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = table.entry[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint64_t crc64Update(uint64_t crc, const void* bytes, size_t length)
{
    static const Crc64Table table;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = table.entry[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
