#include "agent/RawRowBlock.h"

#include <cstring>

RawRowBlock::RawRowBlock(size_t capacity) : data_(new unsigned char[capacity]), capacity_(capacity), limit_(capacity)
{ }

void RawRowBlock::clear()
{
    used_ = rows_ = lastRow_ = 0;
    limit_ = capacity_;
    firstRowIsContext = endsGroup = last = false;
    code = 0;
    message.clear();
}

// The row being appended does not fit below the limit. The first row after
// the context row may grow the block; any later row goes to the next block.
bool RawRowBlock::grow(size_t need)
{
    const bool firstOwnRow = rows_ <= (firstRowIsContext ? 1u : 0u);
    if (used_ + need <= (firstOwnRow ? capacity_ : limit_))
        return true;
    if (!firstOwnRow)
        return false;
    const size_t grown = (used_ + need) * 2;
    std::unique_ptr<unsigned char[]> bigger(new unsigned char[grown]);
    memcpy(bigger.get(), data_.get(), used_);
    data_ = std::move(bigger);
    capacity_ = limit_ = grown;
    return true;
}

bool RawRowBlock::append(sqlite3_stmt* stmt, int columns)
{
    // One column call per value, then the value's own accessors: each
    // sqlite3_column_* call costs a lookup of its own. The values are read
    // only on this statement's thread (its connection is never shared), as
    // the column value's unprotected form requires.
    const size_t rowStart = used_;
    for (int i = 0; i < columns; ++i) {
        sqlite3_value* value = sqlite3_column_value(stmt, i);
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            if (!reserve(9)) {
                used_ = rowStart;
                return false;
            }
            unsigned char* p = data_.get() + used_;
            p[0] = uint8_t(type);
            if (type == SQLITE_INTEGER) {
                const int64_t v = sqlite3_value_int64(value);
                memcpy(p + 1, &v, 8);
            } else {
                const double v = sqlite3_value_double(value);
                memcpy(p + 1, &v, 8);
            }
            used_ += 9;
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const void* bytes =
                type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
            const int32_t length = sqlite3_value_bytes(value);
            if (!reserve(6 + size_t(length))) {
                used_ = rowStart;
                return false;
            }
            unsigned char* p = data_.get() + used_;
            p[0] = uint8_t(type);
            memcpy(p + 1, &length, 4);
            if (length > 0)
                memcpy(p + 5, bytes, size_t(length));
            p[5 + length] = 0;
            used_ += 6 + size_t(length);
        } else {
            if (!reserve(1)) {
                used_ = rowStart;
                return false;
            }
            data_[used_++] = uint8_t(SQLITE_NULL);
        }
    }
    lastRow_ = rowStart;
    ++rows_;
    return true;
}

void RawRowBlock::appendLastRowOf(const RawRowBlock& other)
{
    const size_t length = other.used_ - other.lastRow_;
    reserve(length);
    memcpy(data_.get(), other.data_.get() + other.lastRow_, length);
    used_ = length;
    lastRow_ = 0;
    rows_ = 1;
    firstRowIsContext = true;
}

size_t RawRowBlock::read(size_t offset, int columns, SqlValue* values) const
{
    const unsigned char* p = data_.get() + offset;
    for (int i = 0; i < columns; ++i) {
        SqlValue& v = values[i];
        v.type = p[0];
        v.integer = 0;
        v.real = 0;
        v.bytes = nullptr;
        v.length = 0;
        if (v.type == SQLITE_INTEGER) {
            memcpy(&v.integer, p + 1, 8);
            p += 9;
        } else if (v.type == SQLITE_FLOAT) {
            memcpy(&v.real, p + 1, 8);
            p += 9;
        } else if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
            memcpy(&v.length, p + 1, 4);
            v.bytes = reinterpret_cast<const char*>(p + 5);
            p += 6 + size_t(v.length);
        } else {
            p += 1;
        }
    }
    return size_t(p - data_.get());
}
