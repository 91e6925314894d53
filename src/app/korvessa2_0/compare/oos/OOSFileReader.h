#pragma once
// The bytes of an out-of-sync file, read back (the format is described in
// OOSFileWriter.h). COOSFileInput drives this reader.
//
// A record is read by its tagged blocks: after the fixed fields come the row
// blocks that lie within L ('S' then 'T', each at most once), then the
// trailing L, which must repeat the first. So every record reads back as it
// was written, also one whose row is gone (no block at all). Every length is
// checked against L and against the bytes left in the file before anything
// is allocated; a record that breaks a rule ends the reading with
// "Unexpected end of file." and the end record. A clean end of the file ends
// it without an error.
//
// Rows are read into a buffer kept between records; the returned OOSRec owns
// its copies. One thread at a time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/korvessa2_0/engine/OOSRec.h"

class OOSFileReader {
public:
    static constexpr const char* kUnexpectedEnd = "Unexpected end of file.";

    OOSFileReader() = default;
    ~OOSFileReader();
    OOSFileReader(const OOSFileReader&) = delete;
    OOSFileReader& operator=(const OOSFileReader&) = delete;

    // Opens for reading and moves past the 5000-byte status area. 0, or the
    // system error number (the file stays closed).
    int open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    // Whether the reader stands right after the status area (a shorter file
    // leaves it there too: its header read then fails).
    bool atHeader() const { return isOpen() && position_ == kHeaderStart; }

    // One header text up to its NUL (not kept). False at the end of the file
    // or on a read error (the error is recorded).
    bool readText(std::string& text);
    // The next record, or the end record (optype, status, reserved and time 0,
    // empty rows, end flag set) at the end of the file or after a fault.
    OOSRec read();
    // True when a file was open.
    bool close();

    // The last fault: the system error number (0 for a malformed or cut
    // file) and its text; empty when none.
    int getErrorCode() const { return errorCode_; }
    const std::string& getErrorText() const { return errorText_; }

private:
    static constexpr uint64_t kHeaderStart = 5000;

    // Reads exactly length bytes; false (error recorded) when it cannot.
    bool readBytes(void* out, size_t length);
    bool readU32(uint32_t& value);
    OOSRec fail(const char* text);
    OOSRec end();
    void recordSystemError(int code);

    FILE* file_ = nullptr;
    uint64_t size_ = 0; // of the file at open
    uint64_t position_ = 0; // bytes consumed so far
    bool atEnd_ = false;
    int errorCode_ = 0;
    std::string errorText_;
    std::vector<char> source_; // row bytes, reused
    std::vector<char> target_;
};
