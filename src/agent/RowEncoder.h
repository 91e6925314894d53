// Which columns a side's rows carry and how each is encoded, and the encoder
// that turns one stepped SELECT row into a row image:
//   u16 n; n x i16 column ids; n x i16 lengths (0 empty, -32768 null); values.
// The ids are positions in the table's columns; COLCMP_ROW_HASH_COLUMN carries
// the row hash (XXH3-64 over the hash columns, see RowHash).
//
// A value longer than a row image can hold (32767 bytes): a key is refused;
// a compare value, and a hash column's value added to a confirm reply, travel
// as their stand-in, the text "<xxh3 H, L bytes>" with H the XXH3-64 of the
// encoded value (16 lower-case hex digits) and L its length. Equal values
// give equal stand-ins on every agent, so such columns still compare right;
// the row hash always covers the whole value.
//
// Contract: encode neither allocates (once its buffers have grown), locks nor
// logs; image() and keyValue() stay valid until the next encode and, for
// encode(values), while the values' bytes do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "agent/ValueEncoder.h"
#include "app/korvessa2_0/defs/format/QVFormat.h"

struct RowSlot {
    int position; // the column's position in the table
    int selectIndex; // its place in the SELECT list
    QVFormat::Format format;
};

struct RowLayout {
    std::vector<int> selected; // positions of the SELECT list, in its order
    std::vector<RowSlot> image; // keys (keycols order), then compare columns not among them
    size_t keyCount = 0; // the first keyCount image slots are the keys
    std::vector<RowSlot> hash; // hash columns, hashcols order
    std::vector<RowSlot> extra; // hash columns not in image, added to confirm replies

    // Adds a slot to list, selecting its column when not yet selected.
    void add(std::vector<RowSlot>* list, int position, QVFormat::Format format);
};

// One encoded value: its bytes, or a null.
struct EncodedValue {
    const char* data = nullptr;
    size_t length = 0;
    bool isNull = false;
};

class RowEncoder {
public:
    static constexpr size_t kMaxImageValue = 32767;
    static constexpr size_t kStandInBytes = 64;

    RowEncoder(const RowLayout& layout, bool truncateSpaces, std::vector<std::string> columnNames,
               std::string tableName);
    // Encodes the current row. withHashValues adds the extra hash columns (the
    // confirm reply). False with error() set when a value cannot be encoded.
    bool encode(sqlite3_stmt* stmt, bool withHashValues);
    // The same for a row already read: values in the SELECT list's order.
    bool encode(const SqlValue* values, bool withHashValues);
    std::string_view image() const { return std::string_view(image_.bytes.get(), imageLength_); }
    const std::string& error() const { return error_; }
    // Key slot i of the last row.
    const EncodedValue& keyValue(size_t i) const { return views_[i]; }
    // Whether key slot i of the last row is a number-format key encoded from
    // an SQLite integer (its bytes are then that integer in canonical text),
    // with the integer.
    bool keyInteger(size_t i, int64_t* value) const
    {
        *value = integers_[i];
        return fromInteger_[i] != 0;
    }

private:
    // Encodes value by slot's format into views_[store]; the common forms
    // without copying, the rest through encodeValue.
    bool encodeSlot(const RowSlot& slot, const SqlValue& value, size_t store);
    bool refuse(const RowSlot& slot, const char* why);
    // Replaces views_[store], a value too long for the image, by its stand-in.
    void standIn(size_t store);

    const RowLayout& layout_;
    bool truncate_;
    std::vector<std::string> columnNames_;
    std::string tableName_;
    // Grows to the largest row seen and is never cleared: a row's bytes are
    // written once (a std::string would fill every byte it grows by first).
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        char* room(size_t size);
    };
    Buffer image_;
    size_t imageLength_ = 0;
    // Per store (image slots, extra slots, then hash slots): the view, and
    // what backs it when the value is not used in place.
    std::vector<EncodedValue> views_;
    std::vector<std::string> slotValue_;
    std::vector<std::array<char, 32>> numberBytes_;
    std::vector<char> fromInteger_; // per store: the view is integers_[store] as text
    std::vector<int64_t> integers_;
    Buffer hashInput_;
    std::string error_;
    std::vector<SqlValue> values_; // the stepped row of encode(stmt)
};

// XXH3-64 of the hash input; the one row hash function of every agent.
uint64_t rowHash(const void* data, size_t length);
