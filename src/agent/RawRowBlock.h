// The values of stepped SELECT rows as the database gave them, copied into one
// reused buffer so that the thread stepping the statement does nothing else
// and other threads encode the rows:
//   per value a type byte (SQLite's fundamental type), then an 8-byte integer
//   or double, or a 4-byte length, the bytes and a NUL for text and blobs;
//   nothing for a null.
//
// Contract: append and read neither lock nor log; append allocates only when a
// block's first row is larger than the block (the block then grows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "agent/ValueEncoder.h"

class RawRowBlock {
public:
    explicit RawRowBlock(size_t capacity);
    // A block in memory owned by the caller, which outlives the block.
    RawRowBlock(unsigned char* memory, size_t capacity);

    void clear();
    // Rows after the first stop at bytes (at most the capacity) until the
    // next clear: small first blocks start a read's pipeline sooner.
    void limitFill(size_t bytes) { limit_ = bytes < capacity_ ? bytes : capacity_; }
    // Appends the current row's first columns values of stmt. False, with the
    // block unchanged, when the row does not fit a block that holds rows.
    bool append(sqlite3_stmt* stmt, int columns);
    // Copies the last appended row of other as this (empty) block's first
    // row: context for checking the key order across blocks.
    void appendLastRowOf(const RawRowBlock& other);
    // Reads the row starting at offset into values (columns entries) and
    // answers the next row's offset. Values point into the block. Only the
    // fields of each value's type are written (the integer, the double, or
    // the bytes and length); the others keep what they held.
    size_t read(size_t offset, int columns, SqlValue* values) const;

    size_t used() const { return used_; }
    size_t rows() const { return rows_; }

    // Filled by the stepping thread for whoever reads the block.
    bool firstRowIsContext = false; // the previous block's last row
    bool endsGroup = false; // the last of the raw blocks that make one row-hash block
    bool last = false; // the statement ended (code 0) or failed
    int code = 0;
    std::string message;

private:
    // Room for need more bytes of the row being appended, whose bytes so far
    // end at end; the common case inline (limit_ never exceeds capacity_),
    // the rest in grow.
    bool reserve(size_t end, size_t need) { return end + need <= limit_ || grow(end, need); }
    bool grow(size_t end, size_t need);

    std::unique_ptr<unsigned char[]> owned_; // null while the block lies in its caller's memory
    unsigned char* data_;
    size_t capacity_;
    size_t limit_;
    size_t used_ = 0;
    size_t rows_ = 0;
    size_t lastRow_ = 0;
};
