#include "agent/RowEncoder.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "agent/SortKeyFunction.h"
#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

void putU16(char* p, uint16_t v)
{
    p[0] = char(v >> 8);
    p[1] = char(v);
}

} // namespace

void RowLayout::add(std::vector<RowSlot>* list, int position, QVFormat::Format format)
{
    int index = -1;
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i] == position)
            index = int(i);
    if (index < 0) {
        index = int(selected.size());
        selected.push_back(position);
    }
    list->push_back(RowSlot{position, index, format});
}

char* RowEncoder::Buffer::room(size_t size)
{
    if (size > capacity) {
        capacity = std::max(size, 2 * capacity);
        bytes.reset(new char[capacity]);
    }
    return bytes.get();
}

uint64_t rowHash(const void* data, size_t length)
{
    return XXH3_64bits(data, length);
}

RowEncoder::RowEncoder(const RowLayout& layout, bool truncateSpaces, std::vector<std::string> columnNames,
                       std::string tableName)
    : layout_(layout), truncate_(truncateSpaces), columnNames_(std::move(columnNames)), tableName_(std::move(tableName))
{
    const size_t stores = layout.image.size() + layout.extra.size() + layout.hash.size();
    views_.resize(stores);
    slotValue_.resize(stores);
    numberBytes_.resize(stores);
    fromInteger_.resize(stores);
    integers_.resize(stores);
}

bool RowEncoder::refuse(const RowSlot& slot, const char* why)
{
    const std::string& column =
        slot.position >= 0 && size_t(slot.position) < columnNames_.size() ? columnNames_[slot.position] : "?";
    error_ = "Table " + tableName_ + ", column " + column + ": value " + why + " as " + formatName(slot.format);
    return false;
}

void RowEncoder::standIn(size_t store)
{
    EncodedValue& view = views_[store];
    char text[kStandInBytes];
    const int n =
        snprintf(text, sizeof text, "<xxh3 %016" PRIx64 ", %zu bytes>", rowHash(view.data, view.length), view.length);
    // Hashed before the value's own backing (possibly this string) is reused.
    slotValue_[store].assign(text, size_t(n));
    view = EncodedValue{slotValue_[store].data(), slotValue_[store].size(), false};
}

bool RowEncoder::encodeSlot(const RowSlot& slot, const SqlValue& value, size_t store)
{
    EncodedValue& view = views_[store];
    view.isNull = false;
    fromInteger_[store] = 0;
    const bool isNumber = value.type == SQLITE_INTEGER || value.type == SQLITE_FLOAT;
    if (value.type == SQLITE_NULL) {
        view = EncodedValue{nullptr, 0, true};
        return true;
    }
    // The forms most rows hold, encoded exactly as encodeValue does.
    if (slot.format == QVFormat::Number && value.type == SQLITE_INTEGER) {
        char* bytes = numberBytes_[store].data();
        std::to_chars_result r = std::to_chars(bytes, bytes + 32, value.integer);
        view.data = bytes;
        view.length = size_t(r.ptr - bytes);
        fromInteger_[store] = 1;
        integers_[store] = value.integer;
        return true;
    }
    if (slot.format == QVFormat::Float && isNumber) {
        double d = value.type == SQLITE_INTEGER ? double(value.integer) : value.real;
        if (!std::isfinite(d))
            return refuse(slot, "cannot be encoded");
        if (d == 0)
            d = 0; // -0.0 encodes as 0
        uint64_t bits;
        memcpy(&bits, &d, 8);
        char* bytes = numberBytes_[store].data();
        for (int i = 0; i < 8; ++i)
            bytes[i] = char(bits >> (56 - 8 * i));
        view.data = bytes;
        view.length = 8;
        return true;
    }
    const bool isText =
        slot.format == QVFormat::String || slot.format == QVFormat::StringEn || slot.format == QVFormat::Clob;
    if (isText && value.type == SQLITE_TEXT) {
        int32_t n = value.length;
        if (truncate_)
            while (n > 0 && value.bytes[n - 1] == ' ')
                --n;
        view.data = value.bytes;
        view.length = size_t(n);
        view.isNull = slot.format == QVFormat::StringEn && n == 0;
        return true;
    }
    std::string& out = slotValue_[store];
    bool isNull = false;
    if (!encodeValue(value, slot.format, truncate_, out, &isNull))
        return refuse(slot, "cannot be encoded");
    view = EncodedValue{out.data(), out.size(), isNull};
    return true;
}

bool RowEncoder::encode(sqlite3_stmt* stmt, bool withHashValues)
{
    values_.resize(layout_.selected.size());
    for (size_t i = 0; i < values_.size(); ++i)
        values_[i] = sqlValueOf(stmt, int(i));
    return encode(values_.data(), withHashValues);
}

bool RowEncoder::encode(const SqlValue* values, bool withHashValues)
{
    const size_t imageCount = layout_.image.size();
    const bool hashed = !layout_.hash.empty();
    const size_t extraCount = withHashValues ? layout_.extra.size() : 0;
    const size_t hashStore = imageCount + layout_.extra.size();
    const size_t n = imageCount + (hashed ? 1 : 0) + extraCount;
    size_t size = 2 + 4 * n + (hashed ? 8 : 0);
    // A row image holds at most kMaxImageValue bytes per value: a longer key
    // is refused, a longer compare value travels as its stand-in.
    for (size_t i = 0; i < imageCount; ++i) {
        const RowSlot& slot = layout_.image[i];
        if (!encodeSlot(slot, values[slot.selectIndex], i))
            return false;
        if (views_[i].length > kMaxImageValue) {
            if (i < layout_.keyCount)
                return refuse(slot, "is longer than 32767 bytes");
            standIn(i);
        }
        size += views_[i].length;
    }
    uint64_t hash = 0;
    if (hashed) {
        // Each hash column as a null flag byte, a u32 big-endian length and
        // the encoded bytes.
        size_t hashBytes = 0;
        for (size_t h = 0; h < layout_.hash.size(); ++h) {
            const RowSlot& slot = layout_.hash[h];
            if (!encodeSlot(slot, values[slot.selectIndex], hashStore + h))
                return false;
            hashBytes += 5 + views_[hashStore + h].length;
        }
        char* const input = hashInput_.room(hashBytes);
        char* p = input;
        for (size_t h = 0; h < layout_.hash.size(); ++h) {
            const EncodedValue& v = views_[hashStore + h];
            const uint32_t length = uint32_t(v.length);
            p[0] = char(v.isNull ? 0 : 1);
            p[1] = char(length >> 24);
            p[2] = char(length >> 16);
            p[3] = char(length >> 8);
            p[4] = char(length);
            if (v.length)
                memcpy(p + 5, v.data, v.length);
            p += 5 + v.length;
        }
        hash = rowHash(input, hashBytes);
    }
    for (size_t i = 0; i < extraCount; ++i) {
        const RowSlot& slot = layout_.extra[i];
        if (!encodeSlot(slot, values[slot.selectIndex], imageCount + i))
            return false;
        if (views_[imageCount + i].length > kMaxImageValue)
            standIn(imageCount + i);
        size += views_[imageCount + i].length;
    }

    char* const header = image_.room(size);
    putU16(header, uint16_t(n));
    char* ids = header + 2;
    char* lengths = ids + 2 * n;
    char* out = lengths + 2 * n;
    auto place = [&](size_t index, int id, const EncodedValue& v) {
        putU16(ids + 2 * index, uint16_t(id));
        putU16(lengths + 2 * index, v.isNull ? uint16_t(0x8000) : uint16_t(v.length));
        if (!v.isNull && v.length) {
            memcpy(out, v.data, v.length);
            out += v.length;
        }
    };
    for (size_t i = 0; i < imageCount; ++i)
        place(i, layout_.image[i].position, views_[i]);
    if (hashed) {
        putU16(ids + 2 * imageCount, uint16_t(COLCMP_ROW_HASH_COLUMN));
        putU16(lengths + 2 * imageCount, 8);
        for (int i = 0; i < 8; ++i)
            *out++ = char(hash >> (56 - 8 * i));
    }
    for (size_t i = 0; i < extraCount; ++i)
        place(imageCount + (hashed ? 1 : 0) + i, layout_.extra[i].position, views_[imageCount + i]);
    imageLength_ = size_t(out - header);
    return true;
}
