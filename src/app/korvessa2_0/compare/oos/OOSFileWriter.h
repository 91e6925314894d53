#pragma once
// The bytes of an out-of-sync file, written: a 5000-byte area of spaces, the
// header documents (each text followed by its NUL) and then one record per
// out-of-sync row. Every integer is unsigned and big-endian. A record is
//
//   L (4)  optype (2)  status (2)  reserved (2)  time, low 32 bits (4)
//   ['S' n (4) n bytes of the source row]  ['T' n (4) n bytes of the target row]
//   L (4)
//
// where L is 10 plus 5 + n for each row block present; optype 3 carries only
// the source block, optype 2 only the target block, any other both; an empty
// row never gets a block. COOSFileOutput drives this writer.
//
// Each call writes its piece with whole write(2) calls, so the file on disk is
// complete up to the last call that answered 0; a record is assembled in a
// buffer kept between calls (no allocation once it has grown to the longest
// record). With a write buffer (setBuffer) the pieces are gathered instead
// and written, in the same order, when the buffer has filled, on flush and
// on close: the file is then complete up to the last of those that answered
// 0, and an error of a gathered write is answered by the call that wrote.
// One thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/engine/RowBuffer.h"

class OOSFileWriter {
public:
    static constexpr size_t kStatusAreaSize = 5000;

    OOSFileWriter() = default;
    ~OOSFileWriter();
    OOSFileWriter(const OOSFileWriter&) = delete;
    OOSFileWriter& operator=(const OOSFileWriter&) = delete;

    // Creates the file, or truncates it when it exists. 0, or the system
    // error number.
    int open(const std::string& path);
    // For a private spool: removes whatever is at path, then creates the file
    // exclusively with mode 0600, so that nothing placed there beforehand (a
    // link, another user's file) is written through. 0, or the error number.
    int openPrivate(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }

    // Each answers 0, or the error number of the failed call; 0 without
    // writing when no file is open.
    int writeStatusArea();
    int writeDocument(const std::string& text); // the text, then one NUL
    int writeRecord(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                    const RowBuffer& target);
    // Gathers the pieces in a buffer of about this many bytes from here on.
    void setBuffer(size_t bytes);
    // Writes what the buffer holds; 0, or the error number.
    int flush();
    // Drops what the buffer holds (after a failed write nothing more goes out).
    void discardBuffer();
    // Flushes and closes the file; 0, or the error number of the flush or of
    // close. Nothing to close: 0.
    int close();

    // Which row blocks a record of this optype carries for these rows.
    static bool writesSource(int32_t optype, const RowBuffer& source);
    static bool writesTarget(int32_t optype, const RowBuffer& target);
    // The record's L.
    static uint32_t bodyLength(int32_t optype, const RowBuffer& source, const RowBuffer& target);

private:
    int writeAll(const char* bytes, size_t length);
    // Writes the piece, or gathers it when buffered.
    int put(const char* bytes, size_t length);

    int fd_ = -1;
    std::vector<char> record_; // one record's bytes, reused
    size_t bufferSize_ = 0; // 0: unbuffered
    std::vector<char> pending_; // gathered and not yet written
};
