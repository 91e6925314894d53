// Memory utilities (component qvstd.util.mem).
#include "qvlib/qvstd/memutl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/tdebug.h"

// Wraps the C heap calls. A negative size asserts and yields null, a failed allocation posts
// message 1088 with the failed call and the byte count, and each result is traced when debug
// tracing is on. Small helpers go through memcpy to read and write 16- and 32-bit integers at any
// alignment in host order. qvMemDump formats memory as hex-and-text lines into a buffer whose size
// qvMemDumpSize computes beforehand.
static const char kComponent[] = "qvstd.util.mem";
static const char kVersion[] = "memutl.cpp 1.0";

static CMessage* qvRaiseMessage1088(CSourceContext* source, const char* call, int32_t bytes, int mode);

// Entry traces and number traces are gated by separate TDEBUG flags, so either can be enabled
// alone.
#define TRACE_ENTRY(name)                                                                                              \
    if (TDEBUG_on(0x1000))                                                                                             \
    TDEBUG_traceString(__FILE__, __LINE__, name)
#define TRACE_NUM(text, value)                                                                                         \
    if (TDEBUG_on(0x4000))                                                                                             \
    TDEBUG_traceNumber(__FILE__, __LINE__, text, (int64_t)(value))

void* qvMalloc(int32_t bytes)
{
    TRACE_ENTRY("qvMalloc");
    if (bytes < 0)
        TDEBUG_assert("bytes >= 0", __FILE__, __LINE__);
    // A zero size returns null without any message; only a failed malloc of a positive size posts
    // message 1088.
    if (bytes <= 0)
        return nullptr;
    void* p = std::malloc(static_cast<size_t>(bytes));
    if (p == nullptr) {
        qvRaiseMessage1088(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvMalloc"), "malloc", bytes, QV_MSG_POST);
        return nullptr;
    }
    TRACE_NUM("pointer allocated", reinterpret_cast<uintptr_t>(p));
    TRACE_NUM("bytes allocated", bytes);
    return p;
}

void* qvCalloc(int32_t bytes)
{
    TRACE_ENTRY("qvCalloc");
    if (bytes < 0)
        TDEBUG_assert("bytes >= 0", __FILE__, __LINE__);
    // As in qvMalloc, zero gives null silently; a successful block is zero-filled by calloc.
    if (bytes <= 0)
        return nullptr;
    void* p = std::calloc(static_cast<size_t>(bytes), 1);
    if (p == nullptr) {
        qvRaiseMessage1088(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvCalloc"), "calloc", bytes, QV_MSG_POST);
        return nullptr;
    }
    TRACE_NUM("pointer allocated", reinterpret_cast<uintptr_t>(p));
    TRACE_NUM("bytes allocated", bytes);
    return p;
}

void* qvCallocStandard(int32_t nelem, int32_t nsize)
{
    TRACE_ENTRY("qvCallocStandard");
    if (nelem < 0)
        TDEBUG_assert("nelem >= 0", __FILE__, __LINE__);
    if (nsize < 0)
        TDEBUG_assert("nsize >= 0", __FILE__, __LINE__);
    if (nelem < 0 || nsize < 0)
        return nullptr;
    void* p = std::calloc(static_cast<size_t>(nelem), static_cast<size_t>(nsize));
    // A zero count or size may let calloc return null; that case is not reported and is traced and
    // returned like any result.
    if (p == nullptr && nelem != 0 && nsize != 0) {
        qvRaiseMessage1088(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvCallocStandard"), "calloc", nelem * nsize,
                           QV_MSG_POST);
        return nullptr;
    }
    TRACE_NUM("pointer allocated", reinterpret_cast<uintptr_t>(p));
    TRACE_NUM("elements allocated", nelem);
    TRACE_NUM("element size", nsize);
    return p;
}

void* qvRealloc(void* block, int32_t bytes)
{
    TRACE_ENTRY("qvRealloc");
    if (bytes < 0)
        TDEBUG_assert("bytes >= 0", __FILE__, __LINE__);
    if (bytes <= 0) {
        // A negative count is refused like a zero one: the block is freed.
        qvFree(block);
        return nullptr;
    }
    TRACE_NUM("pointer before realloc", reinterpret_cast<uintptr_t>(block));
    void* p = std::realloc(block, static_cast<size_t>(bytes));
    // On failure std::realloc leaves the old block allocated, so the caller still owns block and
    // must free it.
    if (p == nullptr) {
        qvRaiseMessage1088(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvRealloc"), "realloc", bytes, QV_MSG_POST);
        return nullptr;
    }
    TRACE_NUM("pointer after realloc", reinterpret_cast<uintptr_t>(p));
    TRACE_NUM("bytes reallocated", bytes);
    return p;
}

// Allocates bytes and copies them from source; with a null source the block stays uninitialised.
// The result is also stored through out when out is given, and is null for a size of zero or less.
void* qvAllocMemcpy(void** out, const void* source, int32_t bytes)
{
    void* p = qvMalloc(bytes);
    if (p != nullptr && source != nullptr)
        std::memcpy(p, source, static_cast<size_t>(bytes));
    if (out != nullptr)
        *out = p;
    return p;
}

void* qvFree(void* block)
{
    TRACE_ENTRY("qvFree");
    if (block != nullptr) {
        TRACE_NUM("pointer freed", reinterpret_cast<uintptr_t>(block));
        std::free(block);
    }
    // Always returns null so that a caller can clear its pointer in one step: p = qvFree(p).
    return nullptr;
}

void* qvMemcpy(void* destination, const void* source, size_t length)
{
    std::memcpy(destination, source, length);
    // The terminator lands one past the copied bytes, so destination must hold length + 1 bytes.
    static_cast<char*>(destination)[length] = '\0';
    return destination;
}

void qvStoreInt16(void* destination, int16_t value)
{
    // memcpy lets destination and source sit at any alignment; the bytes stay in host order.
    std::memcpy(destination, &value, sizeof(value));
}

uint16_t qvLoadUInt16(const void* source)
{
    uint16_t v;
    std::memcpy(&v, source, sizeof(v));
    return v;
}

int16_t qvLoadInt16(const void* source)
{
    int16_t v;
    std::memcpy(&v, source, sizeof(v));
    return v;
}

int32_t qvLoadInt32(const void* source)
{
    int32_t v;
    std::memcpy(&v, source, sizeof(v));
    return v;
}

int32_t qvMemDumpSize(int32_t length, int32_t bytesLine)
{
    if (bytesLine <= 0) {
        TDEBUG_assert("bytesLine > 0", __FILE__, __LINE__);
        return 1;
    }
    // Each line takes 9 address characters, 3 per byte, 2 for " |", 1 text character per byte and
    // 2 for "|" and the line feed, so 4 * bytesLine + 13. The line count length / bytesLine + 1 is
    // never below the real count; 20 bytes at 16 per line give 2 * 77 = 154.
    return (length / bytesLine + 1) * (4 * bytesLine + 13);
}

int32_t qvMemDump(char* output, const void* data, int32_t length, int32_t bytesLine, int offsets)
{
    if (output == nullptr)
        return 0;
    // The output is an empty string on every early return below.
    output[0] = '\0';
    if (bytesLine <= 0) {
        TDEBUG_assert("bytesLine > 0", __FILE__, __LINE__);
        return 0;
    }
    if (data == nullptr || length <= 0)
        return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    char* out = output;
    for (int32_t start = 0; start < length; start += bytesLine) {
        int32_t k = length - start < bytesLine ? length - start : bytesLine;
        // The address keeps its 8-digit column: a 64-bit address shows its low 32 bits.
        uint32_t address =
            offsets ? static_cast<uint32_t>(start) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes + start));
        out += std::sprintf(out, "%08X:", address);
        // A short last line is padded with three spaces per missing byte, and with spaces in the
        // text column, so that its bars line up with full lines.
        for (int32_t i = 0; i < bytesLine; ++i) {
            if (i < k)
                out += std::sprintf(out, " %02x", bytes[start + i]);
            else
                out += std::sprintf(out, "   ");
        }
        *out++ = ' ';
        *out++ = '|';
        for (int32_t i = 0; i < bytesLine; ++i) {
            unsigned char c = i < k ? bytes[start + i] : ' ';
            *out++ = (c >= 32 && c <= 126) ? static_cast<char>(c) : '.';
        }
        *out++ = '|';
        *out++ = '\n';
    }
    // The line feed after the last line becomes the terminator.
    *--out = '\0';
    // The returned length excludes the terminator: the 20-byte example writes 154 characters and
    // returns 153.
    return static_cast<int32_t>(out - output);
}

// ---------------------------------------------------------------------------
// Messages raised by this file

static CMessage* qvRaiseMessage1088(CSourceContext* source, const char* call, int32_t bytes, int mode)
{
    // Message 1088 receives the name of the failed call and the requested byte count, in that
    // order.
    return qvRaiseMessage(source, 1088, mode, call, bytes);
}
