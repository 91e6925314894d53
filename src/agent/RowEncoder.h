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
// Contract: encode and prepare neither allocate (once their buffers have
// grown), lock nor log; image() and keyValue() stay valid until the next
// encode or prepare and, for encode(values), while the values' bytes do. The
// layout outlives the encoder unchanged.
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
    std::string_view image() const { return std::string_view(image_.bytes.get(), imageSize_); }
    // encode in two steps, for a caller that keeps the image elsewhere:
    // prepare encodes and hashes the row (keyValue and keyInteger then answer
    // for it), writeImage writes its imageSize() bytes of image to out. The
    // image is valid while the values' bytes are.
    bool prepare(const SqlValue* values, bool withHashValues);
    size_t imageSize() const { return imageSize_; }
    void writeImage(char* out) const;
    const std::string& error() const { return error_; }
    // prepare and writeImage in one pass for the rows most tables hold, for
    // a caller that has room where the image travels: every image and hash
    // value is a null, an integer in a number slot, an integer or double in
    // a float slot, or text in a string slot, and no image value is longer
    // than an image holds. Writes the image without the extra hash columns
    // at out, which has room bytes, and answers its size; keyValue and
    // keyInteger then answer for the row. Answers 0 for any other row or
    // when the image may not fit room (bytes at out may then have been
    // written): prepare does such a row.
    size_t writeCommonRow(const SqlValue* values, char* out, size_t room);
    // Key slot i of the last row.
    const EncodedValue& keyValue(size_t i) const { return stores_[i].view; }
    // Whether key slot i of the last row is a number-format key encoded from
    // an SQLite integer (its bytes are then that integer in canonical text),
    // with the integer.
    bool keyInteger(size_t i, int64_t* value) const
    {
        *value = stores_[i].integer;
        return stores_[i].fromInteger;
    }

private:
    // How a slot's format encodes the value types most rows hold without
    // encodeValue (any other pairing goes through it).
    enum class Kind : uint8_t { Number, Float, Text, TextEn, Other };
    // A slot as the encoder walks it: image slots, extra slots, then hash
    // slots, in the order of their stores.
    struct Plan {
        const RowSlot* slot;
        int selectIndex;
        Kind kind;
    };
    // One encoded value and what backs it when it is not used in place: a
    // number's text or bytes here, anything else in slotValue_.
    struct Store {
        EncodedValue view;
        int64_t integer = 0;
        bool fromInteger = false; // view is integer as canonical text
        char number[32];
    };

    bool encodeSlot(const Plan& plan, const SqlValue& value, size_t store);
    bool encodeOther(const Plan& plan, const SqlValue& value, size_t store);
    // The row hash of the hash columns; false with error() set when a value
    // cannot be encoded.
    bool hashRow(const SqlValue* values, uint64_t* hash);
    // hashRow's input for writeCommonRow's rows, bytes long; false for any
    // other row.
    bool hashInputOfCommonRow(const SqlValue* values, size_t* bytes);
    bool refuse(const RowSlot& slot, const char* why);
    // Replaces stores_[store]'s view, a value too long for the image, by its stand-in.
    void standIn(size_t store);

    const RowLayout& layout_;
    bool truncate_;
    std::vector<std::string> columnNames_;
    std::string tableName_;
    std::vector<Plan> plans_;
    size_t imageCount_;
    size_t extraCount_;
    size_t hashStore_; // first hash store
    bool hashed_;
    // Every image and hash slot is of a kind encodeSlot encodes in place:
    // writeCommonRow may take the layout's rows.
    bool commonLayout_ = true;
    // The image's value count and column ids, the same for every row: without
    // and with the extra hash columns.
    std::string heads_[2];
    // Grows to the largest row seen and is never cleared: a row's bytes are
    // written once (a std::string would fill every byte it grows by first).
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        char* room(size_t size);
        // Keeps the bytes before at and makes room for need more after
        // them; answers where at now is, and the new end in limit.
        char* grow(char* at, size_t need, char** limit);
    };
    Buffer image_;
    Buffer hashInput_;
    std::vector<Store> stores_;
    std::vector<std::string> slotValue_;
    // The last prepared row.
    size_t imageSize_ = 0;
    bool withExtra_ = false;
    uint64_t hash_ = 0;
    std::string error_;
    std::vector<SqlValue> values_; // the stepped row of encode(stmt)
};

// XXH3-64 of the hash input; the one row hash function of every agent.
uint64_t rowHash(const void* data, size_t length);
