#include "agent/RawRowBlock.h"

#include <cstring>

#include "agent/FastBytes.h"

RawRowBlock::RawRowBlock(size_t capacity)
    : owned_(new unsigned char[capacity]), data_(owned_.get()), capacity_(capacity), limit_(capacity)
{ }

RawRowBlock::RawRowBlock(unsigned char* memory, size_t capacity) : data_(memory), capacity_(capacity), limit_(capacity)
{ }

void RawRowBlock::clear()
{
    used_ = rows_ = lastRow_ = 0;
    limit_ = capacity_;
    firstRowIsContext = endsGroup = last = false;
    code = 0;
    message.clear();
}

// The row being appended, whose bytes so far end at end, does not fit below
// the limit. The first row after the context row may grow the block; any
// later row goes to the next block.
bool RawRowBlock::grow(size_t end, size_t need)
{
    const bool firstOwnRow = rows_ <= (firstRowIsContext ? 1u : 0u);
    if (end + need <= (firstOwnRow ? capacity_ : limit_))
        return true;
    if (!firstOwnRow)
        return false;
    const size_t grown = (end + need) * 2;
    std::unique_ptr<unsigned char[]> bigger(new unsigned char[grown]);
    memcpy(bigger.get(), data_, end);
    owned_ = std::move(bigger);
    data_ = owned_.get();
    capacity_ = limit_ = grown;
    return true;
}

bool RawRowBlock::append(sqlite3_stmt* stmt, int columns)
{
    // One column call per value, then the value's own accessors: each
    // sqlite3_column_* call costs a lookup of its own. The values are read
    // only on this statement's thread (its connection is never shared), as
    // the column value's unprotected form requires. The row's end is kept in
    // a local (a register across the calls) and stored once the row is whole.
    size_t at = used_;
    for (int i = 0; i < columns; ++i) {
        sqlite3_value* value = sqlite3_column_value(stmt, i);
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            // The type byte, then the value's eight bytes as they are.
            uint64_t bits;
            if (type == SQLITE_INTEGER) {
                const int64_t v = sqlite3_value_int64(value);
                memcpy(&bits, &v, 8);
            } else {
                const double v = sqlite3_value_double(value);
                memcpy(&bits, &v, 8);
            }
            if (!reserve(at, 9))
                return false;
            unsigned char* p = data_ + at;
            p[0] = uint8_t(type);
            memcpy(p + 1, &bits, 8);
            at += 9;
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const void* bytes =
                type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
            const int32_t length = sqlite3_value_bytes(value);
            if (!reserve(at, 6 + size_t(length)))
                return false;
            unsigned char* p = data_ + at;
            p[0] = uint8_t(type);
            memcpy(p + 1, &length, 4);
            copyBytes(p + 5, bytes, size_t(length));
            p[5 + length] = 0;
            at += 6 + size_t(length);
        } else {
            if (!reserve(at, 1))
                return false;
            data_[at++] = uint8_t(SQLITE_NULL);
        }
    }
    lastRow_ = used_;
    used_ = at;
    ++rows_;
    return true;
}

void RawRowBlock::appendLastRowOf(const RawRowBlock& other)
{
    const size_t length = other.used_ - other.lastRow_;
    reserve(0, length);
    memcpy(data_, other.data_ + other.lastRow_, length);
    used_ = length;
    lastRow_ = 0;
    rows_ = 1;
    firstRowIsContext = true;
}

size_t RawRowBlock::read(size_t offset, int columns, SqlValue* values) const
{
    const unsigned char* p = data_ + offset;
    for (int i = 0; i < columns; ++i) {
        SqlValue& v = values[i];
        const int type = p[0];
        v.type = type;
        if (type == SQLITE_INTEGER) {
            memcpy(&v.integer, p + 1, 8);
            p += 9;
        } else if (type == SQLITE_FLOAT) {
            memcpy(&v.real, p + 1, 8);
            p += 9;
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            int32_t length;
            memcpy(&length, p + 1, 4);
            v.length = length;
            v.bytes = reinterpret_cast<const char*>(p + 5);
            p += 6 + size_t(length);
        } else {
            p += 1;
        }
    }
    return size_t(p - data_);
}
