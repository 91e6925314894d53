// Which columns a side's rows carry and how each is encoded, and the encoder
// that turns one stepped SELECT row into a row image:
//   u16 n; n x i16 column ids; n x i16 lengths (0 empty, -32768 null); values.
// The ids are positions in the table's columns; COLCMP_ROW_HASH_COLUMN carries
// the row hash (XXH3-64 over the hash columns, see RowHash).
//
// Contract: encode neither allocates (once its buffers have grown), locks nor
// logs; image() stays valid until the next encode.
#pragma once

#include <cstdint>
#include <string>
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

class RowEncoder {
public:
    RowEncoder(const RowLayout& layout, bool truncateSpaces, std::vector<std::string> columnNames,
               std::string tableName);
    // Encodes the current row. withHashValues adds the extra hash columns (the
    // confirm reply). False with error() set when a value cannot be encoded.
    bool encode(sqlite3_stmt* stmt, bool withHashValues);
    // The same for a row already read: values in the SELECT list's order.
    bool encode(const SqlValue* values, bool withHashValues);
    const std::string& image() const { return image_; }
    const std::string& error() const { return error_; }
    // Key slot i of the last row: its encoded bytes, or null for a null value.
    const std::string* keyValue(size_t i) const { return slotNull_[i] ? nullptr : &slotValue_[i]; }

private:
    bool put(size_t n, size_t index, size_t store, const RowSlot& slot, const SqlValue* values);
    bool refuse(const RowSlot& slot, const char* why);

    const RowLayout& layout_;
    bool truncate_;
    std::vector<std::string> columnNames_;
    std::string tableName_;
    std::string image_;
    std::vector<std::string> slotValue_;
    std::vector<char> slotNull_;
    std::string scratch_;
    std::string hashInput_;
    std::string error_;
    std::vector<SqlValue> values_; // the stepped row of encode(stmt)
};

// XXH3-64 of the hash input; the one row hash function of every agent.
uint64_t rowHash(const void* data, size_t length);
