/*
 * Turns one SELECT row into a row image and a row hash. The constructor plans each slot: image
 * slots, then extra hash slots, then hash slots, each with its own store. prepare encodes every
 * slot through encodeSlot (the in-place forms) or encodeOther (encodeValue), hashes the hash slots
 * with hashRow and sums the image size; writeImage then copies the stores out. writeCommonRow does
 * both in one pass for rows of the fast forms only, answering 0 otherwise. Store views point into
 * the row's values, Store::number or slotValue_, so one row's results hold only until the next row
 * is encoded.
 */
#include "agent/RowEncoder.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "agent/FastBytes.h"
#include "agent/SortKeyFunction.h"
#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

// The 8 big-endian bytes of a number in a float column (an integer as its
// double); false for an infinity or NaN. -0.0 encodes as 0.
bool floatBytes(const SqlValue& value, char* out)
{
    // An integer 3 and a double 3.0 therefore give the same 8 bytes.
    const double d = value.type == SQLITE_INTEGER ? double(value.integer) : value.real;
    if (!std::isfinite(d))
        return false;
    putBigEndian64(out, floatBits(d));
    return true;
}

} // namespace

void RowLayout::add(std::vector<RowSlot>* list, int position, QVFormat::Format format)
{
    // Looks the position up in the SELECT list, so a column used by several lists (a key that is
    // also a hash column) is selected once and shares one selectIndex.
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
    // Grows to at least double, e.g. capacity 100 asked for 150 becomes 200; the old bytes are
    // dropped, not copied, since the caller writes the whole image afresh.
    if (size > capacity) {
        capacity = std::max(size, 2 * capacity);
        bytes.reset(new char[capacity]);
    }
    return bytes.get();
}

char* RowEncoder::Buffer::grow(char* at, size_t need, char** limit)
{
    const size_t used = size_t(at - bytes.get());
    // At least doubles plus 64, so a first grow from 0 gives 64 bytes; e.g. used 30, need 50,
    // capacity 40 gives max(80, 144) = 144.
    const size_t wanted = std::max(used + need, 2 * capacity + 64);
    std::unique_ptr<char[]> bigger(new char[wanted]);
    if (used)
        memcpy(bigger.get(), bytes.get(), used);
    bytes = std::move(bigger);
    capacity = wanted;
    *limit = bytes.get() + capacity;
    return bytes.get() + used;
}

uint64_t rowHash(const void* data, size_t length)
{
    return XXH3_64bits(data, length);
}

RowEncoder::RowEncoder(const RowLayout& layout, bool truncateSpaces, std::vector<std::string> columnNames,
                       std::string tableName)
    : layout_(layout), truncate_(truncateSpaces), columnNames_(std::move(columnNames)),
      tableName_(std::move(tableName)), imageCount_(layout.image.size()), extraCount_(layout.extra.size()),
      hashStore_(layout.image.size() + layout.extra.size()), hashed_(!layout.hash.empty())
{
    // Store indices follow this order: 0 to imageCount_-1 for the image, then the extra stores,
    // then hashStore_ onward for the hash columns.
    for (const std::vector<RowSlot>* list : {&layout.image, &layout.extra, &layout.hash})
        for (const RowSlot& slot : *list) {
            Kind kind = Kind::Other;
            // Clob shares Text's in-place form; any format not listed here is Other and always
            // goes through encodeOther.
            if (slot.format == QVFormat::Number)
                kind = Kind::Number;
            else if (slot.format == QVFormat::Float)
                kind = Kind::Float;
            else if (slot.format == QVFormat::String || slot.format == QVFormat::Clob)
                kind = Kind::Text;
            else if (slot.format == QVFormat::StringEn)
                kind = Kind::TextEn;
            plans_.push_back(Plan{&slot, slot.selectIndex, kind});
        }
    // Only image and hash slots are checked: writeCommonRow never writes extra slots, so those may
    // be of any kind.
    for (size_t i = 0; i < plans_.size(); ++i)
        if (plans_[i].kind == Kind::Other && (i < imageCount_ || i >= hashStore_))
            commonLayout_ = false;
    stores_.resize(plans_.size());
    slotValue_.resize(plans_.size());
    // Index 0 is without and 1 with the extra columns; e.g. 3 image columns, hashed, 2 extra give
    // n = 4 and n = 6, heads of 10 and 14 bytes.
    for (int withExtra = 0; withExtra < 2; ++withExtra) {
        const size_t n = imageCount_ + (hashed_ ? 1 : 0) + (withExtra ? extraCount_ : 0);
        std::string& head = heads_[withExtra];
        head.resize(2 + 2 * n);
        putBigEndian16(&head[0], uint16_t(n));
        size_t at = 2;
        for (size_t i = 0; i < imageCount_; ++i, at += 2)
            putBigEndian16(&head[at], uint16_t(layout.image[i].position));
        if (hashed_) {
            // The hash id sits after the image ids and before the extra ones, the order in which
            // writeImage places the values.
            putBigEndian16(&head[at], uint16_t(COLCMP_ROW_HASH_COLUMN));
            at += 2;
        }
        for (size_t i = 0; withExtra && i < extraCount_; ++i, at += 2)
            putBigEndian16(&head[at], uint16_t(layout.extra[i].position));
    }
}

bool RowEncoder::refuse(const RowSlot& slot, const char* why)
{
    // A position outside columnNames_ is reported as "?".
    const std::string& column =
        slot.position >= 0 && size_t(slot.position) < columnNames_.size() ? columnNames_[slot.position] : "?";
    error_ = "Table " + tableName_ + ", column " + column + ": value " + why + " as " + formatName(slot.format);
    return false;
}

void RowEncoder::standIn(size_t store)
{
    EncodedValue& view = stores_[store].view;
    char text[kStandInBytes];
    // The text fits kStandInBytes: 6 + 16 hex digits + 2 + at most 20 length digits + 7 is at most
    // 51 bytes.
    const int n =
        snprintf(text, sizeof text, "<xxh3 %016" PRIx64 ", %zu bytes>", rowHash(view.data, view.length), view.length);
    // Hashed before the value's own backing (possibly this string) is reused.
    slotValue_[store].assign(text, size_t(n));
    view = EncodedValue{slotValue_[store].data(), slotValue_[store].size(), false};
}

// The forms most rows hold, encoded exactly as encodeValue does; the rest
// through encodeOther.
inline bool RowEncoder::encodeSlot(const Plan& plan, const SqlValue& value, size_t store)
{
    Store& s = stores_[store];
    // Cleared first, so keyInteger answers false for anything but a number slot's integer,
    // including a null.
    s.fromInteger = false;
    const int type = value.type;
    if (type == SQLITE_NULL) {
        // A null is the null mark in every kind, before the kind is looked at.
        s.view = EncodedValue{nullptr, 0, true};
        return true;
    }
    switch (plan.kind) {
    case Kind::Number:
        if (type == SQLITE_INTEGER) {
            // The decimal text goes into the store's own array, so it outlives the SqlValue.
            s.view = EncodedValue{s.number, size_t(writeDecimal(s.number, value.integer) - s.number), false};
            s.fromInteger = true;
            s.integer = value.integer;
            return true;
        }
        break;
    case Kind::Float:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            if (!floatBytes(value, s.number))
                return refuse(*plan.slot, "cannot be encoded");
            s.view = EncodedValue{s.number, 8, false};
            return true;
        }
        break;
    case Kind::Text:
    case Kind::TextEn:
        if (type == SQLITE_TEXT) {
            // Text is used in place, pointing at the value's bytes. Truncation drops trailing
            // spaces only: "ab  " gives length 2, and "   " gives 0, which a string_en slot marks
            // as null.
            int32_t n = value.length;
            if (truncate_)
                while (n > 0 && value.bytes[n - 1] == ' ')
                    --n;
            s.view = EncodedValue{value.bytes, size_t(n), plan.kind == Kind::TextEn && n == 0};
            return true;
        }
        break;
    case Kind::Other:
        break;
    }
    // Every kind breaks here for an unlisted value type (text in a number slot, a blob anywhere),
    // so encodeValue handles it.
    return encodeOther(plan, value, store);
}

bool RowEncoder::encodeOther(const Plan& plan, const SqlValue& value, size_t store)
{
    std::string& out = slotValue_[store];
    bool isNull = false;
    // encodeValue writes into this store's own slotValue_ string, which backs the view until the
    // store is encoded again.
    if (!encodeValue(value, plan.slot->format, truncate_, out, &isNull))
        return refuse(*plan.slot, "cannot be encoded");
    stores_[store].view = EncodedValue{out.data(), out.size(), isNull};
    return true;
}

// The row hash: XXH3-64 over each hash column as a null flag byte, a u32
// big-endian length and the encoded bytes. The forms encodeSlot encodes in
// place are written straight into the hash input.
bool RowEncoder::hashRow(const SqlValue* values, uint64_t* hash)
{
    const Plan* const plans = plans_.data();
    char* p = hashInput_.bytes.get();
    char* limit = p + hashInput_.capacity;
    for (size_t h = hashStore_; h < plans_.size(); ++h) {
        const Plan& plan = plans[h];
        const SqlValue& value = values[plan.selectIndex];
        // Room for the fast forms (an integer's text is at most 20 bytes);
        // encodeOther's value is made room for once its length is known.
        const size_t bound = 5 + (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB ? size_t(value.length) : 24);
        if (size_t(limit - p) < bound)
            p = hashInput_.grow(p, bound, &limit);
        const int type = value.type;
        size_t length;
        if (type == SQLITE_NULL) {
            p[0] = 0;
            length = 0;
        } else if (plan.kind == Kind::Number && type == SQLITE_INTEGER) {
            p[0] = 1;
            length = size_t(writeDecimal(p + 5, value.integer) - (p + 5));
        } else if (plan.kind == Kind::Float && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
            if (!floatBytes(value, p + 5))
                return refuse(*plan.slot, "cannot be encoded");
            p[0] = 1;
            length = 8;
        } else {
            // The view points into the value or slotValue_[h], never into hashInput_, so a grow
            // before the copy leaves it valid.
            if (!encodeSlot(plan, value, h))
                return false;
            const EncodedValue& v = stores_[h].view;
            if (size_t(limit - p) < 5 + v.length)
                p = hashInput_.grow(p, 5 + v.length, &limit);
            // An empty string_en text has isNull set, so it hashes with flag 0, like a null.
            p[0] = char(v.isNull ? 0 : 1);
            copyBytes(p + 5, v.data, v.length);
            length = v.length;
        }
        // E.g. integer 42 in a number slot gives 01, then 00 00 00 02, then "42"; a null gives 00
        // followed by a zero length.
        putBigEndian32(p + 1, uint32_t(length));
        p += 5 + length;
    }
    const size_t bytes = size_t(p - hashInput_.bytes.get());
    *hash = rowHash(hashInput_.bytes.get(), bytes);
    return true;
}

// hashRow's input without encodeSlot, for the value types writeCommonRow
// takes; false for any other row.
bool RowEncoder::hashInputOfCommonRow(const SqlValue* values, size_t* bytes)
{
    // Bounds in locals: the stores through p may alias any member.
    const Plan* const plans = plans_.data();
    const size_t count = plans_.size();
    const bool truncate = truncate_;
    char* p = hashInput_.bytes.get();
    char* limit = p + hashInput_.capacity;
    for (size_t h = hashStore_; h < count; ++h) {
        const Plan& plan = plans[h];
        const SqlValue& value = values[plan.selectIndex];
        const int type = value.type;
        // Room for the flag, the length and the value; an integer's text and
        // its scratch stores take at most 20 bytes.
        const size_t bound = 5 + (type == SQLITE_TEXT ? size_t(value.length) : 20);
        if (size_t(limit - p) < bound)
            p = hashInput_.grow(p, bound, &limit);
        size_t length = 0;
        char flag = 0; // a null, or an empty string_en value
        if (type != SQLITE_NULL) {
            flag = 1;
            switch (plan.kind) {
            case Kind::Number:
                // Any pairing outside the fast forms answers false with the input only partly
                // written; prepare then rebuilds it from the start through hashRow.
                if (type != SQLITE_INTEGER)
                    return false;
                length = size_t(writeDecimal(p + 5, value.integer) - (p + 5));
                break;
            case Kind::Float:
                if ((type != SQLITE_INTEGER && type != SQLITE_FLOAT) || !floatBytes(value, p + 5))
                    return false;
                length = 8;
                break;
            case Kind::Text:
            case Kind::TextEn: {
                if (type != SQLITE_TEXT)
                    return false;
                int32_t n = value.length;
                if (truncate)
                    while (n > 0 && value.bytes[n - 1] == ' ')
                        --n;
                length = size_t(n);
                copyBytes(p + 5, value.bytes, length);
                // Must give the same bytes as hashRow for the same row, since both feed the one
                // row hash: an empty string_en takes flag 0 here just as encodeSlot's isNull gives
                // it there.
                if (plan.kind == Kind::TextEn && n == 0)
                    flag = 0;
                break;
            }
            case Kind::Other:
                return false;
            }
        }
        p[0] = flag;
        putBigEndian32(p + 1, uint32_t(length));
        p += 5 + length;
    }
    *bytes = size_t(p - hashInput_.bytes.get());
    return true;
}

size_t RowEncoder::writeCommonRow(const SqlValue* values, char* out, size_t room)
{
    const std::string& head = heads_[0];
    // fixed is the head plus the length array, e.g. 3 image columns and a hash: 10 bytes of head
    // plus 8 of lengths is 18.
    const size_t fixed = head.size() + 2 * (imageCount_ + (hashed_ ? 1 : 0));
    size_t hashBytes = 0;
    // The hash input is built before any image byte, so a row it refuses costs no image writes.
    if (!commonLayout_ || room < fixed || (hashed_ && !hashInputOfCommonRow(values, &hashBytes)))
        return 0;
    char* const end = out + room;
    copyBytes(out, head.data(), head.size());
    char* lengths = out + head.size();
    // Values start after the fixed part while lengths fill in behind the head, so each length is
    // written once its value's bytes are.
    char* v = out + fixed;
    const Plan* const plans = plans_.data();
    const size_t keyCount = layout_.keyCount;
    const size_t imageCount = imageCount_;
    const bool truncate = truncate_;
    for (size_t i = 0; i < imageCount; ++i) {
        const Plan& plan = plans[i];
        const SqlValue& value = values[plan.selectIndex];
        const int type = value.type;
        // The value's bytes at v, then its length (or the null mark).
        EncodedValue view{v, 0, false};
        bool fromInteger = false;
        if (type == SQLITE_NULL) {
            view = EncodedValue{nullptr, 0, true};
        } else {
            switch (plan.kind) {
            case Kind::Number:
                // 20 bytes is the longest integer text, e.g. -9223372036854775808.
                if (type != SQLITE_INTEGER || end - v < 20)
                    return 0;
                view.length = size_t(writeDecimal(v, value.integer) - v);
                fromInteger = true;
                break;
            case Kind::Float:
                if ((type != SQLITE_INTEGER && type != SQLITE_FLOAT) || end - v < 8 || !floatBytes(value, v))
                    return 0;
                view.length = 8;
                break;
            case Kind::Text:
            case Kind::TextEn: {
                if (type != SQLITE_TEXT)
                    return 0;
                int32_t n = value.length;
                if (truncate)
                    while (n > 0 && value.bytes[n - 1] == ' ')
                        --n;
                if (size_t(n) > kMaxImageValue || end - v < n)
                    return 0;
                copyBytes(v, value.bytes, size_t(n));
                view = EncodedValue{v, size_t(n), plan.kind == Kind::TextEn && n == 0};
                break;
            }
            case Kind::Other:
                return 0;
            }
        }
        // 0x8000 is the null mark (-32768 as i16); lengths of at most 32767 never set that bit.
        putBigEndian16(lengths, view.isNull ? uint16_t(0x8000) : uint16_t(view.length));
        lengths += 2;
        if (!view.isNull)
            v += view.length;
        // Only key slots keep their views, for keyValue and keyInteger; these views point into
        // out, so they hold only while the caller's buffer does.
        if (i < keyCount) {
            Store& s = stores_[i];
            s.view = view;
            s.fromInteger = fromInteger;
            s.integer = value.integer;
        }
    }
    // The hash input is hashed only now, after the image's values: the
    // hash's word loads then find its bytes in the cache rather than waiting
    // for the many small stores that wrote them.
    if (hashed_) {
        if (end - v < 8)
            return 0;
        // The hash column's length is 8: its value is the 64-bit hash, big-endian.
        putBigEndian16(lengths, 8);
        putBigEndian64(v, XXH3_64bits(hashInput_.bytes.get(), hashBytes)); // rowHash, inline
        v += 8;
    }
    return size_t(v - out);
}

bool RowEncoder::encode(sqlite3_stmt* stmt, bool withHashValues)
{
    // values_ keeps its size across rows, so stepping rows of one layout allocates nothing after
    // the first.
    values_.resize(layout_.selected.size());
    for (size_t i = 0; i < values_.size(); ++i)
        values_[i] = sqlValueOf(stmt, int(i));
    return encode(values_.data(), withHashValues);
}

bool RowEncoder::encode(const SqlValue* values, bool withHashValues)
{
    if (!prepare(values, withHashValues))
        return false;
    // The image buffer gets exactly the size prepare summed and grows only when a row needs more.
    writeImage(image_.room(imageSize_));
    return true;
}

bool RowEncoder::prepare(const SqlValue* values, bool withHashValues)
{
    const Plan* const plans = plans_.data();
    const size_t extraCount = withHashValues ? extraCount_ : 0;
    withExtra_ = withHashValues;
    // The head, the length array and the 8-byte hash come first; e.g. 3 image columns and a hash
    // without extras give 10 + 8 + 8 = 26, and each value's length is added below.
    size_t size =
        heads_[withHashValues ? 1 : 0].size() + 2 * (imageCount_ + (hashed_ ? 1 : 0) + extraCount) + (hashed_ ? 8 : 0);
    // A row image holds at most kMaxImageValue bytes per value: a longer key
    // is refused, a longer compare value travels as its stand-in.
    for (size_t i = 0; i < imageCount_; ++i) {
        if (!encodeSlot(plans[i], values[plans[i].selectIndex], i))
            return false;
        if (stores_[i].view.length > kMaxImageValue) {
            if (i < layout_.keyCount)
                return refuse(*plans[i].slot, "is longer than 32767 bytes");
            standIn(i);
        }
        size += stores_[i].view.length;
    }
    // Hashing after the image slots lets a refused key stop the row first; hashRow's stores start
    // at hashStore_, so they leave the image's stores alone.
    if (hashed_ && !hashRow(values, &hash_))
        return false;
    // Without withHashValues the extra stores keep an earlier row's views, but writeImage reads
    // them only when withExtra_ is set.
    for (size_t i = imageCount_; i < imageCount_ + extraCount; ++i) {
        if (!encodeSlot(plans[i], values[plans[i].selectIndex], i))
            return false;
        if (stores_[i].view.length > kMaxImageValue)
            standIn(i);
        size += stores_[i].view.length;
    }
    imageSize_ = size;
    return true;
}

// The image: u16 n, n column ids (heads_), n lengths, then the values.
void RowEncoder::writeImage(char* out) const
{
    const std::string& head = heads_[withExtra_ ? 1 : 0];
    // n comes from the head, so it counts the hash and, with extras, the extra columns; the values
    // begin after n lengths.
    const size_t n = (head.size() - 2) / 2;
    copyBytes(out, head.data(), head.size());
    char* lengths = out + head.size();
    char* values = lengths + 2 * n;
    auto place = [&](const EncodedValue& v) {
        putBigEndian16(lengths, v.isNull ? uint16_t(0x8000) : uint16_t(v.length));
        lengths += 2;
        if (!v.isNull) {
            copyBytes(values, v.data, v.length);
            values += v.length;
        }
    };
    const Store* const stores = stores_.data();
    for (size_t i = 0; i < imageCount_; ++i)
        place(stores[i].view);
    // The hash goes between the image values and the extras, matching the ids in heads_.
    if (hashed_) {
        putBigEndian16(lengths, 8);
        lengths += 2;
        putBigEndian64(values, hash_);
        values += 8;
    }
    if (withExtra_)
        for (size_t i = imageCount_; i < imageCount_ + extraCount_; ++i)
            place(stores[i].view);
}
