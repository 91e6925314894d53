#include "agent/RowEncoder.h"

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

void appendU32(std::string& s, uint32_t v)
{
    char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    s.append(b, 4);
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

uint64_t rowHash(const void* data, size_t length)
{
    return XXH3_64bits(data, length);
}

RowEncoder::RowEncoder(const RowLayout& layout, bool truncateSpaces, std::vector<std::string> columnNames,
                       std::string tableName)
    : layout_(layout), truncate_(truncateSpaces), columnNames_(std::move(columnNames)),
      tableName_(std::move(tableName)), slotValue_(layout.image.size() + layout.extra.size()),
      slotNull_(layout.image.size() + layout.extra.size(), 0)
{ }

bool RowEncoder::refuse(const RowSlot& slot, const char* why)
{
    const std::string& column =
        slot.position >= 0 && size_t(slot.position) < columnNames_.size() ? columnNames_[slot.position] : "?";
    error_ = "Table " + tableName_ + ", column " + column + ": value " + why + " as " + formatName(slot.format);
    return false;
}

// Encodes slot (image slot index) and writes its id and length into the header
// of an image of n values; the value itself is appended by the caller's order.
bool RowEncoder::put(size_t n, size_t index, size_t store, const RowSlot& slot, const SqlValue* values)
{
    bool isNull = false;
    std::string& value = slotValue_[store];
    if (!encodeValue(values[slot.selectIndex], slot.format, truncate_, value, &isNull))
        return refuse(slot, "cannot be encoded");
    // A row image holds at most 32767 bytes per value.
    if (value.size() > 32767)
        return refuse(slot, "is longer than 32767 bytes");
    slotNull_[store] = isNull;
    char* header = &image_[2];
    putU16(header + 2 * index, uint16_t(slot.position));
    putU16(header + 2 * n + 2 * index, isNull ? uint16_t(0x8000) : uint16_t(value.size()));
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
    const size_t n = imageCount + (hashed ? 1 : 0) + extraCount;
    image_.resize(2 + 4 * n);
    putU16(&image_[0], uint16_t(n));
    for (size_t i = 0; i < imageCount; ++i)
        if (!put(n, i, i, layout_.image[i], values))
            return false;
    uint64_t hash = 0;
    if (hashed) {
        hashInput_.clear();
        for (const RowSlot& slot : layout_.hash) {
            bool isNull = false;
            if (!encodeValue(values[slot.selectIndex], slot.format, truncate_, scratch_, &isNull))
                return refuse(slot, "cannot be encoded");
            hashInput_ += char(isNull ? 0 : 1);
            appendU32(hashInput_, uint32_t(scratch_.size()));
            hashInput_ += scratch_;
        }
        hash = rowHash(hashInput_.data(), hashInput_.size());
        char* header = &image_[2];
        putU16(header + 2 * imageCount, uint16_t(COLCMP_ROW_HASH_COLUMN));
        putU16(header + 2 * n + 2 * imageCount, 8);
    }
    for (size_t i = 0; i < extraCount; ++i)
        if (!put(n, imageCount + (hashed ? 1 : 0) + i, imageCount + i, layout_.extra[i], values))
            return false;
    // Values in the ids' order.
    for (size_t i = 0; i < imageCount; ++i)
        if (!slotNull_[i])
            image_ += slotValue_[i];
    if (hashed) {
        char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = char(hash >> (56 - 8 * i));
        image_.append(b, 8);
    }
    for (size_t i = 0; i < extraCount; ++i) {
        if (!slotNull_[imageCount + i])
            image_ += slotValue_[imageCount + i];
    }
    return true;
}
