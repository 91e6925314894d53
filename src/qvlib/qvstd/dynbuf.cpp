// Growable byte buffer (component "qvstd.dynbuf").
#include "qvlib/qvstd/dynbuf.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/memutl.h"

namespace {

// Implements a growable byte buffer over qvMalloc. Owned memory always has one byte past capacity
// holding kGuard, which DYNBUF_isOverrun checks. An increment of 0 marks a view set by
// DYNBUF_point, whose memory is never freed or grown. Appends grow through DYNBUF_reserve in whole
// increments plus the reserve. Reads advance the cursor only after remains has checked that the
// bytes lie within the content. Integers are written and read in network order when bigEndian is
// set, by reversing bytes on little-endian hosts.
const char kGuard = 1;
const char kVersion[] = "dynbuf.cpp 1.0";

CMessage* qvRaiseMessage1112(CSourceContext* source, int mode);

// Swaps bytes from both ends inward. For n = 4 it swaps 0 with 3, then 1 with 2; an n of 0 or 1
// leaves the bytes unchanged.
void reverseBytes(unsigned char* p, int32_t n)
{
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// The value 1 is stored in two bytes; its first byte is 0 only when the host stores the high byte
// first.
bool hostIsBigEndian()
{
    const uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 0;
}

// Copies n bytes of a host-order scalar to dst, in network order when asked.
void storeOrdered(void* dst, const void* src, int32_t n, int bigEndian)
{
    std::memcpy(dst, src, n);
    if (bigEndian && !hostIsBigEndian())
        reverseBytes(static_cast<unsigned char*>(dst), n);
}

// The same as storeOrdered, because reversing bytes undoes itself.
void loadOrdered(void* dst, const void* src, int32_t n, int bigEndian)
{
    std::memcpy(dst, src, n);
    if (bigEndian && !hostIsBigEndian())
        reverseBytes(static_cast<unsigned char*>(dst), n);
}

bool remains(const DYNBUF* buf, int64_t n)
{
    // Adds in 64 bits so cursor plus n cannot wrap. With length 10 and cursor 8, n = 2 passes and
    // n = 4 fails.
    return n >= 0 && buf->cursor >= 0 && int64_t(buf->cursor) + n <= int64_t(buf->length);
}

} // namespace

int DYNBUF_init(DYNBUF* buf, int32_t size, int32_t reserve)
{
    std::memset(buf, 0, sizeof *buf);
    // The size doubles as the growth step, so a size of 0 leaves increment 0, and DYNBUF_reserve
    // refuses to grow that buffer.
    buf->increment = size;
    int ok = 1;
    if (size > 0)
        ok = DYNBUF_alloc(buf, size);
    buf->reserve = reserve;
    return ok;
}

DYNBUF* DYNBUF_create(int32_t size, int32_t reserve)
{
    DYNBUF* buf = static_cast<DYNBUF*>(qvMalloc(int32_t(sizeof(DYNBUF))));
    if (!buf)
        return nullptr;
    DYNBUF_init(buf, size, reserve);
    return buf;
}

void DYNBUF_free(DYNBUF* buf, int freeRecord)
{
    if (!buf)
        return;
    // Memory is released only when owned; a view's memory stays with its owner. The fields are
    // reset so the record can be used again when freeRecord is 0.
    if (buf->increment != 0 && buf->data)
        qvFree(buf->data);
    buf->data = nullptr;
    buf->capacity = 0;
    buf->length = 0;
    buf->cursor = 0;
    if (freeRecord)
        qvFree(buf);
}

int DYNBUF_alloc(DYNBUF* buf, int32_t size)
{
    // INT32_MAX is refused because size + 1, the room for the guard byte, would overflow.
    if (size < 0 || size == INT32_MAX)
        return 0;
    char* mem = static_cast<char*>(qvMalloc(size + 1));
    if (!mem)
        return 0;
    // Old content is dropped without being copied, unlike DYNBUF_reserve.
    if (buf->increment != 0 && buf->data)
        qvFree(buf->data);
    mem[size] = kGuard;
    buf->data = mem;
    buf->capacity = size;
    return 1;
}

int DYNBUF_reserve(DYNBUF* buf, int32_t total)
{
    if (total < 0)
        return 0;
    // The room needed is the total plus the reserve. With capacity 100, increment 64, reserve 8
    // and total 150, need is 158.
    int64_t need = int64_t(total) + (buf->reserve > 0 ? buf->reserve : 0);
    if (buf->capacity >= need && buf->data)
        return 1;
    if (buf->increment <= 0)
        return 0;
    int64_t missing = need - buf->capacity;
    // Rounds up to whole increments. In the example, missing is 58, steps is 1 and the new
    // capacity is 164.
    int64_t steps = (missing + buf->increment - 1) / buf->increment;
    int64_t newCapacity = int64_t(buf->capacity) + steps * buf->increment;
    // Capacity plus the guard byte must still fit in int32.
    if (newCapacity >= INT32_MAX)
        return 0;
    char* mem = static_cast<char*>(qvMalloc(int32_t(newCapacity) + 1));
    if (!mem)
        return 0;
    mem[newCapacity] = kGuard;
    if (buf->data) {
        // Only the content's length is carried over; the cursor keeps its offset into the new
        // memory.
        if (buf->length > 0)
            std::memcpy(mem, buf->data, size_t(buf->length));
        qvFree(buf->data);
    }
    buf->data = mem;
    buf->capacity = int32_t(newCapacity);
    return 1;
}

int DYNBUF_isOverrun(const DYNBUF* buf)
{
    if (!buf->data || buf->increment == 0)
        return 0;
    // A view has no guard byte and reports 0.
    return buf->data[buf->capacity] != kGuard;
}

int DYNBUF_set(DYNBUF* buf, const void* bytes, int32_t n)
{
    // Replaces the content and leaves the cursor unchanged.
    if (n < 0 || !DYNBUF_reserve(buf, n))
        return 0;
    if (n > 0)
        std::memmove(buf->data, bytes, size_t(n));
    buf->length = n;
    return 1;
}

int32_t DYNBUF_append(DYNBUF* buf, const void* bytes, int32_t n)
{
    // Keeps the new length below INT32_MAX. Returns the new length, or -1 on failure.
    if (n < 0 || int64_t(buf->length) + n >= INT32_MAX)
        return -1;
    if (!DYNBUF_reserve(buf, buf->length + n))
        return -1;
    if (n > 0)
        std::memmove(buf->data + buf->length, bytes, size_t(n));
    buf->length += n;
    return buf->length;
}

int DYNBUF_appendNoGrow(DYNBUF* buf, const void* bytes, int32_t n)
{
    // Writes only into capacity already allocated and ignores the reserve; it fails instead of
    // growing.
    if (n < 0 || int64_t(buf->length) + n > buf->capacity)
        return 0;
    if (n > 0)
        std::memmove(buf->data + buf->length, bytes, size_t(n));
    buf->length += n;
    return 1;
}

int32_t DYNBUF_appendFill(DYNBUF* buf, int byte, int32_t n)
{
    if (n < 0 || int64_t(buf->length) + n >= INT32_MAX)
        return -1;
    if (!DYNBUF_reserve(buf, buf->length + n))
        return -1;
    if (n > 0)
        std::memset(buf->data + buf->length, byte, size_t(n));
    buf->length += n;
    return buf->length;
}

int32_t DYNBUF_appendInt32(DYNBUF* buf, int32_t value, int bigEndian)
{
    unsigned char b[4];
    DYNBUF_putInt32(b, value, bigEndian);
    return DYNBUF_append(buf, b, 4);
}

int32_t DYNBUF_appendInt16(DYNBUF* buf, int16_t value, int bigEndian)
{
    unsigned char b[2];
    DYNBUF_putInt16(b, value, bigEndian);
    return DYNBUF_append(buf, b, 2);
}

int32_t DYNBUF_appendValue(DYNBUF* buf, const void* bytes, int32_t n, int bigEndian)
{
    // Accepts scalars of up to 8 bytes. The whole value is reversed as one unit when big-endian
    // output is asked for.
    if (n < 0 || n > 8)
        return -1;
    unsigned char b[8];
    storeOrdered(b, bytes, n, bigEndian);
    return DYNBUF_append(buf, b, n);
}

int32_t DYNBUF_appendBuffer(DYNBUF* buf, const DYNBUF* other, int bigEndian)
{
    // Writes a 4-byte length prefix followed by the other buffer's content, the layout
    // DYNBUF_readBuffer reads back.
    DYNBUF_appendInt32(buf, other->length, bigEndian);
    return DYNBUF_append(buf, other->data, other->length);
}

void DYNBUF_point(DYNBUF* buf, void* memory, int32_t n)
{
    // A buffer with memory of its own is not meant to become a view.
    if (buf->capacity > 0)
        qvRaiseMessage1112(QV_SOURCE_CONTEXT("qvstd.dynbuf", kVersion, "DYNBUF_point"), QV_MSG_POST);
    // The previous data pointer is replaced without being freed, and capacity is not changed.
    buf->data = static_cast<char*>(memory);
    buf->length = n;
    buf->cursor = 0;
}

int32_t DYNBUF_getInt32(const void* memory, int bigEndian)
{
    int32_t v;
    loadOrdered(&v, memory, 4, bigEndian);
    return v;
}

int16_t DYNBUF_getInt16(const void* memory, int bigEndian)
{
    int16_t v;
    loadOrdered(&v, memory, 2, bigEndian);
    return v;
}

int64_t DYNBUF_getInt64(const void* memory, int bigEndian)
{
    int64_t v;
    loadOrdered(&v, memory, 8, bigEndian);
    return v;
}

void DYNBUF_putInt32(void* memory, int32_t value, int bigEndian)
{
    storeOrdered(memory, &value, 4, bigEndian);
}

void DYNBUF_putInt16(void* memory, int16_t value, int bigEndian)
{
    storeOrdered(memory, &value, 2, bigEndian);
}

int32_t DYNBUF_readInt32(DYNBUF* buf, int bigEndian)
{
    // A short read and a stored 0 both return 0.
    if (!remains(buf, 4))
        return 0;
    int32_t v = DYNBUF_getInt32(buf->data + buf->cursor, bigEndian);
    buf->cursor += 4;
    return v;
}

int16_t DYNBUF_readInt16(DYNBUF* buf, int bigEndian)
{
    if (!remains(buf, 2))
        return 0;
    int16_t v = DYNBUF_getInt16(buf->data + buf->cursor, bigEndian);
    buf->cursor += 2;
    return v;
}

int64_t DYNBUF_readInt64(DYNBUF* buf, int bigEndian)
{
    if (!remains(buf, 8))
        return 0;
    int64_t v = DYNBUF_getInt64(buf->data + buf->cursor, bigEndian);
    buf->cursor += 8;
    return v;
}

char* DYNBUF_readPointer(DYNBUF* buf, int32_t n)
{
    // The pointer goes into the buffer's memory. It no longer points to the content after a
    // regrowth in DYNBUF_reserve or after DYNBUF_free.
    if (!remains(buf, n))
        return nullptr;
    char* p = buf->data + buf->cursor;
    buf->cursor += n;
    return p;
}

int DYNBUF_readBytes(DYNBUF* buf, void* destination, int32_t n)
{
    if (!remains(buf, n))
        return 0;
    if (n > 0)
        std::memcpy(destination, buf->data + buf->cursor, size_t(n));
    buf->cursor += n;
    return 1;
}

int DYNBUF_readBuffer(DYNBUF* buf, DYNBUF* other, int bigEndian)
{
    if (!remains(buf, 4))
        return 0;
    int32_t n = DYNBUF_getInt32(buf->data + buf->cursor, bigEndian);
    // Checks the prefix and the whole payload before copying. With length 10, cursor 0 and a
    // prefix of 6, the check needs 10 bytes, and the cursor ends at 10.
    if (n < 0 || !remains(buf, int64_t(n) + 4))
        return 0;
    if (!DYNBUF_set(other, buf->data + buf->cursor + 4, n))
        return 0;
    buf->cursor += 4 + n;
    return 1;
}

int DYNBUF_readColumn(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* length, int16_t* firstExtra,
                      int16_t* secondExtra, char** value)
{
    // The header is 4, 6 or 8 bytes, depending on which extras the caller asks for.
    int32_t headerBytes = 4 + (firstExtra ? 2 : 0) + (secondExtra ? 2 : 0);
    if (!remains(buf, headerBytes))
        return 0;
    const char* p = buf->data + buf->cursor;
    int16_t colId = DYNBUF_getInt16(p, bigEndian);
    // Read as unsigned, so stored lengths from 32768 to 65535 stay positive.
    int32_t colLength = uint16_t(DYNBUF_getInt16(p + 2, bigEndian));
    // The stored length covers extras plus value. With one extra and a stored length of 10, the
    // value is 8 bytes and the read takes 14 bytes. A stored length smaller than the extras makes
    // the value length negative and the read fails.
    int32_t valueLength = colLength - (headerBytes - 4);
    if (valueLength < 0 || !remains(buf, int64_t(headerBytes) + valueLength))
        return 0;
    if (id)
        *id = colId;
    if (firstExtra)
        *firstExtra = DYNBUF_getInt16(p + 4, bigEndian);
    if (secondExtra)
        *secondExtra = DYNBUF_getInt16(p + 6, bigEndian);
    if (length)
        *length = uint16_t(valueLength);
    if (value)
        *value = buf->data + buf->cursor + headerBytes;
    buf->cursor += headerBytes + valueLength;
    return 1;
}

namespace {

// Locates the column and checks that its value fits the destination before
// anything moves: a value too long leaves the cursor where it was.
bool locateForCopy(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* n, int16_t* firstExtra, int16_t* secondExtra,
                   char** value, size_t destinationSize)
{
    int32_t before = buf->cursor;
    if (!DYNBUF_readColumn(buf, bigEndian, id, n, firstExtra, secondExtra, value))
        return false;
    // When there is no destination, the caller passes SIZE_MAX, so any length passes this check.
    if (*n > destinationSize) {
        buf->cursor = before;
        return false;
    }
    return true;
}

} // namespace

int DYNBUF_readColumnCopy(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* length, int16_t* firstExtra,
                          int16_t* secondExtra, void* destination, size_t destinationSize)
{
    char* value = nullptr;
    uint16_t n = 0;
    if (!locateForCopy(buf, bigEndian, id, &n, firstExtra, secondExtra, &value,
                       destination ? destinationSize : SIZE_MAX))
        return 0;
    if (length)
        *length = n;
    if (destination && n > 0)
        std::memcpy(destination, value, n);
    return 1;
}

int DYNBUF_readColumnValue(DYNBUF* buf, int bigEndian, int16_t* id, uint16_t* length, int16_t* firstExtra,
                           void* destination, size_t destinationSize)
{
    char* value = nullptr;
    uint16_t n = 0;
    // No second extra is read; its 2 bytes are counted as part of the value.
    if (!locateForCopy(buf, bigEndian, id, &n, firstExtra, nullptr, &value, destination ? destinationSize : SIZE_MAX))
        return 0;
    if (length)
        *length = n;
    if (destination && n > 0) {
        std::memcpy(destination, value, n);
        // Reverses the whole value as one scalar when the column was written in network order.
        if (bigEndian && !hostIsBigEndian())
            reverseBytes(static_cast<unsigned char*>(destination), n);
    }
    return 1;
}

// ---- messages ----

namespace {

CMessage* qvRaiseMessage1112(CSourceContext* source, int mode)
{
    // Raises message 1112 with no arguments.
    return qvRaiseMessage(source, 1112, mode);
}

} // namespace
